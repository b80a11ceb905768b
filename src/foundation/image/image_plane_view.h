// The planes of an image as per-pixel code reaches them: an address and a stride, read once from
// the image's descriptors, and the size of the picture's share of the plane. Views borrow the
// image's memory.
//
// The accessors are forced inline: this header is also compiled into every back end of the vector
// kernels, and an out-of-line copy from one of those builds could become the one that every
// caller runs.
#pragma once

#include <mcnr/foundation/image.h>
#include <mcnr/foundation/image_fmt_def.h>

#include <cstddef>
#include <cstdint>

namespace mcnr {

// One plane whose samples are BYTES bytes apart, the byte of this view OFFSET bytes into each. T is
// `const uint8_t` for a plane that is only read and `uint8_t` for one that is written.
template <class T, uint32_t BYTES = 1, uint32_t OFFSET = 0>
struct ImagePlaneView {
  T* ptr_;
  uint32_t stride_;  // Bytes from one row to the next.
  uint32_t width_;   // Samples in a row.
  uint32_t height_;  // Rows.

  // The first byte of row y, which may lie in the padding above or below the plane.
  [[gnu::always_inline]] T* row(ptrdiff_t y) const { return ptr_ + y * ptrdiff_t{stride_}; }

  // This view's byte of sample x of row y; either may lie in the padding around the plane.
  [[gnu::always_inline]] T* at(ptrdiff_t x, ptrdiff_t y) const {
    return row(y) + x * ptrdiff_t{BYTES} + OFFSET;
  }

  // Whether sample (x, y) is one of the plane's own.
  [[gnu::always_inline]] bool contains(ptrdiff_t x, ptrdiff_t y) const {
    return x >= 0 && x < ptrdiff_t{width_} && y >= 0 && y < ptrdiff_t{height_};
  }
};

// Plane `index` of an image, as its descriptor and image_get_plane_ptr give it, with the `width` x
// `height` samples that the picture covers: a plane may be larger than its share of the picture,
// and what lies beyond that share is not the picture's. The index must be below the image's plane
// count.
template <class View>
[[gnu::always_inline]] inline View ImagePlaneViewFromImage(const image_t* image, uint32_t index,
                                                           uint32_t width, uint32_t height) {
  const image_plane_desc_t& desc = image->base.fmt_desc.plane_desc[index];
  return {image_get_plane_ptr(image, index), desc.stride, width, height};
}

// An NV12 frame: its luma, and the U and V bytes of its interleaved chroma pairs.
template <class T>
struct ImagePlaneViewNV12 {
  ImagePlaneView<T> y;
  ImagePlaneView<T, 2, 0> u;
  ImagePlaneView<T, 2, 1> v;
};

// The luma plane alone, as in a quarter-size image.
template <class T>
struct ImagePlaneViewNV12Y {
  ImagePlaneView<T> y;
};

// Chroma pairs at half the picture's width and height.
template <class T>
[[gnu::always_inline]] inline ImagePlaneViewNV12<T> ImagePlaneViewNV12FromImage(
    const image_t* image) {
  const uint32_t width = image->base.fmt_desc.width;
  const uint32_t height = image->base.fmt_desc.height;
  return {ImagePlaneViewFromImage<ImagePlaneView<T>>(image, IMAGE_FMT_NV12_PLANE_Y, width, height),
          ImagePlaneViewFromImage<ImagePlaneView<T, 2, 0>>(image, IMAGE_FMT_NV12_PLANE_UV,
                                                           width / 2, height / 2),
          ImagePlaneViewFromImage<ImagePlaneView<T, 2, 1>>(image, IMAGE_FMT_NV12_PLANE_UV,
                                                           width / 2, height / 2)};
}

template <class T>
[[gnu::always_inline]] inline ImagePlaneViewNV12Y<T> ImagePlaneViewNV12YFromImage(
    const image_t* image) {
  return {ImagePlaneViewFromImage<ImagePlaneView<T>>(
      image, IMAGE_FMT_NV12_Y_PLANE, image->base.fmt_desc.width, image->base.fmt_desc.height)};
}

}  // namespace mcnr
