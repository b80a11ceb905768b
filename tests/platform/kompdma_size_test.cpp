/*
 * Checks the alignment and the frame sizes that the DMA wrapper reports for KOMP and linear NV12
 * frames, and the formats and dimensions it must refuse. The expected KOMP sizes come from a
 * separate 64-bit calculation, so a result that wrapped at 32 bits would not match. No engine runs
 * and no frame memory is needed.
 */
#include <gtest/gtest.h>
#include <mcnr/platform/kompdma.h>

#include <cstdint>

namespace {

constexpr int kKomp = 1;
constexpr int kLinear = 0;

// Dimensions are narrowed to 16 bits, so callers must stay at or below 65535. The address stays 0,
// since just the size is asked for.
uint32_t framesize(t_eDmaFmt format, uint32_t w, uint32_t h, uint32_t stride, int komp) {
  const t_StDmaWrapper_FrameProp frame{.aAddr = 0,
                                       .u16H = static_cast<uint16_t>(h),
                                       .u16W = static_cast<uint16_t>(w),
                                       .u16Stride = static_cast<uint16_t>(stride)};
  return nDmaWrapper_GetFramesize(format, &frame, komp);
}

// A 64-byte header, then per 32-byte-wide, 8-luma-row tile a 4-byte size and the raw tile.
uint64_t komp_plane(uint32_t w, uint32_t h, uint32_t tile_bytes) {
  // Partial tiles count as whole ones: 33x9 gives 2 x 2 = 4 tiles, so its luma plane takes 64 + 4
  // * 260 = 1104 bytes. The cast keeps the products in 64 bits.
  const uint64_t tiles = uint64_t{(w + 31) / 32} * ((h + 7) / 8);
  return 64 + tiles * (4 + tile_bytes);
}

TEST(KompDmaAlignment, IsTheTileInKompAndAPairInLinearMemory) {
  for (const t_eDmaFmt format : {eDmaFmt_NV12, eDmaFmt_NV12_Y, eDmaFmt_NV12_UV}) {
    t_StDmaWrapper_RoiAlignInfo align{};
    ASSERT_EQ(nDmaWrapper_GetFmtAlignment(format, kKomp, &align), 0);
    EXPECT_EQ(align.u16W, 32);
    EXPECT_EQ(align.u16H, 8);
    ASSERT_EQ(nDmaWrapper_GetFmtAlignment(format, kLinear, &align), 0);
    EXPECT_EQ(align.u16W, 2);
    EXPECT_EQ(align.u16H, 2);
  }
}

TEST(KompDmaAlignment, RefusesWhatNeitherLayoutHolds) {
  // The 7s are markers: a refused call must leave the caller's struct as it was.
  t_StDmaWrapper_RoiAlignInfo align{.u16W = 7, .u16H = 7};
  for (const t_eDmaFmt format : {eDmaFmt_RawData, eDmaFmt_P010, eDmaFmt_Invalid, eDmaFmt_MAX}) {
    EXPECT_EQ(nDmaWrapper_GetFmtAlignment(format, kKomp, &align), -1);
    EXPECT_EQ(align.u16W, 7);
  }
  EXPECT_EQ(nDmaWrapper_GetFmtAlignment(eDmaFmt_NV12_Y, kKomp, nullptr), -1);
}

TEST(KompDmaFramesize, KompPlanesHoldEveryTileRawWhateverTheStride) {
  const struct {
    uint32_t w, h;
  } sizes[] = {{1, 1}, {33, 9}, {256, 128}, {1918, 1078}, {1920, 1080}, {1920, 1920}};
  for (const auto [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const uint64_t luma = komp_plane(w, h, 32 * 8);
    // Chroma has half the rows, so a tile over 8 luma rows holds 4 chroma rows of 32 bytes.
    const uint64_t chroma = komp_plane(w, h, 32 * 4);
    for (const uint32_t stride : {0u, w, 4096u}) {
      EXPECT_EQ(framesize(eDmaFmt_NV12_Y, w, h, stride, kKomp), luma);
      EXPECT_EQ(framesize(eDmaFmt_NV12_UV, w, h, stride, kKomp), chroma);
      EXPECT_EQ(framesize(eDmaFmt_NV12, w, h, stride, kKomp), luma + chroma);
    }
  }
  // 60 x 240 = 14400 tiles at 260 + 132 bytes, plus two 64-byte headers.
  EXPECT_EQ(framesize(eDmaFmt_NV12, 1920, 1920, 1920, kKomp), 5'644'928u);
}

TEST(KompDmaFramesize, LinearPlanesAreStrideTimesRows) {
  EXPECT_EQ(framesize(eDmaFmt_NV12_Y, 1920, 1080, 2048, kLinear), 2048u * 1080);
  EXPECT_EQ(framesize(eDmaFmt_NV12_UV, 1920, 1080, 2048, kLinear), 2048u * 540);
  EXPECT_EQ(framesize(eDmaFmt_NV12, 1920, 1080, 2048, kLinear), 2048u * 1620);
  // An odd height still has a chroma row for its last luma row.
  EXPECT_EQ(framesize(eDmaFmt_NV12_UV, 64, 3, 64, kLinear), 64u * 2);
}

TEST(KompDmaFramesize, RefusesWhatItCannotSize) {
  EXPECT_EQ(framesize(eDmaFmt_P010_Y, 64, 64, 64, kKomp), 0u);
  EXPECT_EQ(framesize(eDmaFmt_RawData, 64, 64, 64, kLinear), 0u);
  for (const int komp : {kKomp, kLinear}) {
    EXPECT_EQ(framesize(eDmaFmt_NV12_Y, 0, 64, 64, komp), 0u);
    EXPECT_EQ(framesize(eDmaFmt_NV12, 64, 0, 64, komp), 0u);
  }
  // A linear stride may not be shorter than the row: 63 bytes cannot hold 64 pixels.
  EXPECT_EQ(framesize(eDmaFmt_NV12_Y, 64, 64, 63, kLinear), 0u);
  // The chroma rows of an odd width end on a whole pair.
  EXPECT_EQ(framesize(eDmaFmt_NV12_UV, 63, 64, 63, kLinear), 0u);
  EXPECT_EQ(nDmaWrapper_GetFramesize(eDmaFmt_NV12_Y, nullptr, kKomp), 0u);
  // The largest 16-bit frame takes more than 32 bits in the KOMP layout; linear, it fits.
  EXPECT_GT(komp_plane(65535, 65535, 32 * 8), UINT32_MAX);
  // 2048 x 8192 tiles of 260 bytes come to 4,362,076,224 bytes with the header; the answer must be
  // 0, not the wrapped remainder.
  EXPECT_EQ(framesize(eDmaFmt_NV12_Y, 65535, 65535, 65535, kKomp), 0u);
  EXPECT_EQ(framesize(eDmaFmt_NV12_Y, 65535, 65535, 65535, kLinear), 65535u * 65535);
}

}  // namespace
