// The clip's input and output files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "denoise/y4m.h"

namespace mcnr::denoise {

// "-" is standard input. The name is how messages call the file.
struct Input {
  FILE* file = nullptr;
  std::string name;
};

Error open_input(const std::string& path, Input* input);
void close_input(Input* input);

// Whether `output` ("-" for standard output) is the very file that `input` reads.
bool is_same_file(const Input& input, const std::string& output);

// Where the filtered clip goes, "-" for standard output. The file is created, or replaced, only
// when the first frame is ready, or at the end of a clip without frames: every failure before
// that leaves an existing file as it was. One thread at a time may use it.
class Output {
 public:
  Output(const std::string& path, const Y4mHeader& header);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // A frame is `head`, then `tail`.
  Error write_frame(std::span<const uint8_t> head, std::span<const uint8_t> tail);

  // Writes the header if no frame came, then all that is buffered.
  Error finish();

 private:
  Error open();
  Error failed(const char* action) const;

  std::string path_;
  std::string name_;
  const Y4mHeader& header_;
  FILE* file_ = nullptr;
};

}  // namespace mcnr::denoise
