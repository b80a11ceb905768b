// The command line: what the video service can ask of the filter, and where the clips are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "denoise/y4m.h"

namespace mcnr::denoise {

// The rectangle that is filtered, in pixels: columns x0 .. x1 - 1 and rows y0 .. y1 - 1, which the
// library rounds outwards to even corners. A line of `line_width` pixels, rounded up to even,
// marks its border; 0 draws none.
struct Roi {
  int x0, y0, x1, y1;
  int line_width = 0;
};

// A tunable as given: the library's table decides whether name and values are valid.
struct Tune {
  std::string name;
  std::vector<std::string> values;
};

struct Options {
  std::optional<int> level;  // Manual strength; without it the strength follows the noise.
  std::optional<Roi> roi;
  std::vector<Tune> tunes;
  std::optional<uint32_t> log_mask;
  bool help = false;
  bool version = false;
  bool list_tunings = false;
  std::string input;  // "-" is standard input, and standard output for `output`.
  std::string output;
};

// `args` are the arguments after the program's name.
Error parse_options(const std::vector<std::string>& args, Options* options);

// Whether the options ask for something other than filtering a clip.
inline bool wants_information(const Options& options) {
  return options.help || options.version || options.list_tunings;
}

extern const char kUsage[];

}  // namespace mcnr::denoise
