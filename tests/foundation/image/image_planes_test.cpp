/*
 * Exercises operations that walk a range of planes, or all planes two images share, through the
 * planes interface. An Image lays random bytes out in a given format and hands out that interface;
 * tests act through it and then check raw bytes, return codes, log lines and the mismatch record.
 * A start index and an extent select the range, which is checked before any plane is processed.
 * The last test swaps the image for SharedPlanes, a hand-written implementation of the interface
 * that records how the walk calls it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/image_plane.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

// An image in random bytes that end at a guard page.
struct Image {
  // The buffer has exactly the size the format asks for, so an access past the last plane meets
  // the guard page. The check is an EXPECT because a fatal assertion cannot be used in a
  // constructor.
  explicit Image(const image_fmt_desc_t& fmt, uint32_t seed = 1)
      : memory{image_fmt_desc_get_total_plane_size(&fmt), seed} {
    const buf_desc_t buf{.fd = -1, .ptr = memory.data(), .size = memory.size()};
    EXPECT_EQ(image_init(&image, &fmt, &buf), 0);
  }
  image_planes_intf_t* intf() { return image_get_planes_intf(&image); }
  std::vector<uint8_t> bytes() const { return {memory.data(), memory.data() + memory.size()}; }
  uint8_t* plane(uint32_t i) const { return image_get_plane_ptr(&image, i); }
  const image_plane_desc_t& desc(uint32_t i) const { return image.base.fmt_desc.plane_desc[i]; }

  // Owns the bytes that image points into, so the image is usable only as long as this object
  // lives.
  GuardedBuffer memory;
  image_t image;
};

// The chroma plane follows the reserved luma rows and has h / 2 rows with none in reserve. For
// 38x6 at stride 48 with 8 scanlines, chroma starts at byte 384 and the total is 384 + 144 = 528.
image_fmt_desc_t nv12(uint32_t w, uint32_t h, uint32_t stride, uint32_t scanlines) {
  image_fmt_desc_t fmt;
  EXPECT_EQ(image_fmt_nv12_get_desc(w, h, stride, scanlines, &fmt), 0);
  return fmt;
}

// A single plane with no reserved rows, used where the two sides must differ in plane count.
image_fmt_desc_t luma(uint32_t w, uint32_t h, uint32_t stride) {
  image_fmt_desc_t fmt;
  EXPECT_EQ(image_fmt_nv12_y_get_desc(w, h, stride, h, &fmt), 0);
  return fmt;
}

// Takes a signed int so that tests can pass a negative start.
constexpr zr_index_t at(int i) { return {i}; }
constexpr zr_extent_t planes(size_t n) { return {n}; }

// Whether plane i of `image` is equal to plane i of `other`, by a plain loop.
bool same_visible(const Image& a, uint32_t i, const Image& b, uint32_t j) {
  const image_plane_desc_t& da = a.desc(i);
  const image_plane_desc_t& db = b.desc(j);
  // Only the overlap is compared, so planes of different sizes can still count as the same.
  const uint32_t width =
      std::min(image_plane_desc_get_byte_width(&da), image_plane_desc_get_byte_width(&db));
  for (uint32_t r = 0; r < std::min(da.height, db.height); ++r) {
    if (std::memcmp(a.plane(i) + r * da.stride, b.plane(j) + r * db.stride, width) != 0) {
      return false;
    }
  }
  return true;
}

TEST(ImagePlanesFill, FillsTheRangeOnly) {
  Image img{nv12(38, 6, 48, 8)};
  const std::vector<uint8_t> before = img.bytes();
  // An empty range starting just past the last plane is valid and changes nothing.
  ASSERT_EQ(image_planes_fill(img.intf(), at(2), planes(0), 1), 0);
  EXPECT_EQ(img.bytes(), before);

  ASSERT_EQ(image_planes_fill(img.intf(), at(1), planes(1), 0x44), 0);
  uint64_t crc = 0;
  ASSERT_EQ(image_planes_get_crc(img.intf(), at(1), planes(1), &crc), 0);
  // Three chroma rows of 38 visible bytes, each 0x44: 68 * 114 = 7752.
  EXPECT_EQ(crc, 0x44u * 38 * 3);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 48 * 8, img.bytes().begin()));

  // Whole rows, but for the padding of the chroma's last row, which no reserved row follows.
  ASSERT_EQ(image_planes_fill_clobber_all(img.intf(), 0x55), 0);
  std::vector<uint8_t> expected = before;
  // Six of the eight luma rows are set; the 96 bytes of the two reserved rows keep their old
  // contents.
  std::memset(expected.data(), 0x55, 48 * 6);
  std::memset(expected.data() + 48 * 8, 0x55, 48 * 2 + 38);
  EXPECT_EQ(img.bytes(), expected);
  ASSERT_EQ(image_planes_fill_clobber(img.intf(), at(1), planes(1), 0x66), 0);
  // Chroma changes to the new value while luma keeps 0x55, so the clobber form respects the range
  // too.
  std::memset(expected.data() + 48 * 8, 0x66, 48 * 2 + 38);
  EXPECT_EQ(img.bytes(), expected);
}

TEST(ImagePlanesRanges, OutsideThePlanesAreRefusedWithALine) {
  Image img{nv12(38, 6, 48, 8)};
  Image other{luma(38, 6, 48)};
  const std::vector<uint8_t> before = img.bytes();
  const std::string start2 =
      "image_planes_fill: Invalid plane start 2 or extent 1 for plane intf src with max planes: "
      "2\n";
  const std::string start_neg =
      "image_planes_fill: Invalid plane start -1 or extent 1 for plane intf src with max planes: "
      "2\n";
  const std::string huge =
      "image_planes_fill: Invalid plane start 1 or extent 4294967295 for plane intf src with max "
      "planes: 2\n";
  LogCapture log;
  EXPECT_EQ(image_planes_fill(img.intf(), at(2), planes(1), 0), 1);
  EXPECT_EQ(image_planes_fill(img.intf(), at(-1), planes(1), 0), 1);
  // Added in 32 bits, start 1 and this extent would wrap to 0 and look like a valid end.
  EXPECT_EQ(image_planes_fill(img.intf(), at(1), planes(0xFFFFFFFF), 0), 1);
  // The same wrap in 64 bits. The wildcard below requires a log line for it but leaves the text
  // open.
  EXPECT_EQ(image_planes_fill(img.intf(), at(1), planes(SIZE_MAX), 0), 1);
  EXPECT_THAT(log.take(), ElementsAre(start2, start_neg, huge, testing::_));
  EXPECT_EQ(img.bytes(), before);

  // The destination range is checked after the source range.
  EXPECT_EQ(image_planes_copy_to(img.intf(), at(1), other.intf(), at(0), planes(2)), 1);
  // Start 1 and extent 1 fit the two source planes but not the single luma plane, so the
  // destination is named. In the call before, both ranges were bad and only the source was
  // reported.
  EXPECT_EQ(image_planes_copy_to(img.intf(), at(1), other.intf(), at(1), planes(1)), 1);
  EXPECT_THAT(log.take(),
              ElementsAre("image_planes_copy_to: Invalid plane start 1 or extent 2 for plane intf "
                          "src with max planes: 2\n",
                          "image_planes_copy_to: Invalid plane start 1 or extent 1 for plane intf "
                          "dst with max planes: 1\n"));
  EXPECT_EQ(img.bytes(), before);

  // A compare resets its record before it checks the range.
  image_plane_mismatch_info_t info{7, 7, 7};
  // Returns 1 for the refusal, not 2, so a caller can tell a bad range from a real difference.
  EXPECT_EQ(image_planes_compare(img.intf(), at(2), other.intf(), at(0), planes(1), &info), 1);
  EXPECT_EQ(info.i, 0);
  EXPECT_EQ(info.j, 0);
  EXPECT_EQ(info.plane_index, -1);
  EXPECT_THAT(log.take(), ElementsAre(testing::HasSubstr("Invalid plane start 2")));
}

TEST(ImagePlanesCopy, CopiesThePlanesBothHaveOverTheirCommonRectangle) {
  Image src{nv12(38, 6, 48, 8), 1};
  // Smaller in width, larger in height and odd in stride, so the copy must clip each dimension
  // separately: 30 bytes by 6 luma rows and 30 by 3 chroma rows.
  Image dst{nv12(30, 10, 33, 10), 2};
  const std::vector<uint8_t> before = dst.bytes();
  ASSERT_EQ(image_copy_to(&src.image, &dst.image), 0);
  EXPECT_TRUE(same_visible(src, 0, dst, 0));
  EXPECT_TRUE(same_visible(src, 1, dst, 1));
  // Equal over the common rectangle, though the geometries differ.
  EXPECT_EQ(image_planes_compare_common(src.intf(), at(0), dst.intf(), at(0), planes(2), nullptr),
            0);
  EXPECT_EQ(image_planes_compare(src.intf(), at(0), dst.intf(), at(0), planes(2), nullptr), 2);
  // Bytes 30 .. 32 of every luma row, and rows 6 .. 9, keep their contents.
  const std::vector<uint8_t> after = dst.bytes();
  for (uint32_t r = 0; r < 10; ++r) {
    // Rows the copy reached keep just their 3 padding bytes; rows below the source height keep all
    // 33.
    const uint32_t from = r < 6 ? 30 : 0;
    EXPECT_TRUE(std::equal(before.begin() + r * 33 + from, before.begin() + (r + 1) * 33,
                           after.begin() + r * 33 + from))
        << "row " << r;
  }
}

TEST(ImagePlanesCopy, AllToALumaImageCopiesTheLumaOnly) {
  Image src{nv12(38, 6, 48, 6), 1};
  Image dst{luma(38, 6, 40), 2};
  ASSERT_EQ(image_planes_copy_to_all(src.intf(), dst.intf()), 0);
  EXPECT_TRUE(same_visible(src, 0, dst, 0));
  image_plane_mismatch_info_t info;
  // Two planes against one is a mismatch of the images as a whole, so no plane index is reported.
  EXPECT_EQ(image_planes_compare_all(src.intf(), dst.intf(), &info), 2);
  EXPECT_EQ(info.plane_index, -1);
  // Restricted to the luma plane both have, the images are equal.
  EXPECT_EQ(image_planes_compare_common_all(src.intf(), dst.intf(), &info), 0);
  EXPECT_EQ(info.plane_index, -1);
}

TEST(ImagePlanesCopy, ClobberCopiesWholeRowsOfEveryCommonPlane) {
  // The whole-image call and the explicit range over both planes must give the same result.
  const std::function<int(Image&, Image&)> copies[] = {
      [](Image& src, Image& dst) {
        return image_planes_copy_to_clobber_all(src.intf(), dst.intf());
      },
      [](Image& src, Image& dst) {
        return image_planes_copy_to_clobber(src.intf(), at(0), dst.intf(), at(0), planes(2));
      },
  };
  for (const auto& copy : copies) {
    // The luma planes reserve different numbers of rows, so chroma starts at byte 384 in the
    // source and 288 in the destination. Strides and widths match, as the clobber copy requires.
    Image src{nv12(38, 6, 48, 8), 1};
    Image dst{nv12(38, 6, 48, 6), 2};
    ASSERT_EQ(copy(src, dst), 0);
    const std::vector<uint8_t> s = src.bytes();
    const std::vector<uint8_t> d = dst.bytes();
    // The destination reserves no row after either plane's last: those end at their visible end.
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 48 * 5 + 38, d.begin()));
    // The final 10 bytes are the padding of the last chroma row, 48 - 38, and are left out.
    EXPECT_TRUE(std::equal(s.begin() + 48 * 8, s.end() - 10, d.begin() + 48 * 6));
  }
}

TEST(ImagePlanesCopy, StopsAtAPlaneWithoutAnAddress) {
  Image src{nv12(38, 6, 48, 6)};
  image_fmt_desc_t fmt = nv12(38, 6, 48, 6);
  // The size fits both planes, 6 + 3 rows of 48 bytes. Initialization accepts the null address, so
  // the failure only appears once a plane is used.
  const buf_desc_t fd_only{.fd = 3, .ptr = nullptr, .size = 48 * 9};
  image_t unmapped;
  ASSERT_EQ(image_init(&unmapped, &fmt, &fd_only), 0);
  LogCapture log;
  // The plane copy logs first, then the walk adds the index. No line for plane 1 follows, which
  // shows that the walk ended at plane 0.
  EXPECT_EQ(image_planes_copy_to_all(src.intf(), image_get_planes_intf(&unmapped)), 1);
  EXPECT_THAT(log.take(),
              ElementsAre("image_plane_copy_to: Received Null args\n",
                          "image_planes_copy_to_main: Failed to process src plane 0\n"));
  // A null interface is caught before the walk, and the line carries the name of the range
  // function.
  EXPECT_EQ(image_planes_copy_to_all(nullptr, src.intf()), 1);
  EXPECT_THAT(log.take(), ElementsAre("image_planes_copy_to: Received Null args\n"));
}

TEST(ImagePlanesCompare, NamesTheSourcePlaneWhereItStopped) {
  Image a{nv12(38, 6, 48, 6), 1};
  Image b{nv12(38, 6, 40, 6), 2};
  ASSERT_EQ(image_copy_to(&a.image, &b.image), 0);
  image_plane_mismatch_info_t info{7, 7, 7};
  ASSERT_EQ(image_planes_compare_all(a.intf(), b.intf(), &info), 0);
  EXPECT_EQ(info.plane_index, -1);

  // Changes destination chroma row 2, byte 5, at offset 2 * 40 + 5 = 85 because this image has a
  // stride of 40.
  b.plane(1)[2 * 40 + 5]++;
  EXPECT_EQ(image_planes_compare(a.intf(), at(0), b.intf(), at(0), planes(2), &info), 2);
  EXPECT_EQ(info.i, 2);
  EXPECT_EQ(info.j, 5);
  EXPECT_EQ(info.plane_index, 1);

  // Source plane 1 against destination plane 0: the geometry differs.
  EXPECT_EQ(image_planes_compare(a.intf(), at(1), b.intf(), at(0), planes(1), &info), 2);
  EXPECT_EQ(info.plane_index, 1);
  EXPECT_EQ(info.i, 0);
  // The byte changed above still differs and lies within the overlap, so the common form reports
  // it too.
  EXPECT_EQ(image_planes_compare_common(a.intf(), at(1), b.intf(), at(1), planes(1), &info), 2);
  EXPECT_EQ(info.plane_index, 1);
}

TEST(ImagePlanesCompare, CommonAllLeavesTheRecordWithoutACommonPlane) {
  Image a{nv12(38, 6, 48, 6)};
  image_fmt_desc_t none;
  ASSERT_EQ(image_fmt_null_get_desc(&none), 0);
  image_t empty;
  const buf_desc_t buf{.fd = -1, .ptr = nullptr, .size = 0};
  ASSERT_EQ(image_init(&empty, &none, &buf), 0);
  image_plane_mismatch_info_t info{7, 7, 7};
  // With no plane in common the images count as equal, and the record is not even reset: the 7
  // survives. A caller that reads it afterwards must initialize it first.
  EXPECT_EQ(image_planes_compare_common_all(a.intf(), image_get_planes_intf(&empty), &info), 0);
  EXPECT_EQ(info.plane_index, 7);
  uint64_t crc = 9;
  // The checksum, by contrast, is written even with no planes: 9 becomes 0.
  EXPECT_EQ(image_planes_get_crc_all(image_get_planes_intf(&empty), &crc), 0);
  EXPECT_EQ(crc, 0u);
}

TEST(ImagePlanesCrc, SumsThePlanesSums) {
  Image img{nv12(38, 6, 48, 8)};
  uint64_t sum = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    uint64_t plane_crc = 0;
    ASSERT_EQ(image_plane_get_crc(&img.desc(i), img.plane(i), &plane_crc), 0);
    sum += plane_crc;
  }
  uint64_t crc = 0;
  ASSERT_EQ(image_planes_get_crc_all(img.intf(), &crc), 0);
  EXPECT_EQ(crc, sum);
  LogCapture log;
  EXPECT_EQ(image_planes_get_crc(img.intf(), at(0), planes(1), nullptr), 1);
  // A refused call leaves the caller's earlier sum in place, as the last check confirms.
  EXPECT_EQ(image_planes_get_crc_all(nullptr, &crc), 1);
  EXPECT_THAT(log.take(), ElementsAre("image_planes_get_crc: Received Null args\n",
                                      "image_planes_get_crc: Received Null args\n"));
  EXPECT_EQ(crc, sum);
}

// Planes that share one descriptor, filled only at the start of a walk, as tensors do.
struct SharedPlanes {
  static void get_plane_desc(const void* ctx, uint32_t /*index*/, image_plane_desc_t* scratch,
                             const image_plane_desc_t** desc_ptr, int prev_index) {
    // The interface passes a const context, but the call has to be recorded. Casting const away is
    // valid because intf() is called on a non-const object.
    auto* self = const_cast<SharedPlanes*>(static_cast<const SharedPlanes*>(ctx));
    self->prev_indices.push_back(prev_index);
    // A negative previous index marks the first call of a walk. Later calls rely on the scratch
    // still holding what that call wrote.
    if (prev_index < 0) *scratch = self->desc;
    *desc_ptr = scratch;
  }
  static const uint8_t* get_const_plane_ptr(const void* ctx, uint32_t index) {
    const auto* self = static_cast<const SharedPlanes*>(ctx);
    return self->memory.data() + index * self->plane_bytes;
  }
  static uint8_t* get_plane_ptr(void* ctx, uint32_t index) {
    auto* self = static_cast<SharedPlanes*>(ctx);
    return self->memory.data() + index * self->plane_bytes;
  }
  static uint32_t get_num_planes(const void* /*ctx*/) { return 3; }

  // The returned interface stores this object's address, so the object must outlive it and stay
  // where it is.
  image_planes_intf_t intf() {
    return {this, get_plane_desc, get_const_plane_ptr, get_plane_ptr, get_num_planes};
  }

  // Five visible bytes in rows of 7, three rows: 21 bytes per plane, of which 15 are visible.
  image_plane_desc_t desc{5, 3, {1, 1}, 7, 3};
  uint32_t plane_bytes = 7 * 3;
  // Parentheses matter here: in braces, the two numbers would become a vector of two elements
  // instead of 63 zeros.
  std::vector<uint8_t> memory = std::vector<uint8_t>(3 * 7 * 3, 0);
  std::vector<int> prev_indices;
};

TEST(ImagePlanesWalk, KeepsOneScratchAndPassesThePreviousIndex) {
  SharedPlanes shared;
  image_planes_intf_t intf = shared.intf();
  // Planes 1 and 2 are visited. The first call sees -1 even though the walk starts at plane 1, and
  // the second sees 1.
  ASSERT_EQ(image_planes_fill(&intf, at(1), planes(2), 1), 0);
  EXPECT_THAT(shared.prev_indices, ElementsAre(-1, 1));
  uint64_t crc = 0;
  ASSERT_EQ(image_planes_get_crc_all(&intf, &crc), 0);
  // Plane 0 is still zero, so the sum is two planes of 15 visible bytes holding 1, which is 30.
  EXPECT_EQ(crc, 2u * 5 * 3);
  EXPECT_THAT(shared.prev_indices, ElementsAre(-1, 1, -1, 0, 1));
  EXPECT_EQ(shared.memory[0], 0);
  // Byte 21 is the first of plane 1, and byte 26 the first padding byte of its first row.
  EXPECT_EQ(shared.memory[21], 1);
  EXPECT_EQ(shared.memory[21 + 5], 0);
}

}  // namespace
}  // namespace mcnr::test
