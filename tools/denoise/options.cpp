/*
 * Turns the argument list into an Options in one pass from left to right. parse_options sets file
 * names aside and gives the rest to parse_option, which looks the name up in kFlags and then in
 * kValued; the row found leads to the field to set or to the function that reads the value. Those
 * functions write to Options only once the whole value has passed. The first Error that is not
 * empty ends the pass, with the options before it already stored.
 */
#include "denoise/options.h"

#include <charconv>
#include <span>
#include <string_view>

namespace mcnr::denoise {
namespace {

constexpr int kMaxLevel = 100;
constexpr size_t kRoiCorners = 4;
constexpr size_t kRoiWithLine = 5;
constexpr int kMaxCoordinate = 0xffff;  // The service passes coordinates in 16 bits.

// Empty pieces are kept, so "1,,2" gives three parts and an empty text gives one. The parts are
// views into `text`, whose characters must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t end; (end = text.find(separator)) != std::string_view::npos;) {
    parts.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  parts.push_back(text);
  return parts;
}

// Succeeds only when the number fills the whole text: "12x" stops short of the end, and an empty
// text or an overflow fails too. std::from_chars skips no spaces and takes no plus sign, and a
// minus only for signed types.
template <class Number>
bool parse_number(std::string_view text, Number* value, int base = 10) {
  const auto [end, error] = std::from_chars(text.begin(), text.end(), *value, base);
  return !text.empty() && error == std::errc{} && end == text.end();
}

Error parse_level(std::string_view text, Options* options) {
  int level;
  // A failed parse may leave `level` unset, so it is tested before the range. "-1" does parse as
  // an int and is caught by the range.
  if (!parse_number(text, &level) || level < 0 || level > kMaxLevel) {
    return "--level takes a whole number from 0 to 100";
  }
  options->level = level;
  return {};
}

Error parse_roi(std::string_view text, Options* options) {
  constexpr char usage[] = "--roi takes X0,Y0,X1,Y1 or X0,Y0,X1,Y1,LINE_WIDTH in pixels";
  const std::vector<std::string_view> parts = split(text, ',');
  if (parts.size() != kRoiCorners && parts.size() != kRoiWithLine) return usage;
  // With four values the last entry keeps its zero, a line width that draws no line.
  int numbers[kRoiWithLine] = {};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!parse_number(parts[i], &numbers[i]) || numbers[i] < 0 || numbers[i] > kMaxCoordinate) {
      return usage;
    }
  }
  const auto [x0, y0, x1, y1, line_width] = numbers;
  if (x0 >= x1 || y0 >= y1) return "--roi: X0,Y0 must lie above and left of X1,Y1";
  options->roi = Roi{x0, y0, x1, y1, line_width};
  return {};
}

Error parse_tune(std::string_view text, Options* options) {
  const size_t equals = text.find('=');
  // The first "=" ends the name. "A=" and "=1" are refused here, but "A=1,,2" passes with an empty
  // second value, left for the tuning code to refuse.
  if (equals == 0 || equals == std::string_view::npos || equals + 1 == text.size()) {
    return "--tune takes NAME=VALUE[,VALUE...]; --list-tunings shows the names";
  }
  Tune tune{std::string{text.substr(0, equals)}, {}};
  for (std::string_view value : split(text.substr(equals + 1), ','))
    tune.values.emplace_back(value);
  options->tunes.push_back(std::move(tune));
  return {};
}

Error parse_log_mask(std::string_view text, Options* options) {
  uint32_t mask;
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  // std::from_chars knows no 0x prefix, so it is cut off first. A bare "0x" leaves nothing and
  // fails, as does "3c", which is read as decimal.
  if (!parse_number(hex ? text.substr(2) : text, &mask, hex ? 16 : 10)) {
    return "--log-mask takes a number, such as 0x3c";
  }
  options->log_mask = mask;
  return {};
}

struct Flag {
  std::string_view name;
  bool Options::*field;
};

struct Valued {
  std::string_view name;
  Error (*parse)(std::string_view, Options*);
};

constexpr Flag kFlags[] = {{"--help", &Options::help},
                           {"-h", &Options::help},
                           {"--version", &Options::version},
                           {"--list-tunings", &Options::list_tunings}};

constexpr Valued kValued[] = {{"--level", parse_level},
                              {"--roi", parse_roi},
                              {"--tune", parse_tune},
                              {"--log-mask", parse_log_mask}};

// Takes the option at args[*i], and its value from the next argument unless it came after "=".
Error parse_option(std::span<const std::string> args, size_t* i, Options* options) {
  const std::string_view arg = args[*i];
  const size_t equals = arg.find('=');
  // Without "=" the length is npos and the name is the whole argument. Only the first "=" splits,
  // so "--tune=A=1" gives the value "A=1".
  const std::string_view name = arg.substr(0, equals);
  for (const Flag& flag : kFlags) {
    if (name != flag.name) continue;
    if (equals != std::string_view::npos) return std::string{name} + " takes no value";
    options->*flag.field = true;
    return {};
  }
  for (const Valued& valued : kValued) {
    if (name != valued.name) continue;
    if (equals != std::string_view::npos) return valued.parse(arg.substr(equals + 1), options);
    if (*i + 1 == args.size()) return std::string{name} + " needs a value";
    // Moving the caller's index keeps the value from being read again as a file or an option. It
    // is taken whatever it looks like: "--level --help" hands "--help" to parse_level, which
    // refuses it.
    return valued.parse(args[++*i], options);
  }
  return "unknown option " + std::string{name};
}

}  // namespace

Error parse_options(const std::vector<std::string>& args, Options* options) {
  std::vector<std::string> files;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg == "-" || !arg.starts_with('-')) {
      files.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (Error error = parse_option(args, &i, options); !error.empty()) {
      return error;
    }
  }
  // Tested after the loop, so a bad option is reported even beside --help, while a request for
  // information needs no files.
  if (wants_information(*options)) return {};
  if (files.size() != 2) return "give an INPUT and an OUTPUT";
  options->input = files[0];
  options->output = files[1];
  return {};
}

const char kUsage[] =
    "Usage: mcnr-denoise [OPTION...] INPUT OUTPUT\n"
    "Removes noise from a YUV4MPEG2 clip of 8-bit 4:2:0 frames. \"-\" is standard input or\n"
    "standard output:\n"
    "  ffmpeg -i in.mp4 -pix_fmt yuv420p -f yuv4mpegpipe - | mcnr-denoise - - | ffmpeg -i - "
    "out.mp4\n"
    "\n"
    "  --level N              filter at strength N, 0 to 100; without it the strength follows\n"
    "                         the noise it measures\n"
    "  --roi X0,Y0,X1,Y1[,W]  filter only columns X0..X1-1 of rows Y0..Y1-1, their corners\n"
    "                         rounded outwards to even, and mark the border with a line W\n"
    "                         pixels wide, rounded up to even\n"
    "  --tune NAME=VALUE[,VALUE...]\n"
    "                         set a tunable of the filter; give as many as it takes\n"
    "  --list-tunings         show the tunables, their values and ranges, and exit\n"
    "  --log-mask MASK        the library's logging mask: bit n enables level n, from 0\n"
    "                         (traces) to 4 (fatal errors); 0x3c by default\n"
    "  -h, --help             show this and exit\n"
    "  --version              show the version and exit\n";

}  // namespace mcnr::denoise
