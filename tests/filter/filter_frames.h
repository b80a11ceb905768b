// The images, motion field and table of one filter call, each in a guarded buffer of its own that
// starts out random, with the padding that the call asks for.
#pragma once

#include <gtest/gtest.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "support/guarded_buffer.h"

namespace mcnr::test {

// Rows above, columns to the right of and rows below an image's picture, each rounded up to an
// even number, as the engine lays out the images that the vector form reads around.
struct Padding {
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

// An NV12 or NV12_Y image in a guarded buffer of its own, which starts and ends with its padding:
// without padding, the image is tightly packed and ends at the guard page.
class GuardedImage {
 public:
  GuardedImage(int32_t fmt, uint32_t width, uint32_t height, uint32_t seed, Padding pad = {})
      : pad_{even(pad.top), even(pad.right), even(pad.bottom)},
        stride_{pad.right == 0 ? width : align(width + pad_.right)},
        buffer_{buffer_size(fmt, height), seed} {
    const uint32_t rows_below = height + pad_.bottom;  // The chroma plane follows those.
    image_fmt_desc_t desc;
    if (fmt == IMAGE_FMT_NV12) {
      EXPECT_EQ(image_fmt_nv12_get_desc(width, height, stride_, rows_below + pad_.top / 2, &desc),
                0);
    } else {
      EXPECT_EQ(image_fmt_nv12_y_get_desc(width, height, stride_, rows_below, &desc), 0);
    }
    const uint32_t start = pad_.top * stride_;
    const buf_desc_t buf{.fd = -1, .ptr = buffer_.data() + start, .size = buffer_.size() - start};
    EXPECT_LE(image_fmt_desc_get_total_plane_size(&desc), buf.size);
    EXPECT_EQ(image_init(&image_, &desc, &buf), 0);
  }
  GuardedImage(const GuardedImage&) = delete;
  GuardedImage& operator=(const GuardedImage&) = delete;

  image_t* get() { return &image_; }

  // Byte x of row y of a plane: for chroma, U at 2c and V at 2c + 1.
  uint8_t& at(uint32_t plane, uint32_t x, uint32_t y) {
    return image_get_plane_ptr(&image_, plane)[y * stride(plane) + x];
  }
  uint32_t stride(uint32_t plane) const { return image_.base.fmt_desc.plane_desc[plane].stride; }

  // Every byte of the buffer, padding included.
  std::span<uint8_t> buffer() { return buffer_.bytes(); }

  // Every visible byte of a plane set to `value`.
  void fill(uint32_t plane, uint8_t value) {
    const image_plane_desc_t& desc = image_.base.fmt_desc.plane_desc[plane];
    const uint32_t bytes = image_plane_desc_get_byte_width(&desc);
    for (uint32_t y = 0; y < desc.height; ++y) {
      for (uint32_t x = 0; x < bytes; ++x) at(plane, x, y) = value;
    }
  }

  // The visible bytes of a plane, row after row.
  std::vector<uint8_t> plane(uint32_t plane) {
    const image_plane_desc_t& desc = image_.base.fmt_desc.plane_desc[plane];
    const uint32_t bytes = image_plane_desc_get_byte_width(&desc);
    std::vector<uint8_t> visible;
    for (uint32_t y = 0; y < desc.height; ++y) {
      for (uint32_t x = 0; x < bytes; ++x) visible.push_back(at(plane, x, y));
    }
    return visible;
  }

 private:
  static uint32_t even(uint32_t rows) { return (rows + 1) & ~1u; }
  static uint32_t align(uint32_t bytes) { return (bytes + 127) & ~127u; }

  // The padded luma rows, and for NV12 half as many chroma rows.
  uint32_t buffer_size(int32_t fmt, uint32_t height) const {
    const uint32_t rows = pad_.top + height + pad_.bottom;
    return stride_ * (fmt == IMAGE_FMT_NV12 ? rows + rows / 2 : rows);
  }

  Padding pad_;
  uint32_t stride_;
  GuardedBuffer buffer_;
  image_t image_;
};

constexpr uint32_t kY = IMAGE_FMT_NV12_PLANE_Y;
constexpr uint32_t kUV = IMAGE_FMT_NV12_PLANE_UV;

// The padding of the recursive frame and of the quarter-size images.
struct FramePadding {
  Padding iir;
  Padding ds;
};

// A frame of width x height with its quarter-size images of ds_width x ds_height (W / 4 x H / 4
// unless given), a motion field with a vector for every started block, all 0, and a table that
// gives every score its full weight. The images start out random.
struct FilterFrames {
  FilterFrames(uint32_t width, uint32_t height, FramePadding pad = {})
      : FilterFrames{width, height, width / 4, height / 4, pad} {}
  FilterFrames(uint32_t width, uint32_t height, uint32_t ds_width, uint32_t ds_height,
               FramePadding pad = {})
      : curr{IMAGE_FMT_NV12, width, height, 1},
        curr_ds{IMAGE_FMT_NV12_Y, ds_width, ds_height, 2, pad.ds},
        iir{IMAGE_FMT_NV12, width, height, 3, pad.iir},
        iir_ds{IMAGE_FMT_NV12_Y, ds_width, ds_height, 4, pad.ds},
        out{IMAGE_FMT_NV12, width, height, 5},
        out_iir{IMAGE_FMT_NV12, width, height, 6},
        vectors(blocks(width) * blocks(height)),
        field{blocks(width), blocks(height), blocks(width), vectors.data()} {
    gaussian_lut.fill(64);
  }

  static uint32_t blocks(uint32_t size) { return (size + 31) / 32; }

  mv_t& mv(uint32_t column, uint32_t row) { return vectors[column + row * field.elem_stride]; }

  mcnr_algo_main_ds_sad_32x32_params_t params() {
    return {.in_curr = curr.get(),
            .in_curr_ds = curr_ds.get(),
            .in_iir = iir.get(),
            .out_iir = out_iir.get(),
            .in_iir_ds = iir_ds.get(),
            .mv_field = &field,
            .num_threads = 1,
            .gaussian_lut = gaussian_lut.data(),
            .gaussian_lut_size = MCNR_GAUSSIAN_LUT_SIZE,
            .luma_blend = luma_blend,
            .chroma_blend = chroma_blend,
            .sad_thresh = sad_thresh,
            .scratch = nullptr,
            .scratch_size = 0,
            .out = out.get(),
            .curr_frame_sad = &frame_sad,
            .thread_pool = nullptr};
  }

  GuardedImage curr, curr_ds, iir, iir_ds, out, out_iir;
  std::vector<mv_t> vectors;
  mv_field_t field;
  std::array<uint8_t, MCNR_GAUSSIAN_LUT_SIZE> gaussian_lut;
  uint32_t luma_blend = 64;
  uint32_t chroma_blend = 64;
  uint32_t sad_thresh = 255;
  uint32_t frame_sad = 0xdead'beef;
};

}  // namespace mcnr::test
