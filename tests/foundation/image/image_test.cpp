#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/image.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

buf_desc_t buffer(void* ptr, uint32_t size, int32_t fd = -1) {
  return {.fd = fd, .ptr = ptr, .size = size, .offset = 0, .cookie = 77, .mapped = 1};
}

image_fmt_desc_t nv12_1080p() {
  image_fmt_desc_t desc;
  EXPECT_EQ(image_fmt_nv12_get_desc_padded(1920, 1080, 2048, 1088, &desc), 0);
  return desc;
}

constexpr uint32_t k1080pBytes = 3'342'336;

TEST(ImageInit, LaysThePlanesBackToBackInTheBuffer) {
  std::vector<uint8_t> memory(k1080pBytes);
  const image_fmt_desc_t fmt = nv12_1080p();
  const buf_desc_t buf = buffer(memory.data(), k1080pBytes);
  image_t image;
  ASSERT_EQ(image_init(&image, &fmt, &buf), 0);

  EXPECT_EQ(image.base.plane_offset[0], 0u);
  EXPECT_EQ(image.base.plane_offset[1], 2'228'224u);
  EXPECT_EQ(image_get_plane_ptr(&image, 0), memory.data());
  EXPECT_EQ(image_get_plane_ptr(&image, 1), memory.data() + 2'228'224);
  EXPECT_EQ(image_get_plane_ptr(&image, 2), nullptr);
  EXPECT_EQ(image_get_plane_ptr(nullptr, 0), nullptr);
  EXPECT_EQ(image_get_plane_size(&image, 1), 2048u * 544);

  // The image holds its own copies, the buffer's not marked as mapped.
  EXPECT_EQ(image_get_const_buf_desc(&image), &image.buf_desc);
  EXPECT_EQ(image.buf_desc.cookie, 77u);
  EXPECT_EQ(image.buf_desc.mapped, 0);
  EXPECT_EQ(std::memcmp(&image.base.fmt_desc, &fmt, sizeof fmt), 0);
  image_destroy(&image);
}

// A caller's descriptor may have as many planes as an image holds, each after the ones before it.
TEST(ImageInit, LaysAsManyPlanesAsTheLimitBackToBack) {
  image_fmt_desc_t fmt;
  ASSERT_EQ(image_fmt_yuv444_planar_get_desc(16, 8, 16, 8, 0, &fmt), 0);
  fmt.plane_desc[3] = fmt.plane_desc[0];
  fmt.num_planes = IMAGE_MAX_PLANES;
  std::vector<uint8_t> memory(IMAGE_MAX_PLANES * 16 * 8);
  const buf_desc_t buf = buffer(memory.data(), memory.size());
  image_t image;
  ASSERT_EQ(image_init(&image, &fmt, &buf), 0);
  EXPECT_THAT(image.base.plane_offset, ElementsAre(0, 128, 256, 384));
  EXPECT_EQ(image_get_plane_ptr(&image, 3), memory.data() + 384);
}

// As a luma-only image over the buffer that it already has.
TEST(ImageInit, TakesItsOwnDescriptorsAgain) {
  std::vector<uint8_t> memory(k1080pBytes);
  const image_fmt_desc_t fmt = nv12_1080p();
  const buf_desc_t buf = buffer(memory.data(), k1080pBytes);
  image_t image;
  ASSERT_EQ(image_init(&image, &fmt, &buf), 0);
  image_fmt_desc_t luma = image.base.fmt_desc;
  luma.fmt = IMAGE_FMT_NV12_Y;
  luma.num_planes = 1;
  ASSERT_EQ(image_init(&image, &luma, image_get_const_buf_desc(&image)), 0);
  EXPECT_EQ(image_get_plane_ptr(&image, 0), memory.data());
  EXPECT_EQ(image.buf_desc.size, k1080pBytes);
  EXPECT_EQ(image.buf_desc.cookie, 77u);
  image_destroy(&image);
}

TEST(ImageInit, RefusesPlanesThatDoNotFitTheBuffer) {
  image_t image;
  const image_fmt_desc_t fmt = nv12_1080p();
  const buf_desc_t short_by_one = buffer(nullptr, k1080pBytes - 1);
  LogCapture log;
  EXPECT_EQ(image_init(&image, &fmt, &short_by_one), 1);

  // Sizes that wrap at 32 bits: one plane of 2^32 bytes, and two planes of 2^31.
  image_fmt_desc_t huge;
  ASSERT_EQ(image_fmt_nv12_y_get_desc(65536, 65536, 65536, 65536, &huge), 0);
  const buf_desc_t small = buffer(nullptr, 4096);
  EXPECT_EQ(image_init(&image, &huge, &small), 1);
  ASSERT_EQ(image_fmt_nv12_get_desc(32768, 65536, 32768, 65536, &huge), 0);
  huge.plane_desc[1].num_scanlines = 65536;
  EXPECT_EQ(image_init(&image, &huge, &small), 1);
  const buf_desc_t largest = buffer(nullptr, UINT32_MAX);
  EXPECT_EQ(image_init(&image, &huge, &largest), 1);
  EXPECT_THAT(log.take(), IsEmpty());
}

// Planes that the plane operations would run past, or divide by zero on, however large the buffer.
TEST(ImageInit, RefusesPlanesWhoseRowsOrScanlinesDoNotHold) {
  struct Case {
    const char* name;
    void (*breaks)(image_plane_desc_t&);
  };
  const Case cases[] = {
      {"more rows than scanlines", [](image_plane_desc_t& p) { p.height = p.num_scanlines + 1; }},
      {"rows wider than the stride", [](image_plane_desc_t& p) { p.width = p.stride / 2 + 1; }},
      {"no denominator", [](image_plane_desc_t& p) { p.bpp.denom = 0; }},
  };
  const buf_desc_t buf = buffer(nullptr, UINT32_MAX);
  image_t image;
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_fmt_desc_t fmt = nv12_1080p();
    c.breaks(fmt.plane_desc[1]);  // Chroma: two bytes a sample.
    EXPECT_EQ(image_init(&image, &fmt, &buf), 1);
  }
  EXPECT_THAT(log.take(), IsEmpty());
}

TEST(ImageInit, RefusesNullsTooManyPlanesAndAnOffset) {
  image_t image;
  image_fmt_desc_t fmt = nv12_1080p();
  buf_desc_t buf = buffer(nullptr, UINT32_MAX);
  LogCapture log;
  EXPECT_EQ(image_init(nullptr, &fmt, &buf), 1);
  EXPECT_EQ(image_init(&image, nullptr, &buf), 1);
  EXPECT_EQ(image_init(&image, &fmt, nullptr), 1);
  fmt.num_planes = IMAGE_MAX_PLANES + 1;
  EXPECT_EQ(image_init(&image, &fmt, &buf), 1);
  EXPECT_THAT(log.take(), IsEmpty());

  buf.offset = 16;
  EXPECT_EQ(image_init(&image, &fmt, &buf), 1);
  EXPECT_THAT(log.take(), ElementsAre("image_init: buf desc with non-zero offset not supported\n"));
}

TEST(ImageInit, AcceptsNoPlanesOnAnEmptyBuffer) {
  image_fmt_desc_t fmt;
  ASSERT_EQ(image_fmt_null_get_desc(&fmt), 0);
  const buf_desc_t empty = buffer(nullptr, 0);
  image_t image;
  ASSERT_EQ(image_init(&image, &fmt, &empty), 0);
  EXPECT_EQ(image_planes_intf_get_num_planes(image_get_planes_intf(&image)), 0u);
}

TEST(ImagePlanes, HaveNoAddressUntilTheBufferIsMapped) {
  std::vector<uint8_t> memory(64 * 48);
  image_fmt_desc_t fmt;
  ASSERT_EQ(image_fmt_nv12_get_desc_tp(64, 32, &fmt), 0);
  const buf_desc_t fd_only = buffer(nullptr, memory.size(), 5);
  image_t image;
  ASSERT_EQ(image_init(&image, &fmt, &fd_only), 0);
  const image_planes_intf_t* intf = image_get_const_planes_intf(&image);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(image_get_plane_ptr(&image, i), nullptr);
    EXPECT_EQ(image_planes_intf_get_const_plane_ptr(intf, i), nullptr);
  }
  // As the owner's mapping does it.
  image.base.buf_desc->ptr = memory.data();
  EXPECT_EQ(image_planes_intf_get_plane_ptr(intf, 0), memory.data());
  EXPECT_EQ(image_planes_intf_get_const_plane_ptr(intf, 1), memory.data() + 64 * 32);
}

TEST(ImagePlanes, GiveTheImagesOwnDescriptorsAndLeaveTheScratchAlone) {
  image_fmt_desc_t fmt;
  ASSERT_EQ(image_fmt_nv12_get_desc(64, 32, 64, 32, &fmt), 0);
  const buf_desc_t buf = buffer(nullptr, 64 * 48);
  image_t image;
  ASSERT_EQ(image_init(&image, &fmt, &buf), 0);
  image_plane_desc_t scratch{};
  for (int i = 0; i < 2; ++i) {
    const image_plane_desc_t* desc = &scratch;
    image_planes_intf_get_plane_desc(image_get_planes_intf(&image), i, &scratch, &desc, i - 1);
    EXPECT_EQ(desc, &image.base.fmt_desc.plane_desc[i]);
  }
  EXPECT_EQ(scratch.width, 0u);
  EXPECT_EQ(scratch.stride, 0u);
}

TEST(ImageMemFill, FillsTheWholeBufferPaddingAndTailIncluded) {
  GuardedBuffer memory(64 * 48 + 100);
  image_fmt_desc_t fmt;
  ASSERT_EQ(image_fmt_nv12_get_desc(60, 30, 64, 32, &fmt), 0);
  const buf_desc_t buf = buffer(memory.data(), memory.size());
  image_t image;
  ASSERT_EQ(image_init(&image, &fmt, &buf), 0);
  image_mem_fill(&image, 0x1c3);
  EXPECT_TRUE(std::ranges::all_of(memory.bytes(), [](uint8_t b) { return b == 0xc3; }));
  image_mem_fill(nullptr, 0);
}

}  // namespace
}  // namespace mcnr::test
