/*
 * Decides whether a clip's format, frame size and region of interest can be handed to the library,
 * and words the refusal when they cannot. An empty Error means accepted. The size limits are
 * queried from the library on each call, and a refused size comes with an ffmpeg filter chain
 * computed from those same limits.
 */
#include "denoise/checks.h"

#include <mcnr/engine/mcnr_dsp_api.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace mcnr::denoise {
namespace {

// 64 bits wide, so that the products of two dimensions in conversion() do not overflow.
struct Size {
  int64_t width, height;
};

std::string text(Size size, char separator = 'x') {
  return std::to_string(size.width) + separator + std::to_string(size.height);
}

constexpr int64_t even_down(int64_t value) { return value & ~int64_t{1}; }
constexpr int64_t even_up(int64_t value) { return even_down(value + 1); }

// The ffmpeg filters that bring `size` within the limits: a scale that keeps the aspect ratio
// when it is too large, then a pad for what is too small or odd.
std::string conversion(Size size, Size min, Size max) {
  std::string filters;
  if (size.width > max.width || size.height > max.height) {
    // Compares the aspect ratios by cross-multiplication, without rounding. The side that exceeds
    // its limit most is set to the maximum and the other follows, rounded down to even. With a
    // maximum of 4096x2160, say, 5000x2000 is wide and becomes 4096x1638.
    const bool wide = size.width * max.height >= size.height * max.width;
    size = wide ? Size{max.width, even_down(size.height * max.width / size.width)}
                : Size{even_down(size.width * max.height / size.height), max.height};
    filters = "scale=" + text(size, ':');
  }
  // Computed from the size after scaling, since a very long and thin frame can fall below the
  // minimum on its short side once scaled.
  const Size padded{std::max(even_up(size.width), min.width),
                    std::max(even_up(size.height), min.height)};
  if (padded.width != size.width || padded.height != size.height) {
    if (!filters.empty()) filters += ',';
    filters += "pad=" + text(padded, ':');
  }
  return filters;
}

}  // namespace

Error check_pixel_format(const Y4mHeader& header) {
  if (is_y4m_420(header)) return {};
  return "frames in C" + header.chroma +
         " are not supported; mcnr-denoise takes 8-bit 4:2:0 (C420jpeg, C420mpeg2, C420paldv or "
         "C420): convert with ffmpeg's -pix_fmt yuv420p";
}

Error check_frame_size(int width, int height) {
  const Size min{mcnr_get_min_width(), mcnr_get_min_height()};
  const Size max{mcnr_get_max_width(), mcnr_get_max_height()};
  const Size size{width, height};
  const bool fits = size.width >= min.width && size.width <= max.width &&
                    size.height >= min.height && size.height <= max.height;
  if (fits && size.width % 2 == 0 && size.height % 2 == 0) return {};
  return text(size) + " frames are not supported; mcnr-denoise takes even widths from " +
         std::to_string(min.width) + " to " + std::to_string(max.width) +
         " and even heights from " + std::to_string(min.height) + " to " +
         std::to_string(max.height) + ": convert with ffmpeg's -vf " + conversion(size, min, max);
}

Error check_roi(const Roi& roi, int width, int height) {
  // An edge equal to the frame's width or height passes, so a rectangle may reach the right and
  // bottom borders.
  if (roi.x1 <= width && roi.y1 <= height) return {};
  return "--roi: the rectangle must lie within the " + text({width, height}) + " frame";
}

}  // namespace mcnr::denoise
