/*
 * Checks the geometry that two descriptor functions compute for a picture placed inside a larger
 * padded buffer, and the arguments they refuse. A table gives each function a picture size and
 * paddings; the test then compares the padded image, the picture inside it and the byte offset
 * between them. For NV12 it also checks that both planes fit one start offset. The refusals run
 * both functions through the same bad arguments.
 */
#include <gtest/gtest.h>
#include <mcnr/filter/mcnr_ret.h>

#include <cstdint>

#include "engine/mcnr_algo_image_pad.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kAlignment = 128;

using GetPadDesc = int (*)(uint32_t, uint32_t, uint32_t, const mcnr_algo_image_pad_params_t*,
                           mcnr_algo_image_pad_desc_t*);

// The first three fields describe the padded image. no_pad_scanlines is the row count of plane 0
// in the inner picture's descriptor, and start_offset is in bytes.
struct Geometry {
  uint32_t pad_width, pad_height, pad_stride, no_pad_scanlines, start_offset;
};

TEST(ImagePad, Geometry) {
  // The middle padding widens the image and the outer two add rows. For 480 x 270 with 13, 33, 13:
  // 480 + 34 = 514 columns, a stride of 640 (the next multiple of 128), 270 + 28 = 298 rows, and a
  // start of 14 * 640 = 8960.
  const struct {
    const char* name;
    GetPadDesc get;
    int32_t fmt;
    uint32_t width, height;
    mcnr_algo_image_pad_params_t params;
    Geometry geometry;
  } cases[] = {
      {"recursive frame",
       mcnr_algo_image_pad_get_nv12_pad_desc,
       IMAGE_FMT_NV12,
       1920,
       1080,
       {48, 128, 48},
       {2048, 1176, 2048, 1152, 98304}},
      // Odd paddings are rounded up: 14, 34, 14.
      {"odd paddings, luma",
       mcnr_algo_image_pad_get_nv12_y_pad_desc,
       IMAGE_FMT_NV12_Y,
       480,
       270,
       {13, 33, 13},
       {514, 298, 640, 284, 8960}},
      {"odd paddings, NV12",
       mcnr_algo_image_pad_get_nv12_pad_desc,
       IMAGE_FMT_NV12,
       480,
       270,
       {13, 33, 13},
       {514, 298, 640, 291, 8960}},
      {"no padding",
       mcnr_algo_image_pad_get_nv12_pad_desc,
       IMAGE_FMT_NV12,
       258,
       130,
       {0, 0, 0},
       {258, 130, 384, 130, 0}},
      {"odd luma",
       mcnr_algo_image_pad_get_nv12_y_pad_desc,
       IMAGE_FMT_NV12_Y,
       65,
       33,
       {1, 0, 2},
       {65, 37, 128, 35, 256}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mcnr_algo_image_pad_desc_t desc;
    ASSERT_EQ(c.get(c.width, c.height, kAlignment, &c.params, &desc), MCNR_OK);
    const Geometry& g = c.geometry;
    EXPECT_EQ(desc.start_offset, g.start_offset);

    const image_fmt_desc_t& pad = desc.pad_fmt_desc;
    EXPECT_EQ(pad.fmt, c.fmt);
    EXPECT_EQ(pad.width, g.pad_width);
    EXPECT_EQ(pad.height, g.pad_height);
    EXPECT_EQ(pad.plane_desc[0].stride, g.pad_stride);
    EXPECT_EQ(pad.plane_desc[0].num_scanlines, g.pad_height);

    const image_fmt_desc_t& picture = desc.no_pad_fmt_desc;
    EXPECT_EQ(picture.fmt, c.fmt);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.plane_desc[0].stride, g.pad_stride);
    // For luma this is the padded height less the top rows, 298 - 14 = 284. NV12 adds half the top
    // padding, 284 + 7 = 291, so that the second plane also lands below its own padding.
    EXPECT_EQ(picture.plane_desc[0].num_scanlines, g.no_pad_scanlines);
    // The picture ends within the buffer and, for NV12, its chroma starts on the first picture
    // row of the padded chroma plane.
    EXPECT_LE(desc.start_offset + image_fmt_desc_get_total_plane_size(&picture),
              image_fmt_desc_get_total_plane_size(&pad));
    // With 48 rows on top, 48 + 1152 rows of the picture reach row 1200, which is the 1176 padded
    // luma rows plus 24 chroma rows.
    if (c.fmt == IMAGE_FMT_NV12) {
      const uint32_t chroma_top = (c.params.padding_top + 1) / 2;
      EXPECT_EQ(desc.start_offset + image_plane_desc_get_size(&picture.plane_desc[0]),
                image_plane_desc_get_size(&pad.plane_desc[0]) + chroma_top * g.pad_stride);
    }
  }
}

TEST(ImagePad, Refusals) {
  const mcnr_algo_image_pad_params_t params{48, 128, 48};
  // The value is even, so rounding up leaves it alone, and it is adding the 1080 rows that passes
  // 32 bits.
  const mcnr_algo_image_pad_params_t huge{UINT32_MAX - 1, 0, 0};
  mcnr_algo_image_pad_desc_t desc;
  for (const GetPadDesc get :
       {mcnr_algo_image_pad_get_nv12_pad_desc, mcnr_algo_image_pad_get_nv12_y_pad_desc}) {
    EXPECT_EQ(get(1920, 1080, kAlignment, nullptr, &desc), MCNR_ERR_NULL_ARG);
    EXPECT_EQ(get(1920, 1080, kAlignment, &params, nullptr), MCNR_ERR_NULL_ARG);
    EXPECT_EQ(get(1920, 1080, 0, &params, &desc), MCNR_ERR);
    // Sizes that do not fit 32 bits would wrap to a small buffer.
    EXPECT_EQ(get(1920, 1080, kAlignment, &huge, &desc), MCNR_ERR);
    EXPECT_EQ(get(UINT32_MAX - 1, 2, kAlignment, &params, &desc), MCNR_ERR);
    // Here each side fits, but the product of the sides does not: 65536 * 65536 is 2^32 even
    // before padding.
    EXPECT_EQ(get(65536, 65536, kAlignment, &params, &desc), MCNR_ERR);
  }
  // NV12 has no odd sizes.
  EXPECT_EQ(mcnr_algo_image_pad_get_nv12_pad_desc(1919, 1080, kAlignment, &params, &desc), 1);
  EXPECT_EQ(mcnr_algo_image_pad_get_nv12_pad_desc(1920, 1079, kAlignment, &params, &desc), 1);
}

}  // namespace
}  // namespace mcnr::test
