#include "denoise/y4m.h"

#include <array>
#include <charconv>
#include <string_view>

namespace mcnr::denoise {
namespace {

constexpr std::string_view kMagic = "YUV4MPEG2";
constexpr std::string_view kFrameMagic = "FRAME";
// Longer lines are not headers: ffmpeg's are under 100 bytes, and reading must stop somewhere.
constexpr size_t kMaxHeaderLine = 4096;
// A frame line's parameters, if any, are short; this bounds the search for its end.
constexpr size_t kMaxFrameLine = 1024;
constexpr std::array kChroma420{"420jpeg", "420mpeg2", "420paldv", "420"};

enum class Line { kRead, kEmpty, kCutOff, kTooLong, kError };

// Reads up to a line break, which is dropped. kEmpty means the stream ended before its first byte.
Line read_line(FILE* in, size_t max_size, std::string* line) {
  line->clear();
  for (int c; (c = std::getc(in)) != '\n';) {
    if (c == EOF) {
      if (std::ferror(in)) return Line::kError;
      return line->empty() ? Line::kEmpty : Line::kCutOff;
    }
    if (line->size() == max_size) return Line::kTooLong;
    line->push_back(static_cast<char>(c));
  }
  return Line::kRead;
}

// Whether `line` is `magic` alone or followed by a space and more.
bool starts_with_word(std::string_view line, std::string_view magic) {
  return line.starts_with(magic) && (line.size() == magic.size() || line[magic.size()] == ' ');
}

bool parse_dimension(std::string_view text, int* value) {
  const auto [end, error] = std::from_chars(text.begin(), text.end(), *value);
  return error == std::errc{} && end == text.end() && *value > 0 && *value <= kMaxY4mDimension;
}

Error parse_tags(std::string_view tags, Y4mHeader* header) {
  while (!tags.empty()) {
    const size_t space = tags.find(' ');
    const std::string_view tag = tags.substr(0, space);
    tags.remove_prefix(space == std::string_view::npos ? tags.size() : space + 1);
    if (tag.empty()) continue;
    const std::string_view value = tag.substr(1);
    if (tag[0] == 'W' && !parse_dimension(value, &header->width)) return "its width is not valid";
    if (tag[0] == 'H' && !parse_dimension(value, &header->height)) {
      return "its height is not valid";
    }
    if (tag[0] == 'C') header->chroma = value;
  }
  if (header->width == 0) return "it gives no width";
  if (header->height == 0) return "it gives no height";
  return {};
}

}  // namespace

Error read_y4m_header(FILE* in, Y4mHeader* header) {
  *header = {.chroma = "420jpeg"};
  switch (read_line(in, kMaxHeaderLine, &header->line)) {
    case Line::kRead:
      break;
    case Line::kEmpty:
      return "the clip is empty";
    case Line::kError:
      return "the clip cannot be read";
    case Line::kCutOff:
    case Line::kTooLong:
      return "the clip does not start with a YUV4MPEG2 header line";
  }
  if (!starts_with_word(header->line, kMagic)) return "the clip does not start with YUV4MPEG2";
  if (Error error = parse_tags(std::string_view{header->line}.substr(kMagic.size()), header);
      !error.empty()) {
    return "the YUV4MPEG2 header is not valid: " + error;
  }
  return {};
}

bool is_y4m_420(const Y4mHeader& header) {
  for (const std::string_view chroma : kChroma420) {
    if (header.chroma == chroma) return true;
  }
  return false;
}

size_t y4m_frame_bytes(int width, int height) {
  const size_t chroma = size_t((width + 1) / 2) * ((height + 1) / 2);
  return size_t(width) * height + 2 * chroma;
}

Y4mRead read_y4m_frame(FILE* in, uint8_t* bytes, size_t size) {
  return read_y4m_frame(in, std::span{bytes, size}, {});
}

Y4mRead read_y4m_frame(FILE* in, std::span<uint8_t> head, std::span<uint8_t> tail) {
  std::string line;
  switch (read_line(in, kMaxFrameLine, &line)) {
    case Line::kRead:
      break;
    case Line::kEmpty:
      return Y4mRead::kEnd;
    case Line::kError:
      return Y4mRead::kError;
    case Line::kCutOff:
      return starts_with_word(line, kFrameMagic.substr(0, line.size())) ? Y4mRead::kCutOff
                                                                        : Y4mRead::kBadFrame;
    case Line::kTooLong:
      return Y4mRead::kBadFrame;
  }
  if (!starts_with_word(line, kFrameMagic)) return Y4mRead::kBadFrame;
  for (const std::span<uint8_t> part : {head, tail}) {
    // An empty part may have no address, which fread must not be given.
    if (part.empty()) continue;
    if (std::fread(part.data(), 1, part.size(), in) != part.size()) {
      return std::ferror(in) ? Y4mRead::kError : Y4mRead::kCutOff;
    }
  }
  return Y4mRead::kFrame;
}

// The line as it came, byte for byte: a tag may hold any byte but the line break.
bool write_y4m_header(FILE* out, const Y4mHeader& header) {
  const std::string& line = header.line;
  return std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
         std::fputc('\n', out) != EOF;
}

bool write_y4m_frame(FILE* out, const uint8_t* bytes, size_t size) {
  return write_y4m_frame(out, std::span{bytes, size}, {});
}

bool write_y4m_frame(FILE* out, std::span<const uint8_t> head, std::span<const uint8_t> tail) {
  if (std::fputs("FRAME\n", out) < 0) return false;
  for (const std::span<const uint8_t> part : {head, tail}) {
    if (part.empty()) continue;  // As in reading.
    if (std::fwrite(part.data(), 1, part.size(), out) != part.size()) return false;
  }
  return true;
}

}  // namespace mcnr::denoise
