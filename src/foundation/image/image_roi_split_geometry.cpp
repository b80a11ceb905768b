#include "foundation/image/image_roi_split_geometry.h"

#include <algorithm>

namespace mcnr {
namespace {

constexpr int64_t round_down_even(int64_t value) { return value & ~int64_t{1}; }
constexpr int64_t round_up_even(int64_t value) { return round_down_even(value + 1); }

// The line straddles the rectangle's border: `inside` of its `width` lies in the rectangle, the
// rest outside. Both parts are even, so that chroma pairs and rows line up.
struct LineSplit {
  int64_t width;
  int64_t inside;
  int64_t outside;
};

// Of an even line width: the half inside rounded up to even, and what is left for outside.
constexpr int64_t get_in_roi_trans_line_width(int64_t width) { return round_up_even(width / 2); }
constexpr int64_t get_out_roi_trans_line_width(int64_t width) {
  return width - get_in_roi_trans_line_width(width);
}

constexpr LineSplit split_line(uint32_t requested_width) {
  const int64_t width = round_up_even(requested_width);
  return {width, get_in_roi_trans_line_width(width), get_out_roi_trans_line_width(width)};
}

void add_bar(RoiGeometry& geometry, bool drawn, RoiRect bar) {
  if (drawn) geometry.bars[geometry.num_bars++] = bar;
}

// A bar whose outer edge falls on or beyond the picture's edge, or whose thickness does not fit
// the picture, is left out rather than thinned.
void add_bars(RoiGeometry& geometry, int64_t line, int64_t outside, int64_t width, int64_t height) {
  const RoiRect& rect = geometry.rect;
  const int64_t x0 = rect.x - outside;
  const int64_t y0 = rect.y - outside;
  const int64_t x1 = rect.x + rect.width + outside;
  const int64_t y1 = rect.y + rect.height + outside;
  const int64_t xs = std::max<int64_t>(x0, 0);
  const int64_t ys = std::max<int64_t>(y0, 0);
  const int64_t xe = std::min(x1, width);
  const int64_t ye = std::min(y1, height);

  add_bar(geometry, x0 > 0 && xs + line < width, {xs, ys, line, ye - ys});
  add_bar(geometry, x1 < width && xe - line > 0, {xe - line, ys, line, ye - ys});
  add_bar(geometry, y0 > 0 && ys + line < height, {xs, ys, xe - xs, line});
  add_bar(geometry, y1 < height && ye - line > 0, {xs, ye - line, xe - xs, line});
}

}  // namespace

RoiGeometry roi_geometry(const image_roi_split_params_t& params, uint32_t width, uint32_t height) {
  // Corners that meet or cross ask for no rectangle; rounded outwards, odd ones that meet would
  // still make one two pixels wide.
  if (params.tl_x >= params.br_x || params.tl_y >= params.br_y) return {};
  const int64_t left = round_down_even(params.tl_x);
  const int64_t top = round_down_even(params.tl_y);
  const int64_t right = std::min<int64_t>(round_up_even(params.br_x), width);
  const int64_t bottom = std::min<int64_t>(round_up_even(params.br_y), height);

  RoiGeometry geometry{};
  geometry.rect = {left, top, right - left, bottom - top};
  const LineSplit line = split_line(params.trans_line_width);
  if (!geometry.empty() && line.width > 0) {
    add_bars(geometry, line.width, line.outside, width, height);
  }
  return geometry;
}

}  // namespace mcnr
