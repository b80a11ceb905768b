/*
 * Opens, compares and closes the clip's files, with "-" standing for the standard streams, which
 * are never closed here. Output opens its file lazily: a null file_ means that nothing has been
 * created yet, and both write_frame and finish then call open, which also writes the header.
 */
#include "denoise/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mcnr::denoise {
namespace {

constexpr char kStandard[] = "-";

// Takes the reason from errno, so call it before anything else can overwrite that.
std::string system_error(const std::string& what, const std::string& name) {
  return "cannot " + what + " " + name + ": " + std::strerror(errno);
}

}  // namespace

Error open_input(const std::string& path, Input* input) {
  if (path == kStandard) {
    *input = {stdin, "standard input"};
    return {};
  }
  *input = {std::fopen(path.c_str(), "rb"), path};
  if (!input->file) return system_error("open", path);
  return {};
}

void close_input(Input* input) {
  if (input->file && input->file != stdin) std::fclose(input->file);
  input->file = nullptr;
}

// Compares device and inode, so links and differently spelled paths to one file are recognized. An
// output that does not exist yet, or an input that is not a regular file, counts as different.
bool is_same_file(const Input& input, const std::string& output) {
  struct stat in, out;
  if (fstat(fileno(input.file), &in) != 0 || !S_ISREG(in.st_mode)) return false;
  const int found = output == kStandard ? fstat(STDOUT_FILENO, &out) : stat(output.c_str(), &out);
  return found == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Touches no file. The header is kept by reference and must outlive this object.
Output::Output(const std::string& path, const Y4mHeader& header)
    : path_{path}, name_{path == kStandard ? "standard output" : path}, header_{header} {}

Output::~Output() {
  if (file_ && file_ != stdout) std::fclose(file_);
}

Error Output::failed(const char* action) const { return system_error(action, name_); }

Error Output::open() {
  file_ = path_ == kStandard ? stdout : std::fopen(path_.c_str(), "wb");
  if (!file_) return failed("create");
  if (!write_y4m_header(file_, header_)) return failed("write");
  return {};
}

Error Output::write_frame(std::span<const uint8_t> head, std::span<const uint8_t> tail) {
  if (!file_) {
    if (Error error = open(); !error.empty()) return error;
  }
  if (!write_y4m_frame(file_, head, tail)) return failed("write");
  return {};
}

Error Output::finish() {
  if (!file_) {
    if (Error error = open(); !error.empty()) return error;
  }
  FILE* file = file_;
  // Cleared first so that the destructor does not close the file again. It also makes finish the
  // last call allowed: a later write would open the path anew.
  file_ = nullptr;
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const bool closed = file == stdout || std::fclose(file) == 0;
  if (!flushed || !closed) return failed("write");
  return {};
}

}  // namespace mcnr::denoise
