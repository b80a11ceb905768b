// Where the ROI split takes its pixels from and where it draws the transition line, in luma
// pixels. All of it is worked out in signed 64 bits, so that no parameter value wraps.
#pragma once

#include <mcnr/foundation/image_roi_split.h>

#include <cstdint>

namespace mcnr {

struct RoiRect {
  int64_t x;
  int64_t y;
  int64_t width;
  int64_t height;
};

struct RoiGeometry {
  static constexpr int kMaxBars = 4;

  // The rectangle with its corners rounded outwards to even positions and then cut at the
  // picture's edges: an odd-sized luma-only picture would otherwise gain a column or a row.
  RoiRect rect;
  // The transition line: bars inside the picture, in the order left, right, top, bottom.
  RoiRect bars[kMaxBars];
  int num_bars;

  bool empty() const { return rect.width <= 0 || rect.height <= 0; }
};

// Whether the rectangle's bottom-right corner lies within a picture of width x height: the one
// condition on the parameters that the split refuses.
inline bool roi_corner_within(const image_roi_split_params_t& params, uint32_t width,
                              uint32_t height) {
  return params.br_x <= width && params.br_y <= height;
}

// The corner lies within the picture (roi_corner_within).
RoiGeometry roi_geometry(const image_roi_split_params_t& params, uint32_t width, uint32_t height);

}  // namespace mcnr
