#include <gtest/gtest.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/foundation/image_plane.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/mcnr_dsp_copy.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/thread_pool.h"

namespace mcnr::test {
namespace {

// An NV12 image over guarded random bytes, padding and reserved rows included.
struct Nv12 {
  Nv12(uint32_t width, uint32_t height, uint32_t stride, uint32_t scanlines, uint32_t seed) {
    EXPECT_EQ(image_fmt_nv12_get_desc(width, height, stride, scanlines, &desc), 0);
    memory.emplace(image_fmt_desc_get_total_plane_size(&desc), seed);
    buf_desc_t buf;
    buf_desc_init(&buf, -1, memory->data(), memory->size(), 0, 0);
    EXPECT_EQ(image_init(&image, &desc, &buf), 0);
  }
  std::vector<uint8_t> bytes() const { return {memory->data(), memory->data() + memory->size()}; }

  image_fmt_desc_t desc;
  std::optional<GuardedBuffer> memory;
  image_t image;
};

// Every split of the rows, fewer rows than bands among them, gives the bytes of the plain copy,
// for the luma alone, the chroma alone and both, of the rows that both pictures have; padding and
// the rows below stay as they were.
TEST(CopyPlanesInBands, GivesThePlainCopy) {
  const struct {
    uint32_t width, height, src_stride, dst_stride, dst_height;
  } sizes[] = {
      {16, 2, 16, 32, 2}, {30, 6, 32, 30, 4}, {64, 14, 96, 64, 18}, {1920, 1080, 1920, 2048, 1080}};
  const struct { uint32_t first, count; } ranges[] = {{0, 1}, {1, 1}, {0, 2}};
  uint32_t seed = 0;
  for (const auto& size : sizes) {
    for (const uint32_t threads : {1, 3, 8}) {
      for (const auto& range : ranges) {
        SCOPED_TRACE(testing::Message()
                     << size.width << "x" << size.height << ", " << threads << " threads, planes "
                     << range.first << "+" << range.count);
        Pool pool{threads};
        const Nv12 src{size.width, size.height, size.src_stride, size.height, ++seed};
        Nv12 dst{size.width, size.dst_height, size.dst_stride, size.dst_height + 2, ++seed};
        Nv12 expected{size.width, size.dst_height, size.dst_stride, size.dst_height + 2, seed};
        ASSERT_EQ(image_planes_copy_to(image_get_const_planes_intf(&src.image),
                                       {static_cast<int>(range.first)},
                                       image_get_planes_intf(&expected.image),
                                       {static_cast<int>(range.first)}, {range.count}),
                  0);
        ASSERT_EQ(copy_planes_in_bands(src.image, &dst.image, range.first, range.count, &pool.pool,
                                       threads),
                  0);
        EXPECT_EQ(dst.bytes(), expected.bytes());
      }
    }
  }
}

// A band whose plane copy fails fails the whole copy, whichever thread ran it.
TEST(CopyPlanesInBands, PassesOnTheFailureOfABand) {
  for (const uint32_t threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    Pool pool{threads};
    const Nv12 src{64, 14, 64, 14, 1};
    Nv12 dst{64, 14, 64, 14, 2};
    dst.image.buf_desc.ptr = nullptr;  // Known by a file descriptor only, not mapped yet.
    LogCapture log;
    EXPECT_EQ(copy_planes_in_bands(src.image, &dst.image, 0, 2, &pool.pool, threads), 1);
    EXPECT_FALSE(log.take().empty());
  }
}

}  // namespace
}  // namespace mcnr::test
