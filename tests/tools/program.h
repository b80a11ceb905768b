// The project's programs run as a user runs them: from a shell, in a directory of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace mcnr::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{file}, {}};
}

// One word for the shell, whatever `arg` holds: a quote inside it closes the quoting, stands
// escaped and opens it again.
inline std::string quote(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string{"'\\''"} : std::string(1, c);
  return quoted + "'";
}

struct ProgramRun {
  int status;          // The exit status, or -1 for a program that did not exit.
  std::string errors;  // Standard error.
};

// A directory of the process's own, made empty and removed with the object.
class ProgramDir {
 public:
  explicit ProgramDir(const std::string& name)
      : dir_{std::filesystem::temp_directory_path() / (name + "." + std::to_string(getpid()))} {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ProgramDir(const ProgramDir&) = delete;
  ProgramDir& operator=(const ProgramDir&) = delete;
  ~ProgramDir() { std::filesystem::remove_all(dir_); }

  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  // Runs a shell command line in the directory, with nothing on standard input.
  ProgramRun shell(const std::string& line) const {
    const std::filesystem::path errors = file("stderr");
    const std::string command =
        "cd " + quote(dir_) + " && (" + line + ") 2>" + quote(errors) + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(errors)};
  }

 private:
  std::filesystem::path dir_;
};

// Only the message is on standard error: one line that names `program` and holds `words`.
inline void expect_one_line(const ProgramRun& run, const std::string& program,
                            const std::string& words) {
  EXPECT_EQ(run.errors.find(program + ": "), 0u) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
  EXPECT_NE(run.errors.find(words), std::string::npos) << run.errors;
}

}  // namespace mcnr::test
