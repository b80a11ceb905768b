/*
 * Exercises the operations on a single image plane: fill, copy, compare and checksum, plus the
 * clobber forms, which may also overwrite row padding. A write test builds a Plane of random
 * bytes, runs the operation on its memory, repeats the expected effect by hand in the saved copy,
 * and compares the two over the whole allocation. Return values carry the verdict: 0 for success
 * or equality, 1 for a refusal, 2 for a mismatch. Captured log lines show which check refused a
 * call, and protected pages turn a stray access into a fault.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/image_plane.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

constexpr image_bpp_t kByte{1, 1};
// Two bytes per pixel: a plane 100 wide has 200 visible bytes in a row.
constexpr image_bpp_t kPair{2, 1};

// The parameter order differs from the descriptor's: bpp comes last here so that it can default,
// but third in the initializer.
image_plane_desc_t plane(uint32_t width, uint32_t height, uint32_t stride, uint32_t scanlines,
                         image_bpp_t bpp = kByte) {
  return {width, height, bpp, stride, scanlines};
}

// A plane in random bytes that end at a guard page, and what it held before.
struct Plane {
  // The size includes row padding and reserved rows. Widening the stride first keeps the product
  // out of 32-bit arithmetic.
  explicit Plane(const image_plane_desc_t& plane_desc, uint32_t seed = 1)
      : desc{plane_desc}, memory{size_t{desc.stride} * desc.num_scanlines, seed} {
    keep();
  }
  // Runs once the buffer holds its random bytes; a later call would discard edits made through
  // at().
  void keep() { before.assign(memory.data(), memory.data() + memory.size()); }
  uint8_t* data() const { return memory.data(); }
  // Refers to the expected copy, not to the live memory, so writing through it leaves the plane
  // under test alone.
  uint8_t& at(uint32_t row, uint32_t byte) { return before[size_t{row} * desc.stride + byte]; }
  std::vector<uint8_t> now() const { return {memory.data(), memory.data() + memory.size()}; }

  // Must stay declared ahead of memory, whose size is computed from it during construction.
  image_plane_desc_t desc;
  GuardedBuffer memory;
  std::vector<uint8_t> before;  // Edited by a test into what it expects.
};

// Visible bytes: 37 bytes wide, padding 11 bytes and 2 rows.
const image_plane_desc_t kOdd = plane(37, 5, 48, 7);

TEST(ImagePlaneFill, SetsTheVisibleBytesOnly) {
  // The second plane is 18 pairs wide, so 36 bytes of each 40-byte row are visible and no row is
  // reserved.
  for (const image_plane_desc_t& desc : {kOdd, plane(18, 3, 40, 3, kPair)}) {
    Plane p{desc};
    // The value is wider than a byte on purpose: 0x17f has to be stored as its low byte, 0x7f.
    ASSERT_EQ(image_plane_fill(&p.desc, p.data(), 0x17f), 0);
    const uint32_t width = image_plane_desc_get_byte_width(&desc);
    for (uint32_t r = 0; r < desc.height; ++r) {
      for (uint32_t k = 0; k < width; ++k) p.at(r, k) = 0x7f;
    }
    // Covers the whole allocation, so a write into padding or reserved rows fails as well.
    EXPECT_EQ(p.now(), p.before);
  }
}

TEST(ImagePlaneFill, ClobberSetsWholeRowsButNotTheRowsBelowTheHeight) {
  // Four rows of 256 bytes make up the 1024 set below; the last 512 bytes are reserved rows and
  // must survive.
  Plane p{plane(200, 4, 256, 6)};
  ASSERT_EQ(image_plane_fill_clobber(&p.desc, p.data(), 9), 0);
  std::memset(p.before.data(), 9, 1024);
  EXPECT_EQ(p.now(), p.before);

  // A height of zero is accepted and writes nothing, even though two rows are allocated.
  Plane empty{plane(200, 0, 256, 2)};
  ASSERT_EQ(image_plane_fill_clobber(&empty.desc, empty.data(), 9), 0);
  EXPECT_EQ(empty.now(), empty.before);
}

TEST(ImagePlaneCopy, CopiesTheCommonRectangleAtEachSidesStride) {
  // The common rectangles are 48 bytes by 32 rows, 30 by 5, and 29 by 7. In the last, 15 pairs
  // make 30 source bytes against 29 in the destination, so the copy ends in the middle of a pair.
  const struct {
    image_plane_desc_t src, dst;
  } cases[] = {
      {plane(64, 32, 64, 32), plane(48, 40, 128, 40)},
      {plane(37, 5, 41, 5), plane(30, 9, 33, 11)},
      {plane(15, 7, 31, 7, kPair), plane(29, 8, 29, 8)},
  };
  for (const auto& c : cases) {
    Plane src{c.src, 1};
    Plane dst{c.dst, 2};
    ASSERT_EQ(image_plane_copy_to(&src.desc, src.data(), &dst.desc, dst.data()), 0);
    // Clipping is done in bytes, because the two sides may differ in bytes per pixel.
    const uint32_t width =
        std::min(image_plane_desc_get_byte_width(&c.src), image_plane_desc_get_byte_width(&c.dst));
    for (uint32_t r = 0; r < std::min(c.src.height, c.dst.height); ++r) {
      for (uint32_t k = 0; k < width; ++k) dst.at(r, k) = src.at(r, k);
    }
    EXPECT_EQ(dst.now(), dst.before);
    EXPECT_EQ(src.now(), src.before);
  }
}

TEST(ImagePlaneCopy, ClobberCopiesWholeRowsOfEqualByteWidthAndStride) {
  // The destination's last row keeps its padding when no reserved row follows it.
  const struct {
    uint32_t dst_scanlines;
    // With 5 scanlines, 1024 of 1280 bytes change. With 4, it is 968 of 1024, and the final 56
    // bytes of padding stay.
    size_t bytes;
  } cases[] = {{5, 4 * 256}, {4, 3 * 256 + 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dst_scanlines);
    // 100 pairs and 200 bytes: equal byte widths.
    Plane src{plane(100, 6, 256, 6, kPair), 1};
    Plane dst{plane(200, 4, 256, c.dst_scanlines), 2};
    ASSERT_EQ(image_plane_copy_to_clobber(&src.desc, src.data(), &dst.desc, dst.data()), 0);
    std::memcpy(dst.before.data(), src.before.data(), c.bytes);
    EXPECT_EQ(dst.now(), dst.before);
  }
}

TEST(ImagePlaneCopy, ClobberRefusesUnequalByteWidthsFirstThenStrides) {
  LogCapture log;
  std::vector<uint8_t> src(1024), dst(1024, 3);
  const image_plane_desc_t s128 = plane(100, 2, 128, 2);
  const image_plane_desc_t s256 = plane(100, 2, 256, 2);
  const image_plane_desc_t narrow = plane(96, 2, 256, 2);
  EXPECT_EQ(image_plane_copy_to_clobber(&s128, src.data(), &s256, dst.data()), 1);
  EXPECT_THAT(log.take(), ElementsAre("image_plane_copy_to_clobber: Error: The plane strides must "
                                      "be equal\n"));
  // Width (100 against 96) and stride (128 against 256) both differ here; the width is the one
  // reported.
  EXPECT_EQ(image_plane_copy_to_clobber(&s128, src.data(), &narrow, dst.data()), 1);
  EXPECT_THAT(log.take(), ElementsAre("image_plane_copy_to_clobber: Error: The plane byte widths "
                                      "must be equal\n"));
  EXPECT_EQ(dst, std::vector<uint8_t>(1024, 3));
}

// Memory that faults when read or written.
class Forbidden {
 public:
  // Asks the system for the page size, since the mapping and its release both need that length.
  Forbidden() : page_(sysconf(_SC_PAGESIZE)) {
    data_ =
        static_cast<uint8_t*>(mmap(nullptr, page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~Forbidden() { munmap(data_, page_); }
  uint8_t* data() const { return data_; }

 private:
  size_t page_;
  uint8_t* data_;
};

// Passing the same descriptor and address on both sides must succeed without touching a byte. The
// 1024-byte plane lies in a no-access page, so a single read or write would crash the test.
TEST(ImagePlaneCopy, SamePlaneIsNeitherReadNorWritten) {
  Forbidden memory;
  const image_plane_desc_t desc = plane(64, 16, 64, 16);
  image_plane_mismatch_info_t info;
  EXPECT_EQ(image_plane_copy_to(&desc, memory.data(), &desc, memory.data()), 0);
  EXPECT_EQ(image_plane_copy_to_clobber(&desc, memory.data(), &desc, memory.data()), 0);
  EXPECT_EQ(image_plane_compare(&desc, memory.data(), &desc, memory.data(), &info), 0);
  EXPECT_EQ(image_plane_compare_common(&desc, memory.data(), &desc, memory.data(), nullptr), 0);
}

TEST(ImagePlaneCompare, ReportsTheFirstRowAndItsLastDifference) {
  const image_plane_desc_t a = plane(37, 9, 40, 9);
  const image_plane_desc_t b = plane(37, 9, 64, 9);
  Plane src{a, 1};
  Plane dst{b, 2};
  ASSERT_EQ(image_plane_copy_to(&a, src.data(), &b, dst.data()), 0);
  // Starts from values that no check below expects, so that a record left unwritten is noticed.
  image_plane_mismatch_info_t info{7, 7, 7};
  ASSERT_EQ(image_plane_compare(&a, src.data(), &b, dst.data(), &info), 0);
  EXPECT_EQ(info.plane_index, -1);

  // Differences at bytes 3 and 10 of row 5, and anywhere in row 7.
  for (const auto& [row, byte] : {std::pair{5, 3}, {5, 10}, {7, 0}}) dst.data()[row * 64 + byte]++;
  // Row 5 comes before row 7, and within it byte 10 is the later of the two differences.
  EXPECT_EQ(image_plane_compare(&a, src.data(), &b, dst.data(), &info), 2);
  EXPECT_EQ(info.i, 5);
  EXPECT_EQ(info.j, 10);
  EXPECT_EQ(info.plane_index, 0);
  // The record is optional: a null one leaves the verdict unchanged.
  EXPECT_EQ(image_plane_compare(&a, src.data(), &b, dst.data(), nullptr), 2);

  // A row whose last visible byte alone differs.
  dst.data()[3 * 64 + 36]++;
  // Row 3 now precedes row 5. Byte 36 is the last of 37, which catches a comparison that drops the
  // tail of a row.
  EXPECT_EQ(image_plane_compare(&a, src.data(), &b, dst.data(), &info), 2);
  EXPECT_EQ(info.i, 3);
  EXPECT_EQ(info.j, 36);
}

TEST(ImagePlaneCompare, AsksForEqualGeometryWhereCommonComparesTheOverlap) {
  const image_plane_desc_t wide = plane(64, 4, 64, 4);
  const image_plane_desc_t narrow = plane(62, 4, 64, 4);
  std::vector<uint8_t> src(256, 1), dst(256, 1);
  for (uint32_t r = 0; r < 4; ++r) dst[r * 64 + 63] = 2;  // Outside the common rectangle.
  image_plane_mismatch_info_t info{7, 7, 7};
  // A geometry mismatch also returns 2, but plane_index stays -1, which tells it apart from a
  // difference in the bytes, where it is 0.
  EXPECT_EQ(image_plane_compare(&wide, src.data(), &narrow, dst.data(), &info), 2);
  EXPECT_EQ(info.i, 0);
  EXPECT_EQ(info.j, 0);
  EXPECT_EQ(info.plane_index, -1);
  // The overlap is bytes 0 to 61 of each row, so the altered byte 63 does not count.
  EXPECT_EQ(image_plane_compare_common(&wide, src.data(), &narrow, dst.data(), &info), 0);
  const image_plane_desc_t pairs = plane(32, 4, 64, 4, kPair);
  EXPECT_EQ(image_plane_compare(&wide, src.data(), &pairs, dst.data(), nullptr), 2);
}

// The checksum is a plain sum, here 1 + 2 + 3 + 4 = 10; a single padding byte of 255 would spoil
// it.
TEST(ImagePlaneCrc, SumsTheVisibleBytes) {
  // Two rows of two bytes, 8 apart; the padding between them is not summed.
  std::vector<uint8_t> full(16, 255);
  for (const auto& [offset, value] : {std::pair{0, 1}, {1, 2}, {8, 3}, {9, 4}}) {
    full[offset] = static_cast<uint8_t>(value);
  }
  // A nonzero start shows that the result is overwritten, not added to.
  uint64_t crc = 1;
  const image_plane_desc_t two_by_two = plane(2, 2, 8, 2);
  ASSERT_EQ(image_plane_get_crc(&two_by_two, full.data(), &crc), 0);
  EXPECT_EQ(crc, 10u);
  const image_plane_desc_t empty = plane(2, 0, 8, 2);
  ASSERT_EQ(image_plane_get_crc(&empty, full.data(), &crc), 0);
  EXPECT_EQ(crc, 0u);
}

TEST(ImagePlaneOperations, RefuseANullDescriptorOrAddress) {
  const image_plane_desc_t d = plane(4, 2, 4, 2);
  uint8_t bytes[8] = {};
  uint8_t* p = bytes;
  uint64_t crc = 5;
  // Each entry feeds the tested pair into one side of a call, with valid arguments elsewhere, and
  // names the function its log line must start with. The lambdas capture d, p and crc by
  // reference, so those must outlive the table.
  const std::vector<std::pair<std::function<int(const image_plane_desc_t*, uint8_t*)>, std::string>>
      calls = {
          {[](auto desc, auto ptr) { return image_plane_fill(desc, ptr, 0); }, "image_plane_fill"},
          {[](auto desc, auto ptr) { return image_plane_fill_clobber(desc, ptr, 0); },
           "image_plane_fill_clobber"},
          {[&](auto desc, auto ptr) { return image_plane_copy_to(desc, ptr, &d, p); },
           "image_plane_copy_to"},
          {[&](auto desc, auto ptr) { return image_plane_copy_to(&d, p, desc, ptr); },
           "image_plane_copy_to"},
          {[&](auto desc, auto ptr) { return image_plane_copy_to_clobber(desc, ptr, &d, p); },
           "image_plane_copy_to_clobber"},
          {[&](auto desc, auto ptr) { return image_plane_copy_to_clobber(&d, p, desc, ptr); },
           "image_plane_copy_to_clobber"},
          {[&](auto desc, auto ptr) { return image_plane_compare(desc, ptr, &d, p, nullptr); },
           "image_plane_compare"},
          {[&](auto desc, auto ptr) { return image_plane_compare(&d, p, desc, ptr, nullptr); },
           "image_plane_compare"},
          {[&](auto desc, auto ptr) {
             return image_plane_compare_common(desc, ptr, &d, p, nullptr);
           },
           "image_plane_compare_common"},
          {[&](auto desc, auto ptr) { return image_plane_get_crc(desc, ptr, &crc); },
           "image_plane_get_crc"},
      };
  LogCapture log;
  for (const auto& [call, name] : calls) {
    // The null descriptor and the null address are tried separately, which is why two identical
    // lines are expected.
    EXPECT_EQ(call(nullptr, p), 1) << name;
    EXPECT_EQ(call(&d, nullptr), 1) << name;
    const std::string line = name + ": Received Null args\n";
    EXPECT_THAT(log.take(), ElementsAre(line, line));
  }
  // A missing result pointer is refused too. The checks after it confirm that no refused call
  // changed the sum or the pixels.
  EXPECT_EQ(image_plane_get_crc(&d, p, nullptr), 1);
  EXPECT_EQ(crc, 5u);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), std::vector<uint8_t>(8, 0));
}

TEST(ImagePlaneCompare, ResetsTheRecordEvenWhenRefusing) {
  image_plane_mismatch_info_t info{7, 7, 7};
  LogCapture log;
  // Every input but the record is null, so the reset has to happen before the arguments are
  // checked.
  EXPECT_EQ(image_plane_compare(nullptr, nullptr, nullptr, nullptr, &info), 1);
  EXPECT_EQ(info.i, 0);
  EXPECT_EQ(info.j, 0);
  EXPECT_EQ(info.plane_index, -1);
}

}  // namespace
}  // namespace mcnr::test
