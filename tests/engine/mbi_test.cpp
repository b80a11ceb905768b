/*
 * Checks how a format code and a frame size become a grid of vectors with a byte size, and how
 * motion info is bound to a buffer and copied. The format tests need no buffer: they pass in a
 * descriptor of marker values and compare what comes back. The buffer tests build on NumberedMbi,
 * whose bytes count upward, so a copied byte shows where it came from. They tell two bindings
 * apart: mbi_init keeps a buffer descriptor of its own, while mbi_base_init points at the
 * caller's.
 */
#include <gtest/gtest.h>
#include <mcnr/engine/mbi.h>
#include <mcnr/engine/mbi_fmt_def.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace mcnr::test {
namespace {

// No expected grid contains a 7, so a field that a successful call forgot to fill shows up, and a
// refused call can be shown to have written nothing.
constexpr mbi_fmt_desc_t kUntouched{.fmt = -7, .mv_width = 7, .mv_height = 7, .mbi_size = 7};

// What a format should give for a frame: the first two count vectors, the last counts bytes.
struct Grid {
  uint32_t mv_width, mv_height, mbi_size;
};

// The ASSERT leaves only this helper, so after a failed call the test still goes on to the next
// format.
void expect_desc(int32_t fmt, uint32_t width, uint32_t height, Grid grid) {
  SCOPED_TRACE(testing::Message() << "format " << fmt << ", " << width << "x" << height);
  mbi_fmt_desc_t desc = kUntouched;
  ASSERT_EQ(mbi_fmt_get_desc_from_frame_params(fmt, width, height, &desc), 0);
  EXPECT_EQ(desc.fmt, fmt);
  EXPECT_EQ(desc.mv_width, grid.mv_width);
  EXPECT_EQ(desc.mv_height, grid.mv_height);
  EXPECT_EQ(desc.mbi_size, grid.mbi_size);
}

// The optical flow sizes can be worked out by hand. 1920x1080 gives 240 columns and 135 rows,
// rounded up to 136, a multiple of 4. At 4 bytes a vector that is 240 * 136 * 4 = 130560 bytes,
// and the statistics take 8 bytes each, 261120.
TEST(MbiFmt, SizesOfEveryFormat) {
  const struct {
    uint32_t width, height;
    Grid kad_16x16, kad_8x8, ofe, ofe_mv, ofe_stats;
  } frames[] = {
      {1920,
       1080,
       {120, 68, 43264},
       {240, 136, 171520},
       {240, 136, 391680},
       {240, 136, 130560},
       {240, 136, 261120}},
      {1920,
       1920,
       {120, 120, 76032},
       {240, 240, 302848},
       {240, 240, 691200},
       {240, 240, 230400},
       {240, 240, 460800}},
      {1280,
       720,
       {80, 48, 20480},
       {160, 92, 77568},
       {160, 92, 176640},
       {160, 92, 58880},
       {160, 92, 117760}},
      {256, 128, {16, 8, 1024}, {32, 16, 3072}, {32, 16, 6144}, {32, 16, 2048}, {32, 16, 4096}},
      // Widths round up to whole units: 1024 pixels for each format.
      {1000, 8, {64, 4, 1792}, {128, 4, 3072}, {128, 4, 6144}, {128, 4, 2048}, {128, 4, 4096}},
      // One 16x16 unit: 96 bytes and 16 bytes, each in a part of 256.
      {1, 1, {4, 4, 512}, {4, 4, 512}, {4, 4, 512}, {4, 4, 256}, {4, 4, 256}},
      {0, 1080, {0, 68, 256}, {0, 136, 256}, {0, 136, 0}, {0, 136, 0}, {0, 136, 0}},
  };
  for (const auto& f : frames) {
    expect_desc(MBI_FMT_KAD_16x16, f.width, f.height, f.kad_16x16);
    expect_desc(MBI_FMT_KAD_8x8, f.width, f.height, f.kad_8x8);
    expect_desc(MBI_FMT_OFE_DUNE_8x8, f.width, f.height, f.ofe);
    expect_desc(MBI_FMT_OFE_DUNE_8x8_MV, f.width, f.height, f.ofe_mv);
    expect_desc(MBI_FMT_OFE_DUNE_8x8_STATS, f.width, f.height, f.ofe_stats);
    // The parts are rounded up to 256 bytes before they are added, not after: a 1x1 frame has 64
    // and 128 bytes of content, which gives 256 + 256 = 512.
    EXPECT_EQ(f.ofe.mbi_size, f.ofe_mv.mbi_size + f.ofe_stats.mbi_size);
  }
  expect_desc(MBI_FMT_NULL, 1920, 1080, {0, 0, 0});
}

// The statistics case lands exactly on the limit: 2^18 x 2^17 pixels are 2^15 x 2^14 vectors, and
// 2^29 of them at 8 bytes make 2^32, which is 0 in 32 bits.
TEST(MbiFmt, RefusesWhatItCannotDescribe) {
  const struct {
    const char* name;
    int32_t fmt;
    uint32_t width, height;
  } cases[] = {
      {"code past the last", MBI_MAX_FMT, 256, 128},
      {"negative code", -1, 256, 128},
      // Sizes of 4 GiB and more would wrap to small ones.
      {"optical flow of 4 GiB", MBI_FMT_OFE_DUNE_8x8_MV, UINT32_MAX, UINT32_MAX},
      {"statistics of 4 GiB", MBI_FMT_OFE_DUNE_8x8_STATS, 1u << 18, 1u << 17},
      {"estimator of 4 GiB", MBI_FMT_KAD_8x8, UINT32_MAX, UINT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mbi_fmt_desc_t desc = kUntouched;
    EXPECT_EQ(mbi_fmt_get_desc_from_frame_params(c.fmt, c.width, c.height, &desc), 1);
    EXPECT_EQ(std::memcmp(&desc, &kUntouched, sizeof desc), 0);
  }
  // The null check covers MBI_FMT_NULL too, although that format has only zeros to report.
  for (int32_t fmt = MBI_FMT_NULL; fmt < MBI_MAX_FMT; ++fmt) {
    EXPECT_EQ(mbi_fmt_get_desc_from_frame_params(fmt, 256, 128, nullptr), 1) << fmt;
  }
}

// Motion info over a heap buffer of `size` bytes numbered 0, 1, 2, ...
struct NumberedMbi {
  // The size the format claims and the size the buffer has are separate, so a test can let one
  // exceed the other. buf holds the address of the vector's storage, so bytes must not be resized
  // afterwards.
  NumberedMbi(uint32_t mbi_size, uint32_t size) : bytes(size) {
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    buf_desc_init(&buf, -1, bytes.data(), size, 0, 0);
    desc = {.fmt = MBI_FMT_OFE_DUNE_8x8_MV, .mv_width = 4, .mv_height = 4, .mbi_size = mbi_size};
  }

  std::vector<uint8_t> bytes;
  buf_desc_t buf;
  mbi_fmt_desc_t desc;
};

TEST(Mbi, InitKeepsItsOwnUnmappedCopy) {
  NumberedMbi numbered{100, 100};
  // Set so that the copy's cleared flag can be told from a plain copy of the caller's descriptor.
  numbered.buf.mapped = 1;
  mbi_t mbi;
  ASSERT_EQ(mbi_init(&mbi, &numbered.desc, &numbered.buf), 0);
  EXPECT_EQ(mbi.base.buf_desc, &mbi.buf_desc);
  EXPECT_EQ(mbi.buf_desc.mapped, 0);
  EXPECT_EQ(mbi_get_ptr(&mbi), numbered.bytes.data());
  EXPECT_EQ(mbi.base.fmt_desc.mbi_size, 100u);
  mbi_destroy(&mbi);

  // One byte less than the 100 the format claims is enough for a refusal.
  numbered.buf.size = 99;
  EXPECT_EQ(mbi_init(&mbi, &numbered.desc, &numbered.buf), 1);
  EXPECT_EQ(mbi_init(nullptr, &numbered.desc, &numbered.buf), 1);
  EXPECT_EQ(mbi_init(&mbi, nullptr, &numbered.buf), 1);
  EXPECT_EQ(mbi_init(&mbi, &numbered.desc, nullptr), 1);
}

// Since the base stores the pointer it is given, the caller's descriptor must outlive it, and
// later changes to that descriptor are seen through the base.
TEST(Mbi, BaseInitKeepsTheCallersDescriptor) {
  NumberedMbi numbered{100, 100};
  mbi_base_t base;
  ASSERT_EQ(mbi_base_init(&base, &numbered.desc, &numbered.buf), 0);
  EXPECT_EQ(base.buf_desc, &numbered.buf);
  mbi_base_destroy(&base);

  numbered.buf.size = 99;
  EXPECT_EQ(mbi_base_init(&base, &numbered.desc, &numbered.buf), 1);
  EXPECT_EQ(mbi_base_init(nullptr, &numbered.desc, &numbered.buf), 1);
}

TEST(Mbi, CopyTakesTheSmallerSize) {
  for (const auto& [src_size, dst_size] : {std::pair{100u, 60u}, std::pair{60u, 100u}}) {
    SCOPED_TRACE(testing::Message() << src_size << " to " << dst_size);
    NumberedMbi src{src_size, 100};
    NumberedMbi dst{dst_size, 100};
    // Bytes 60 to 99 must keep this value in both directions, whichever side has the smaller size.
    // Both buffers hold 100 bytes, so a copy of the larger size would show here as changed bytes.
    std::fill(dst.bytes.begin(), dst.bytes.end(), 0xee);
    mbi_t src_mbi;
    mbi_t dst_mbi;
    ASSERT_EQ(mbi_init(&src_mbi, &src.desc, &src.buf), 0);
    ASSERT_EQ(mbi_init(&dst_mbi, &dst.desc, &dst.buf), 0);

    ASSERT_EQ(mbi_base_copy_to(&src_mbi.base, &dst_mbi.base), 0);
    std::vector<uint8_t> expected(100, 0xee);
    std::iota(expected.begin(), expected.begin() + 60, uint8_t{0});
    EXPECT_EQ(dst.bytes, expected);
  }
}

TEST(Mbi, CopyRefusesWhatItCannotCopy) {
  NumberedMbi src{100, 100};
  NumberedMbi dst{60, 60};
  mbi_base_t src_base;
  mbi_base_t dst_base;
  ASSERT_EQ(mbi_base_init(&src_base, &src.desc, &src.buf), 0);
  ASSERT_EQ(mbi_base_init(&dst_base, &dst.desc, &dst.buf), 0);
  // Copying motion info onto itself counts as a success.
  EXPECT_EQ(mbi_base_copy_to(&src_base, &src_base), 0);
  EXPECT_EQ(mbi_base_copy_to(nullptr, &dst_base), 1);
  EXPECT_EQ(mbi_base_copy_to(&src_base, nullptr), 1);

  // A buffer known only by its file descriptor is not mapped yet.
  dst.buf.ptr = nullptr;
  EXPECT_EQ(mbi_base_copy_to(&src_base, &dst_base), 1);
  // With a size of 0 there is nothing to copy, so the missing address no longer matters.
  dst_base.fmt_desc.mbi_size = 0;
  EXPECT_EQ(mbi_base_copy_to(&src_base, &dst_base), 0);
}

}  // namespace
}  // namespace mcnr::test
