#include <gtest/gtest.h>
#include <mcnr/platform/kompdma.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "kompdma/resources.h"
#include "kompdma_walk.h"
#include "support/faults.h"
#include "support/guarded_buffer.h"
#include "support/heap_watch.h"

namespace {

using mcnr::test::DmaFrame;
using mcnr::test::DmaStream;
using mcnr::test::DmaWalk;
using mcnr::test::Fault;
using mcnr::test::fill_random;
using mcnr::test::GuardedBuffer;
using mcnr::test::HeapWatch;

constexpr uint16_t kBlockHeight = 8;

uint32_t komp_bytes(t_eDmaFmt format, uint16_t w, uint16_t h) {
  const t_StDmaWrapper_FrameProp frame{.aAddr = 0, .u16H = h, .u16W = w, .u16Stride = w};
  return nDmaWrapper_GetFramesize(format, &frame, 1);
}

uint32_t linear_bytes(t_eDmaFmt format, uint16_t w, uint16_t h, uint16_t stride) {
  const t_StDmaWrapper_FrameProp frame{.aAddr = 0, .u16H = h, .u16W = w, .u16Stride = stride};
  return nDmaWrapper_GetFramesize(format, &frame, 0);
}

// A picture that compresses: smooth with a little noise.
void fill_smooth(std::span<uint8_t> bytes, uint16_t stride, uint32_t seed) {
  std::mt19937 random{seed};
  for (size_t i = 0; i < bytes.size(); ++i) {
    const size_t x = i % stride;
    const size_t y = i / stride;
    bytes[i] = static_cast<uint8_t>(x / 3 + y / 2 + random() % 4);
  }
}

// The bytes of the frame's rows that hold pixels, row padding left out.
std::vector<uint8_t> pixels(const uint8_t* frame, t_eDmaFmt format, uint16_t w, uint16_t h,
                            uint16_t stride) {
  const bool luma = format != eDmaFmt_NV12_UV;
  const bool chroma = format == eDmaFmt_NV12 || format == eDmaFmt_NV12_UV;
  const uint32_t rows = (luma ? h : 0) + (chroma ? (h + 1) / 2 : 0);
  std::vector<uint8_t> bytes;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t width = luma && r < h ? w : (w + 1) / 2 * 2;
    bytes.insert(bytes.end(), frame + r * stride, frame + r * stride + width);
  }
  return bytes;
}

struct RoundTrip {
  t_eDmaFmt format;
  uint16_t width, height, stride;
  uint16_t block_width;       // 0: whole width.
  uint16_t read_block_width;  // 0: as written. Reads may start within a tile.
  uint16_t block_height = kBlockHeight;
};

class KompDmaRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Encode then decode returns every pixel, through frames held between guard pages.
TEST_P(KompDmaRoundTrip, ReturnsEveryPixel) {
  const RoundTrip& p = GetParam();
  for (const bool noise : {false, true}) {
    for (const int portions : {0, 2}) {
      SCOPED_TRACE(testing::Message() << (noise ? "noise" : "smooth") << ", portions " << portions);
      GuardedBuffer source{linear_bytes(p.format, p.width, p.height, p.stride), 3};
      if (!noise) fill_smooth(source.bytes(), p.stride, 3);
      GuardedBuffer komp{komp_bytes(p.format, p.width, p.height), 4};
      GuardedBuffer back{source.size(), 5};

      const uint16_t block_width = p.block_width ? p.block_width : p.width;
      const uint16_t read_block_width = p.read_block_width ? p.read_block_width : block_width;
      DmaStream stream{p.format, block_width, p.block_height};
      DmaStream reader{p.format, read_block_width, p.block_height};
      ASSERT_TRUE(stream.ok() && reader.ok());
      DmaWalk walk{p.format, p.width, p.height, p.block_width, p.block_height, 0};
      DmaWalk read_walk = walk;
      if (p.read_block_width) read_walk.block_width = p.read_block_width;
      const DmaFrame linear_in{source.data(), false, p.stride};
      const DmaFrame komp_frame{komp.data(), true, 0};
      const DmaFrame linear_out{back.data(), false, p.stride};
      if (portions == 0) {
        ASSERT_EQ(stream.move(walk, linear_in, komp_frame), 0);
        ASSERT_EQ(reader.move(read_walk, komp_frame, linear_out), 0);
      } else {
        for (const int portion : {1, 2}) {
          walk.portion = portion;
          ASSERT_EQ(stream.move(walk, linear_in, komp_frame), 0);
        }
        for (const int portion : {2, 1}) {
          read_walk.portion = portion;
          ASSERT_EQ(reader.move(read_walk, komp_frame, linear_out), 0);
        }
      }
      EXPECT_EQ(pixels(back.data(), p.format, p.width, p.height, p.stride),
                pixels(source.data(), p.format, p.width, p.height, p.stride));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, KompDmaRoundTrip,
                         testing::Values(RoundTrip{eDmaFmt_NV12, 32, 16, 256, 0, 0},
                                         RoundTrip{eDmaFmt_NV12, 64, 40, 256, 32, 0},
                                         RoundTrip{eDmaFmt_NV12, 1920, 1080, 2048, 0, 0},
                                         RoundTrip{eDmaFmt_NV12, 1920, 1080, 2048, 960, 0},
                                         RoundTrip{eDmaFmt_NV12, 1920, 1080, 2048, 480, 0},
                                         RoundTrip{eDmaFmt_NV12, 1920, 1920, 2048, 0, 0},
                                         RoundTrip{eDmaFmt_NV12, 1902, 1078, 1902, 0, 0},
                                         RoundTrip{eDmaFmt_NV12, 1902, 1078, 1920, 960, 0},
                                         RoundTrip{eDmaFmt_NV12, 250, 93, 256, 64, 0},
                                         RoundTrip{eDmaFmt_NV12, 250, 94, 256, 0, 42},
                                         RoundTrip{eDmaFmt_NV12, 250, 94, 256, 64, 0, 16},
                                         RoundTrip{eDmaFmt_NV12_Y, 250, 93, 250, 64, 0},
                                         RoundTrip{eDmaFmt_NV12_UV, 250, 94, 256, 64, 0}));

TEST(KompDmaSizes, KompFramesFitWhatIsReported) {
  // 1920 x 1920 is the largest frame the system moves.
  EXPECT_LE(komp_bytes(eDmaFmt_NV12, 1920, 1920), 6'291'456u);
  // The layout of a width is that of the width rounded up to 8 and to 32, and of a height rounded
  // up to 8.
  EXPECT_EQ(komp_bytes(eDmaFmt_NV12, 1900, 1075), komp_bytes(eDmaFmt_NV12, 1904, 1080));
  EXPECT_EQ(komp_bytes(eDmaFmt_NV12, 1900, 1075), komp_bytes(eDmaFmt_NV12, 1920, 1080));
}

TEST(KompDmaSizes, L2BuffersHoldABlockWithItsChroma) {
  const t_StDmaWrapper_RoiAlignInfo block{1920, 8};
  EXPECT_EQ(nDmaWrapper_GetRecommendedIntermBufStride(eDmaFmt_NV12, block, 1), 2048u);
  EXPECT_EQ(nDmaWrapper_GetRecommendedIntermBufSize(eDmaFmt_NV12, 0, block, 1, 2048), 2048u * 12);
  EXPECT_EQ(nDmaWrapper_GetRecommendedIntermBufSize(eDmaFmt_NV12_Y, 0, block, 1, 2048), 2048u * 8);
  EXPECT_EQ(nDmaWrapper_GetRecommendedIntermBufSize(eDmaFmt_NV12, 0, block, 1, 1024), 0u);
  EXPECT_EQ(nDmaWrapper_GetRecommendedIntermBufSize(eDmaFmt_NV12, 1, block, 1, 2048), 2048u * 24);
  // A row of 256 bytes needs no more; an odd last luma row still has its chroma row.
  const t_StDmaWrapper_RoiAlignInfo short_block{256, 3};
  EXPECT_EQ(nDmaWrapper_GetRecommendedIntermBufStride(eDmaFmt_NV12, short_block, 0), 256u);
  EXPECT_EQ(nDmaWrapper_GetRecommendedIntermBufSize(eDmaFmt_NV12, 0, short_block, 0, 256),
            256u * 6);
  t_StDmaWrapper_RoiAlignInfo min{};
  ASSERT_EQ(nDmaWrapper_GetMinRoiSize(eDmaFmt_TP10, 1, &min), 0);
  EXPECT_EQ(min.u16W, 32);
  EXPECT_EQ(min.u16H, 8);
  EXPECT_EQ(nDmaWrapper_GetMinRoiSize(eDmaFmt_Invalid, 0, &min), -1);
  const t_eDmaFmt formats[] = {eDmaFmt_NV12, eDmaFmt_NV12_Y};
  EXPECT_EQ(nDmaWrapper_GetDescbuffsize(formats, 2), 2u * DMA_WRAPPER_HW_DESC_BYTES);
  const std::vector<t_eDmaFmt> most(DMA_WRAPPER_MAX_WORK_DESC + 1, eDmaFmt_NV12);
  EXPECT_EQ(nDmaWrapper_GetDescbuffsize(most.data(), 8), 8u * DMA_WRAPPER_HW_DESC_BYTES);
  EXPECT_EQ(nDmaWrapper_GetDescbuffsize(most.data(), 9), 0u);
  EXPECT_EQ(eDmaWrapper_GetFmtType(eDmaFmt_TP10_UV), eDmaFmtType_10Bit);
  EXPECT_EQ(eDmaWrapper_GetFmtType(eDmaFmt_RawData), eDmaFmtType_RawData);
  EXPECT_EQ(eDmaWrapper_GetFmtType(eDmaFmt_MAX), eDmaFmtType_Invalid);
}

TEST(KompDmaResources, EnginesAndL2AreCountedOut) {
  std::vector<t_DmaWrapper_DmaEngineHandle> engines;
  while (auto engine = hDmaWrapper_AllocDmaSpecifyWaitType(eDmaWaitType_Polling)) {
    engines.push_back(engine);
  }
  EXPECT_EQ(engines.size(), size_t{kompdma::kNumEngines});
  EXPECT_EQ(nDmaWrapper_FreeDma(engines.back()), 0);
  EXPECT_EQ(nDmaWrapper_FreeDma(engines.back()), -1);
  engines.pop_back();
  for (auto engine : engines) EXPECT_EQ(nDmaWrapper_FreeDma(engine), 0);
  EXPECT_EQ(kompdma::engines_taken(), 0);
  EXPECT_EQ(hDmaWrapper_AllocDmaSpecifyWaitType(eDmaWaitType_Invalid), nullptr);
  for (const t_EDma_WaitType type : {eDmaWaitType_LowPowerPolling, eDmaWaitType_Signal}) {
    auto engine = hDmaWrapper_AllocDmaSpecifyWaitType(type);
    EXPECT_NE(engine, nullptr) << type;
    EXPECT_EQ(nDmaWrapper_FreeDma(engine), 0);
  }

  // Sixteen 1920-wide streams fit, with their descriptors, each area a block of the heap.
  const HeapWatch heap;
  const uint32_t session = 2 * 2048 * 12 + 4 * DMA_WRAPPER_HW_DESC_BYTES;
  std::vector<void*> areas(16);
  for (void*& area : areas) area = nDmaWrapper_LockCache(0, session);
  for (void* area : areas) EXPECT_NE(area, nullptr);
  EXPECT_EQ(heap.live_blocks(), areas.size());
  EXPECT_EQ(nDmaWrapper_LockCache(0, kompdma::kL2Bytes), nullptr);
  EXPECT_EQ(nDmaWrapper_LockCache(0, 0), nullptr);
  EXPECT_EQ(nDmaWrapper_LockCache(0, UINT32_MAX), nullptr);
  EXPECT_EQ(nDmaWrapper_LockCache(1, 64), nullptr);
  EXPECT_EQ(nDmaWrapper_UnlockCache(areas[0], session - 1), -1);
  for (void* area : areas) EXPECT_EQ(nDmaWrapper_UnlockCache(area, session), 0);
  // An area takes whole granules and gives them all back; all of L2 can be one area.
  for (const uint32_t bytes : {100u, kompdma::kL2Bytes}) {
    void* area = nDmaWrapper_LockCache(0, bytes);
    ASSERT_NE(area, nullptr) << bytes;
    EXPECT_EQ(nDmaWrapper_UnlockCache(area, bytes), 0);
  }
  EXPECT_EQ(kompdma::l2_bytes_locked(), 0u);
  EXPECT_EQ(heap.live_blocks(), 0u);

  // An area whose memory cannot be had is refused, and counts for nothing.
  {
    const Fault fault{"aligned_alloc"};
    EXPECT_EQ(nDmaWrapper_LockCache(0, session), nullptr);
    EXPECT_EQ(fault.struck(), "aligned_alloc");
  }
  EXPECT_EQ(kompdma::l2_bytes_locked(), 0u);
}

// The last frame's counters: encoding counts the tiles it writes by stored size; the write engine
// of a decode moves no KOMP tiles.
TEST(KompDmaStatus, CountsTheTilesOfTheLastFrame) {
  constexpr uint16_t kW = 64, kH = 16, kStride = 256;
  std::vector<uint8_t> flat(linear_bytes(eDmaFmt_NV12, kW, kH, kStride), 9);
  std::vector<uint8_t> komp(komp_bytes(eDmaFmt_NV12, kW, kH));
  std::vector<uint8_t> noise(flat.size());
  fill_random(noise, 2);
  DmaStream stream{eDmaFmt_NV12, kW, kBlockHeight};
  const DmaWalk walk{eDmaFmt_NV12, kW, kH, 0, kBlockHeight, 0};
  uint32_t counters[DMA_WRAPPER_NUM_STATUS];

  ASSERT_EQ(stream.move(walk, {flat.data(), false, kStride}, {komp.data(), true, 0}), 0);
  ASSERT_EQ(nDmaWrapper_DmaStatus_Get(stream.write_engine(), counters), 0);
  // Order: valid, 64, 128, 192, 256, 32, 96, 160 bytes. Four luma and four chroma tiles.
  EXPECT_EQ(std::vector(counters, counters + 8), (std::vector<uint32_t>{1, 0, 0, 0, 0, 8, 0, 0}));

  ASSERT_EQ(stream.move(walk, {noise.data(), false, kStride}, {komp.data(), true, 0}), 0);
  ASSERT_EQ(nDmaWrapper_DmaStatus_Get(stream.write_engine(), counters), 0);
  EXPECT_EQ(std::vector(counters, counters + 8), (std::vector<uint32_t>{1, 0, 4, 0, 4, 0, 0, 0}));

  ASSERT_EQ(stream.move(walk, {komp.data(), true, 0}, {flat.data(), false, kStride}), 0);
  ASSERT_EQ(nDmaWrapper_DmaStatus_Get(stream.write_engine(), counters), 0);
  EXPECT_EQ(counters[0], 0u);
  ASSERT_EQ(nDmaWrapper_DmaStatus_Get(stream.read_engine(), counters), 0);
  EXPECT_EQ(counters[2] + counters[4], 8u);

  // Tiles across the right and bottom edges repeat the last pixel (pair, in chroma) and row, not
  // what L2 held: a flat picture takes 2 bytes a tile at any size.
  constexpr uint16_t kEdgeW = 40, kEdgeH = 12;
  std::vector<uint8_t> edge(linear_bytes(eDmaFmt_NV12, kEdgeW, kEdgeH, kStride), 9);
  for (size_t i = kStride * kEdgeH + 1; i < edge.size(); i += 2) edge[i] = 200;
  ASSERT_EQ(stream.move({eDmaFmt_NV12, kEdgeW, kEdgeH, 0, kBlockHeight, 0},
                        {edge.data(), false, kStride}, {komp.data(), true, 0}),
            0);
  ASSERT_EQ(nDmaWrapper_DmaStatus_Get(stream.write_engine(), counters), 0);
  EXPECT_EQ(std::vector(counters, counters + 8), (std::vector<uint32_t>{1, 0, 0, 0, 0, 8, 0, 0}));

  // Luma rows 20 apart need 6 bits, 194 bytes a tile, which only the 256 counter holds.
  std::vector<uint8_t> stripes(flat.size(), 9);
  for (uint32_t y = 1; y < kH; y += 2) std::fill_n(&stripes[y * kStride], kW, 29);
  ASSERT_EQ(stream.move(walk, {stripes.data(), false, kStride}, {komp.data(), true, 0}), 0);
  ASSERT_EQ(nDmaWrapper_DmaStatus_Get(stream.write_engine(), counters), 0);
  EXPECT_EQ(std::vector(counters, counters + 8), (std::vector<uint32_t>{1, 0, 0, 0, 4, 4, 0, 0}));
}

// Whatever bytes are given as a KOMP frame, its decode succeeds or fails, and reads and writes
// nothing outside the two frames.
TEST(KompDmaDecode, AnyBytesDecodeOrFailInsideTheirBuffers) {
  constexpr uint16_t kW = 96, kH = 40, kStride = 96;
  GuardedBuffer source{linear_bytes(eDmaFmt_NV12, kW, kH, kStride), 1};
  fill_smooth(source.bytes(), kStride, 1);
  GuardedBuffer komp{komp_bytes(eDmaFmt_NV12, kW, kH), 2};
  GuardedBuffer out{source.size(), 3};
  DmaStream stream{eDmaFmt_NV12, kW, kBlockHeight};
  const DmaWalk walk{eDmaFmt_NV12, kW, kH, 0, kBlockHeight, 0};
  const DmaFrame komp_frame{komp.data(), true, 0};
  const DmaFrame linear_out{out.data(), false, kStride};

  // Without headers, a frame is refused before anything moves.
  EXPECT_EQ(stream.move(walk, komp_frame, linear_out), -1);

  ASSERT_EQ(stream.move(walk, {source.data(), false, kStride}, komp_frame), 0);
  // Nor with the headers of another geometry, read here as its luma alone, the plane that
  // comes first; also 256 tiles taller, whose count differs in its high byte only.
  {
    DmaStream luma{eDmaFmt_NV12_Y, kW, kBlockHeight};
    for (const auto& [w, h] : {std::pair{kW - 32, kH}, {kW, kH - 8}, {kW, kH + 256 * 8}}) {
      const DmaWalk other{
          eDmaFmt_NV12_Y, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, kBlockHeight, 0};
      EXPECT_EQ(luma.move(other, komp_frame, linear_out), -1) << w << "x" << h;
    }
  }
  const std::vector<uint8_t> good(komp.bytes().begin(), komp.bytes().end());
  std::mt19937 random{5};
  int failed = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::memcpy(komp.data(), good.data(), good.size());
    const int changes = 1 + trial % 16;
    for (int i = 0; i < changes; ++i) {
      // Past the headers, mostly among the stored sizes.
      const uint32_t at = 64 + random() % (trial % 2 ? 64 * 2 : good.size() - 64);
      komp.data()[at] = static_cast<uint8_t>(random());
    }
    failed += stream.move(walk, komp_frame, linear_out) != 0;
  }
  EXPECT_GT(failed, 0);
  EXPECT_EQ(kompdma::engines_taken(), 2);
}

// A failed block fails its wait and its frame, and leaves the engines ready for the next frame.
TEST(KompDmaFailures, AFailedBlockFailsTheFrameOnly) {
  constexpr uint16_t kW = 64, kH = 16, kStride = 64;
  std::vector<uint8_t> frame(linear_bytes(eDmaFmt_NV12, kW, kH, kStride), 1);
  std::vector<uint8_t> komp(komp_bytes(eDmaFmt_NV12, kW, kH));
  DmaStream stream{eDmaFmt_NV12, kW, kBlockHeight};
  const DmaWalk walk{eDmaFmt_NV12, kW, kH, 0, kBlockHeight, 0};
  ASSERT_EQ(stream.move(walk, {frame.data(), false, kStride}, {komp.data(), true, 0}), 0);

  // A stored size that the codec never gives, in the first luma tile.
  const std::vector<uint8_t> good = komp;
  const uint32_t bad_size = 3;
  std::memcpy(komp.data() + 64, &bad_size, sizeof bad_size);
  EXPECT_EQ(stream.move(walk, {komp.data(), true, 0}, {frame.data(), false, kStride}), -1);
  komp = good;
  EXPECT_EQ(stream.move(walk, {komp.data(), true, 0}, {frame.data(), false, kStride}), 0);
}

// What an engine refuses, each on its own: a table of requests, one field wrong in each.
TEST(KompDmaFailures, EnginesRefuseWhatTheyCannotMove) {
  constexpr uint16_t kW = 64, kH = 16;
  std::vector<uint8_t> frame(4096);
  // Blocks of up to 16 rows of NV12 at an L2 stride of 256, then room for two descriptor areas of
  // one descriptor more than an engine takes.
  constexpr uint32_t kBlockBytes = 256 * 24;
  const uint32_t area_bytes = kBlockBytes + 2 * 9 * 64;
  auto* l2 = static_cast<uint8_t*>(nDmaWrapper_LockCache(0, area_bytes));
  ASSERT_NE(l2, nullptr);
  uint8_t* const descriptors = l2 + kBlockBytes;
  auto engine = hDmaWrapper_AllocDmaSpecifyWaitType(eDmaWaitType_Polling);
  uint8_t outside[256];

  struct Case {
    const char* what;
    t_eDmaFmt format = eDmaFmt_NV12;
    int komp = 0;
    int pad16 = 0;
    uint16_t ddr_stride = 64;
    uint16_t l2_stride = 256;
    uint8_t* ping = nullptr;  // Defaults to the locked area.
    uint32_t desc_bytes = 64;
    uint8_t* pong = nullptr;  // Defaults to the locked area, after the ping area.
    uint16_t l2_rows = 8;
  };
  const Case cases[] = {
      {"a format not moved", eDmaFmt_P010, 0, 0, 128},
      {"raw data in KOMP", eDmaFmt_RawData, 1},
      {"16-bit padding", eDmaFmt_NV12, 0, 1},
      {"a linear stride below the width", eDmaFmt_NV12, 0, 0, 63},
      {"an L2 stride below the block", eDmaFmt_NV12, 0, 0, 64, 63},
      {"an L2 buffer without rows", eDmaFmt_NV12, 0, 0, 64, 256, nullptr, 64, nullptr, 0},
      {"descriptors outside locked L2", eDmaFmt_NV12, 0, 0, 64, 256, outside},
      {"pong descriptors outside locked L2", eDmaFmt_NV12, 0, 0, 64, 256, nullptr, 64, outside},
      {"descriptor areas that overlap", eDmaFmt_NV12, 0, 0, 64, 256, descriptors + 160},
      {"too small a descriptor area", eDmaFmt_NV12, 0, 0, 64, 256, nullptr, 63},
      {"a KOMP frame without headers", eDmaFmt_NV12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const t_StDmaWrapper_FrameProp l2_frame{reinterpret_cast<uintptr_t>(l2), c.l2_rows, kW,
                                            c.l2_stride};
    const t_StDmaWrapper_FrameProp ddr{reinterpret_cast<uintptr_t>(frame.data()), kH, kW,
                                       c.ddr_stride};
    t_StDmaWrapper_WorkDescrip work{};
    nDmaWrapper_WorkDescrip_populate(&work, c.format, eDmaWrapper_DdrToL2, &l2_frame, &ddr, c.komp,
                                     c.pad16, 0);
    uint8_t* ping = c.ping ? c.ping : descriptors;
    uint8_t* pong = c.pong ? c.pong : descriptors + 128;
    const t_StDmaWrapper_PrepareParm prepare{1, &work, ping, pong, c.desc_bytes};
    EXPECT_EQ(nDmaWrapper_Prepare(engine, &prepare), -1);
    EXPECT_EQ(nDmaWrapper_Move(engine), -1);
  }
  const auto l2_at = [&](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
  const t_StDmaWrapper_UpdateParm block{{0, 0, kW, 8}, l2_at(l2)};
  EXPECT_EQ(nDmaWrapper_Update(engine, &block), -1);  // No frame open.

  // Several descriptors: all in the engine's direction, at most eight, each with its room in both
  // areas. Their frame is wider than their L2 buffer.
  const t_StDmaWrapper_FrameProp l2_frame{reinterpret_cast<uintptr_t>(l2), 8, kW, 256};
  const t_StDmaWrapper_FrameProp ddr{reinterpret_cast<uintptr_t>(frame.data()), kH, 2 * kW, 2 * kW};
  t_StDmaWrapper_WorkDescrip work{};
  nDmaWrapper_WorkDescrip_populate(&work, eDmaFmt_NV12, eDmaWrapper_DdrToL2, &l2_frame, &ddr, 0, 0,
                                   0);
  std::vector<t_StDmaWrapper_WorkDescrip> works(9, work);
  const auto prepare_several = [&](uint32_t count, uint32_t desc_bytes) {
    const t_StDmaWrapper_PrepareParm several{count, works.data(), descriptors, descriptors + 9 * 64,
                                             desc_bytes};
    return nDmaWrapper_Prepare(engine, &several);
  };
  works[1].eDir = eDmaWrapper_L2ToDdr;
  EXPECT_EQ(prepare_several(2, 2 * 64), -1);
  works[1] = work;
  EXPECT_EQ(prepare_several(2, 64), -1);
  EXPECT_EQ(prepare_several(9, 9 * 64), -1);
  EXPECT_EQ(prepare_several(8, 8 * 64), 0);

  // A prepared read: blocks outside the frame or the L2, and moves out of turn.
  const t_StDmaWrapper_PrepareParm prepare{1, &work, descriptors, descriptors + 128, 64};
  ASSERT_EQ(nDmaWrapper_Prepare(engine, &prepare), 0);
  const t_StDmaWrapper_UpdateParm refused[] = {
      {{0, 12, kW, 8}, l2_at(l2)},                     // Below the frame.
      {{96, 0, kW, 8}, l2_at(l2)},                     // Right of it.
      {{0, 0, 2 * kW, 8}, l2_at(l2)},                  // Wider than the L2 buffer.
      {{0, 0, kW, 16}, l2_at(l2)},                     // Taller than it.
      {{1, 0, 32, 8}, l2_at(l2)},                      // Chroma on an odd column.
      {{0, 1, 32, 8}, l2_at(l2)},                      // Chroma on an odd row.
      {{0, 0, kW, 8}, l2_at(outside)},                 // A buffer outside locked L2.
      {{0, 0, kW, 8}, l2_at(l2 + area_bytes - 1000)},  // A buffer that runs past it.
  };
  for (const auto& update : refused) EXPECT_EQ(nDmaWrapper_Update(engine, &update), -1);
  EXPECT_EQ(nDmaWrapper_Move(engine), -1);  // Nothing aimed.
  ASSERT_EQ(nDmaWrapper_Update(engine, &block), 0);
  ASSERT_EQ(nDmaWrapper_Move(engine), 0);
  EXPECT_EQ(nDmaWrapper_Prepare(engine, &prepare), -1);  // A block runs.
  ASSERT_EQ(nDmaWrapper_Update(engine, &block), 0);
  EXPECT_EQ(nDmaWrapper_Move(engine), -1);  // The last block was not waited for.
  EXPECT_EQ(nDmaWrapper_Wait(engine), 0);
  // A descriptor area overwritten between the update and the move fails the block, and its frame
  // though a later block moves.
  std::memset(descriptors + 128, 0, 64);
  ASSERT_EQ(nDmaWrapper_Move(engine), 0);
  EXPECT_EQ(nDmaWrapper_Wait(engine), -1);
  EXPECT_EQ(nDmaWrapper_Wait(engine), 0);  // No block runs.
  ASSERT_EQ(nDmaWrapper_Update(engine, &block), 0);
  ASSERT_EQ(nDmaWrapper_Move(engine), 0);
  EXPECT_EQ(nDmaWrapper_Wait(engine), 0);
  EXPECT_EQ(nDmaWrapper_FinishFrame(engine), -1);
  EXPECT_EQ(nDmaWrapper_FinishFrame(engine), -1);  // No frame open.
  // A frame ended with its block running fails too.
  ASSERT_EQ(nDmaWrapper_Prepare(engine, &prepare), 0);
  ASSERT_EQ(nDmaWrapper_Update(engine, &block), 0);
  ASSERT_EQ(nDmaWrapper_Move(engine), 0);
  EXPECT_EQ(nDmaWrapper_FinishFrame(engine), -1);

  EXPECT_EQ(nDmaWrapper_FreeDma(engine), 0);
  EXPECT_EQ(nDmaWrapper_UnlockCache(l2, area_bytes), 0);
}

// A block written to KOMP covers whole tiles: a write that would cut one is refused.
TEST(KompDmaFailures, KompWritesCoverWholeTiles) {
  constexpr uint16_t kW = 96, kH = 24;
  std::vector<uint8_t> komp(komp_bytes(eDmaFmt_NV12, kW, kH));
  const uint32_t area_bytes = 256 * 12 + 2 * 64;
  auto* l2 = static_cast<uint8_t*>(nDmaWrapper_LockCache(0, area_bytes));
  auto engine = hDmaWrapper_AllocDmaSpecifyWaitType(eDmaWaitType_Signal);
  const t_StDmaWrapper_FrameProp l2_frame{reinterpret_cast<uintptr_t>(l2), 8, kW, 256};
  const t_StDmaWrapper_FrameProp ddr{reinterpret_cast<uintptr_t>(komp.data()), kH, kW, 0};
  t_StDmaWrapper_WorkDescrip work{};
  nDmaWrapper_WorkDescrip_populate(&work, eDmaFmt_NV12, eDmaWrapper_L2ToDdr, &l2_frame, &ddr, 1, 0,
                                   0);
  const t_StDmaWrapper_PrepareParm prepare{1, &work, l2 + 256 * 12, l2 + 256 * 12 + 64, 64};
  ASSERT_EQ(nDmaWrapper_Prepare(engine, &prepare), 0);
  const auto at = reinterpret_cast<uintptr_t>(l2);
  for (const t_StDmaWrapper_Roi roi :
       {t_StDmaWrapper_Roi{16, 0, 32, 8}, {0, 4, 32, 8}, {0, 0, 48, 8}, {0, 0, 32, 4}}) {
    const t_StDmaWrapper_UpdateParm update{roi, at};
    EXPECT_EQ(nDmaWrapper_Update(engine, &update), -1);
  }
  const t_StDmaWrapper_UpdateParm edge{{64, 16, 32, 8}, at};
  EXPECT_EQ(nDmaWrapper_Update(engine, &edge), 0);
  EXPECT_EQ(nDmaWrapper_FreeDma(engine), 0);
  EXPECT_EQ(nDmaWrapper_UnlockCache(l2, area_bytes), 0);
}

// Linear frames and raw data move as they are.
TEST(KompDmaLinear, CopiesLinearFramesAndRawData) {
  for (const t_eDmaFmt format : {eDmaFmt_NV12, eDmaFmt_RawData}) {
    constexpr uint16_t kW = 130, kH = 30, kSrcStride = 130, kDstStride = 192;
    const uint32_t rows = format == eDmaFmt_NV12 ? kH * 3 / 2 : kH;
    std::vector<uint8_t> src(kSrcStride * rows);
    fill_random(src, 8);
    std::vector<uint8_t> dst(kDstStride * rows, 0);
    DmaStream stream{format, 64, 2};
    const DmaWalk walk{format, kW, kH, 64, 2, 0};
    ASSERT_EQ(stream.move(walk, {src.data(), false, kSrcStride}, {dst.data(), false, kDstStride}),
              0);
    for (uint32_t r = 0; r < rows; ++r) {
      ASSERT_EQ(std::memcmp(&src[r * kSrcStride], &dst[r * kDstStride], kW), 0) << r;
    }
  }
}

// A block lies in L2 as the processing reads it: rows a stride apart from the buffer's start, each
// two luma rows followed by their chroma row.
TEST(KompDmaLinear, LaysABlockOutInL2ByItsStride) {
  constexpr uint16_t kW = 64, kH = 8;
  std::vector<uint8_t> src(linear_bytes(eDmaFmt_NV12, kW, kH, kW));
  fill_random(src, 6);
  std::vector<uint8_t> dst(src.size());
  DmaStream stream{eDmaFmt_NV12, kW, kH};
  ASSERT_EQ(stream.l2_stride(), 256);
  ASSERT_EQ(stream.move({eDmaFmt_NV12, kW, kH, 0, kH, 0}, {src.data(), false, kW},
                        {dst.data(), false, kW}),
            0);
  const auto l2_row = [&](uint32_t index) { return stream.l2_ping() + index * stream.l2_stride(); };
  for (uint32_t r = 0; r < kH; ++r) {
    EXPECT_EQ(std::memcmp(l2_row(r / 2 * 3 + r % 2), &src[r * kW], kW), 0) << "luma " << r;
  }
  for (uint32_t r = 0; r < kH / 2; ++r) {
    EXPECT_EQ(std::memcmp(l2_row(r * 3 + 2), &src[(kH + r) * kW], kW), 0) << "chroma " << r;
  }
}

// Streams on different threads share no engine and no unguarded word.
TEST(KompDmaThreads, StreamsRunSideBySide) {
  constexpr uint16_t kW = 256, kH = 64, kStride = 256;
  constexpr int kStreams = 4;
  std::vector<std::thread> threads;
  threads.reserve(kStreams);
  std::vector<int> results(kStreams, -2);
  for (int t = 0; t < kStreams; ++t) {
    threads.emplace_back([&, t] {
      std::vector<uint8_t> src(linear_bytes(eDmaFmt_NV12, kW, kH, kStride));
      fill_smooth(src, kStride, t);
      std::vector<uint8_t> komp(komp_bytes(eDmaFmt_NV12, kW, kH));
      std::vector<uint8_t> back(src.size());
      DmaStream stream{eDmaFmt_NV12, kW / 2, kBlockHeight};
      const DmaWalk walk{eDmaFmt_NV12, kW, kH, kW / 2, kBlockHeight, 0};
      int result = 0;
      for (int frame = 0; frame < 20 && result == 0; ++frame) {
        result = stream.move(walk, {src.data(), false, kStride}, {komp.data(), true, 0});
        if (result == 0)
          result = stream.move(walk, {komp.data(), true, 0}, {back.data(), false, kStride});
        if (result == 0 && back != src) result = 1;
      }
      results[t] = result;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(results, std::vector<int>(kStreams, 0));
}

}  // namespace
