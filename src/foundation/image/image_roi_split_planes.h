// The ROI split on one plane kind: compose the two pictures, then draw the transition line.
#pragma once

#include <cstdint>

#include "foundation/image/image_roi_split_geometry.h"

namespace mcnr {

struct RoiPlane {
  uint8_t* ptr;
  uint32_t stride;
};

struct RoiSourcePlane {
  const uint8_t* ptr;
  uint32_t stride;
};

// The same plane of the three images.
struct RoiPlanes {
  RoiSourcePlane in_roi;
  RoiSourcePlane out_roi;
  RoiPlane out;
};

struct RoiPicture {
  uint32_t width;
  uint32_t height;
};

// The geometry is not empty, and lies within the picture.
void image_roi_split_y(const RoiPlanes& planes, RoiPicture picture, const RoiGeometry& geometry,
                       uint8_t trans_line_cy);
// Chroma rows are half as many as luma rows; a row holds `width` bytes of pairs, U first unless
// `is_nv21`.
void image_roi_split_uv(const RoiPlanes& planes, RoiPicture picture, const RoiGeometry& geometry,
                        uint8_t trans_line_cu, uint8_t trans_line_cv, bool is_nv21);

}  // namespace mcnr
