/*
 * Compares the zr_opt copy and fill calls with memcpy and memset over many sizes, offsets and
 * rectangles. Each test applies the library call to a vector that starts as a snapshot of the
 * guarded destination, then the tested call to the destination itself, and compares the two in
 * full. Stray writes before the range or in the gaps between rows therefore fail a test just as
 * wrong bytes inside it do.
 */
#include <mcnr/foundation/zr_opt_mem.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/guarded_buffer.h"

namespace mcnr::test {
namespace {

// Sizes around the vector (128 bytes) and section (4096 bytes) boundaries of a vector copy.
constexpr size_t kSizes[] = {0, 1, 72, 127, 128, 129, 200, 4095, 4096, 4097, 8192, 12289};
constexpr size_t kOffsets[] = {0, 1, 63, 100, 127};

// The destination's range ends on a guard page, and the bytes before it must keep their values.
struct Destination {
  // The snapshot must be taken before the tested call runs. With start 63 and size 200 it holds
  // 263 bytes, of which the first 63 must come out unchanged.
  Destination(size_t start, size_t size) : buffer{start + size, 7}, offset{start} {
    expected.assign(buffer.data(), buffer.data() + buffer.size());
  }
  uint8_t* range() const { return buffer.data() + offset; }
  uint8_t* expected_range() { return expected.data() + offset; }
  std::vector<uint8_t> actual() const { return {buffer.data(), buffer.data() + buffer.size()}; }

  GuardedBuffer buffer;
  size_t offset;
  std::vector<uint8_t> expected;
};

TEST(OptMem, CopiesAsMemcpyAtEveryAlignment) {
  for (size_t size : kSizes) {
    for (size_t dst_offset : kOffsets) {
      for (size_t src_offset : kOffsets) {
        SCOPED_TRACE(testing::Message()
                     << size << " bytes, dst +" << dst_offset << ", src +" << src_offset);
        const GuardedBuffer src{src_offset + size, 3};
        Destination dst{dst_offset, size};
        // With size and offset both 0 the vector is empty and its data() may be null, which memcpy
        // does not accept even for a length of 0.
        if (size) std::memcpy(dst.expected_range(), src.data() + src_offset, size);
        EXPECT_EQ(zr_opt_memcpy(dst.range(), src.data() + src_offset, size), dst.range());
        EXPECT_EQ(dst.actual(), dst.expected);
      }
    }
  }
}

TEST(OptMem, FillsAsMemsetAtEveryAlignment) {
  for (size_t size : kSizes) {
    for (size_t offset : kOffsets) {
      SCOPED_TRACE(testing::Message() << size << " bytes at +" << offset);
      Destination dst{offset, size};
      constexpr int kValue = 0x1a5;  // Only the low byte counts.
      // memset converts the value to unsigned char, so 0x1a5 has to write 0xa5.
      if (size) std::memset(dst.expected_range(), kValue, size);
      EXPECT_EQ(zr_opt_memset(dst.range(), kValue, size), dst.range());
      EXPECT_EQ(dst.actual(), dst.expected);
    }
  }
}

struct Rect {
  uint32_t width, height, dst_stride, src_stride;
  size_t dst_offset, src_offset;
};

// The last row needs only `width` bytes, so that a write past it faults.
size_t rect_bytes(uint32_t width, uint32_t height, uint32_t stride) {
  // Height 0 is handled first because height - 1 would wrap. For 130x7 with stride 131 the result
  // is 131 * 6 + 130 = 916.
  return height == 0 ? 0 : size_t{stride} * (height - 1) + width;
}

constexpr Rect kRects[] = {
    {0, 5, 128, 128, 0, 0},         {5, 0, 128, 128, 0, 0},      {100, 5, 128, 128, 0, 0},
    {64, 3, 64, 64, 1, 2},          {256, 4, 256, 256, 0, 0},    {64, 3, 128, 200, 0, 0},
    {130, 7, 131, 200, 3, 5},       {300, 9, 384, 384, 17, 17},  {1, 1, 1, 9, 1, 0},
    {1920, 1080, 2048, 1920, 0, 0}, {129, 33, 129, 256, 0, 127}, {4100, 2, 4224, 4100, 5, 0},
};

TEST(OptMem, CopiesRectanglesAsRowsOfMemcpy) {
  for (const Rect& rect : kRects) {
    SCOPED_TRACE(testing::Message() << rect.width << "x" << rect.height << " strides "
                                    << rect.dst_stride << "/" << rect.src_stride);
    const GuardedBuffer src{rect.src_offset + rect_bytes(rect.width, rect.height, rect.src_stride),
                            3};
    Destination dst{rect.dst_offset, rect_bytes(rect.width, rect.height, rect.dst_stride)};
    const uint8_t* src_start = src.data() + rect.src_offset;
    // The gaps between rows keep their first values in the expected image, so a copy of whole
    // strides fails the comparison.
    for (uint32_t row = 0; row < rect.height && rect.width; ++row) {
      std::memcpy(dst.expected_range() + size_t{row} * rect.dst_stride,
                  src_start + size_t{row} * rect.src_stride, rect.width);
    }
    EXPECT_EQ(zr_opt_memcpy_rect(dst.range(), rect.width, rect.height, rect.dst_stride, src_start,
                                 rect.src_stride),
              dst.range());
    EXPECT_EQ(dst.actual(), dst.expected);
  }
}

TEST(OptMem, FillsRectanglesAsRowsOfMemset) {
  for (const Rect& rect : kRects) {
    SCOPED_TRACE(testing::Message()
                 << rect.width << "x" << rect.height << " stride " << rect.dst_stride);
    Destination dst{rect.dst_offset, rect_bytes(rect.width, rect.height, rect.dst_stride)};
    constexpr int kValue = 0x7e;
    // Width 0 needs no guard here: 0x5 with stride 128 gives 512 bytes, and the last row starts at
    // 4 * 128 = 512, one past the end, where memset writes nothing.
    for (uint32_t row = 0; row < rect.height; ++row) {
      std::memset(dst.expected_range() + size_t{row} * rect.dst_stride, kValue, rect.width);
    }
    EXPECT_EQ(zr_opt_memset_rect(dst.range(), rect.width, rect.height, rect.dst_stride, kValue),
              dst.range());
    EXPECT_EQ(dst.actual(), dst.expected);
  }
}

}  // namespace
}  // namespace mcnr::test
