// The planes of an image as per-pixel code wants them. Views borrow the image's memory.
#pragma once

#include <mcnr/foundation/image.h>

#include <cstddef>
#include <cstdint>

namespace mcnr {

struct ImagePlaneView {
  uint8_t* ptr_;
  ptrdiff_t stride_;
  int width_;  // In samples, of which a chroma pair is one.
  int height_;

  // Byte x of row y. Either may lie in the padding around the plane.
  uint8_t* at(int x, int y) const { return ptr_ + y * stride_ + x; }

  bool contains(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
};

struct ImagePlaneViewNV12 {
  ImagePlaneView y;
  ImagePlaneView uv;
};

inline ImagePlaneView plane_view(const image_t* image, uint32_t index = 0) {
  const image_plane_desc_t& desc = image->base.fmt_desc.plane_desc[index];
  return {static_cast<uint8_t*>(image_get_plane_ptr(image, index)), desc.stride,
          static_cast<int>(desc.width), static_cast<int>(desc.height)};
}

inline ImagePlaneViewNV12 nv12_view(const image_t* image) {
  return {plane_view(image, IMAGE_FMT_NV12_PLANE_Y), plane_view(image, IMAGE_FMT_NV12_PLANE_UV)};
}

}  // namespace mcnr
