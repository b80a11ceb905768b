#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_crc.h>

#include <cstdint>
#include <vector>

#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

// A 4x2 NV12 picture in rows of 8 bytes: luma 1, chroma 3, and 9 in the row padding and in the
// rows reserved below the picture.
TEST(Crc, SumsTheVisibleBytesOfAPlane) {
  constexpr uint32_t kStride = 8;
  image_fmt_desc_t desc;
  ASSERT_EQ(image_fmt_nv12_get_desc(4, 2, kStride, 3, &desc), 0);
  std::vector<uint8_t> bytes(image_fmt_desc_get_total_plane_size(&desc), 9);
  for (uint32_t y = 0; y < 2; ++y) std::fill_n(&bytes[y * kStride], 4, 1);
  std::fill_n(&bytes[3 * kStride], 4, 3);
  buf_desc_t buf;
  buf_desc_init(&buf, -1, bytes.data(), bytes.size(), 0, 0);
  image_t image;
  ASSERT_EQ(image_init(&image, &desc, &buf), 0);

  LogCapture log;
  image_nv12_log_crc(&image, "frame 7");
  image_nv12_y_log_crc(&image, "luma");
  image_nv12_uv_log_crc(&image, "chroma");
  EXPECT_THAT(log.take(), ElementsAre("frame 7 Y CRC: 8\n", "frame 7 UV CRC: 12\n",
                                      "luma Y CRC: 8\n", "chroma UV CRC: 12\n"));

  EXPECT_EQ(image_fmt_nv12_plane_get_crc(bytes.data(), nullptr), 0);
  EXPECT_EQ(image_fmt_nv12_plane_get_crc(nullptr, &desc.plane_desc[0]), 0);
  EXPECT_EQ(log.take().size(), 0u);

  // An image without an address, and a plane that a luma image lacks, sum to 0.
  buf.ptr = nullptr;
  ASSERT_EQ(image_init(&image, &desc, &buf), 0);
  image_nv12_y_log_crc(&image, "unmapped");
  ASSERT_EQ(image_fmt_nv12_y_get_desc(4, 2, kStride, 2, &desc), 0);
  buf.ptr = bytes.data();
  ASSERT_EQ(image_init(&image, &desc, &buf), 0);
  image_nv12_uv_log_crc(&image, "luma only");
  EXPECT_THAT(log.take(), ElementsAre("unmapped Y CRC: 0\n", "luma only UV CRC: 0\n"));
}

TEST(Crc, SumsTheComponentsOfAField) {
  // Two rows of one vector each, in rows of two: the second vector of each row is padding.
  mv_t vectors[] = {{-1, 3}, {100, 100}, {2, -5}, {100, 100}};
  mv_field_t field;
  mv_field_init(&field, 1, 2, 2, vectors);
  LogCapture log;
  mv_field_log_crc(&field, "mv");
  EXPECT_THAT(log.take(), ElementsAre("mv CRC X: 1\n", "mv CRC Y: -2\n"));
}

TEST(Crc, SumsTheBytesOfMotionInfo) {
  std::vector<uint8_t> bytes(300, 0xff);
  buf_desc_t buf;
  buf_desc_init(&buf, -1, bytes.data(), bytes.size(), 0, 0);
  mbi_fmt_desc_t desc{
      .fmt = MBI_FMT_OFE_DUNE_8x8_MV, .mv_width = 4, .mv_height = 4, .mbi_size = 256};
  mbi_t mbi;
  ASSERT_EQ(mbi_init(&mbi, &desc, &buf), 0);
  EXPECT_EQ(mbi_get_crc(&mbi), 256 * 255);
  LogCapture log;
  mbi_log_crc(&mbi, "mbi");
  EXPECT_THAT(log.take(), ElementsAre("mbi CRC: 65280\n"));

  desc.mbi_size = 0;
  buf.ptr = nullptr;
  ASSERT_EQ(mbi_init(&mbi, &desc, &buf), 0);
  EXPECT_EQ(mbi_get_crc(&mbi), 0);
}

}  // namespace
}  // namespace mcnr::test
