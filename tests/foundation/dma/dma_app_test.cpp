#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/dma_app.h>
#include <mcnr/platform/kompdma.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "dma_fixtures.h"
#include "support/interpose.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// The library's sizes replaced by round numbers: blocks of at least 64 x 8, a recommended stride of
// 1000 bytes, 100,000 bytes a buffer and 1,000 bytes of descriptors.
struct SizedLibrary {
  static constexpr uint32_t kStride = 1000;
  static constexpr uint32_t kBuffer = 100'000;
  static constexpr uint32_t kDescriptors = 1'000;

  std::vector<uint16_t> strides;  // Given to the buffer size, in order.
  std::vector<t_StDmaWrapper_RoiAlignInfo> blocks;

  Intercept<nDmaWrapper_GetMinRoiSize> min{[](auto, auto, t_StDmaWrapper_RoiAlignInfo* block) {
    *block = {.u16W = 64, .u16H = 8};
    return 0;
  }};
  Intercept<nDmaWrapper_GetRecommendedIntermBufStride> stride{[](auto...) { return kStride; }};
  Intercept<nDmaWrapper_GetRecommendedIntermBufSize> size{
      [this](auto, auto, t_StDmaWrapper_RoiAlignInfo block, auto, uint16_t buffer_stride) {
        blocks.push_back(block);
        strides.push_back(buffer_stride);
        return kBuffer;
      }};
  Intercept<nDmaWrapper_GetDescbuffsize> descriptors{[](auto...) { return kDescriptors; }};
};

// The requests that reach the transfer layer, which moves nothing.
struct MoveWatch {
  std::vector<t_StDmaTransfer_MoveParm> requests;
  int result = 0;
  Intercept<nDmaTransfer_Move> move{[this](auto, t_StDmaTransfer_MoveParm parm) {
    requests.push_back(parm);
    return result;
  }};
};

// A session for a 1920x1080 KOMP frame on the sized library, over an area of the test's own that
// holds it exactly.
struct FullHdSession {
  FullHdSession() : session{vpDmaApp2_open_use_ext_tcm(&prop, nullptr, area.data(), area.size())} {}

  SizedLibrary library;
  const t_StDmaApp2_FrameProp prop = komp_prop(1920, 1080, 2048);
  std::vector<uint8_t> area = std::vector<uint8_t>(204'032);
  void* session;
};

t_StDmaApp2_FrameProp prop_with(uint32_t width, uint32_t stride, int16_t selector) {
  t_StDmaApp2_FrameProp prop = komp_prop(width, 1080, stride);
  prop.u16int_l2_width_sel = selector;
  return prop;
}

TEST(DmaApp, SizesTheL2AreaFromTheLibrary) {
  const struct {
    t_StDmaApp2_FrameProp prop;
    uint16_t block_width;
    uint16_t stride;
  } cases[] = {
      {prop_with(1920, 2048, DMA_L2_WIDTH_FULL), 1920, 2048},
      {prop_with(1920, 2000, DMA_L2_WIDTH_FULL), 1920, 2048},    // The frame's, rounded to 256.
      {prop_with(1920, 2048, DMA_L2_WIDTH_HALF), 960, 1024},     // The library's, rounded.
      {prop_with(1920, 2048, DMA_L2_WIDTH_QUARTER), 512, 1024},  // 480 rounded to 64.
      // A frame stride that holds no row, below the width or none: the library's, rounded.
      {prop_with(1920, 1792, DMA_L2_WIDTH_FULL), 1920, 1024},
      {prop_with(1920, 0, DMA_L2_WIDTH_FULL), 1920, 1024},
      {prop_with(1900, 2048, DMA_L2_WIDTH_FULL), 1920, 2048},
      {prop_with(64, 512, DMA_L2_WIDTH_HALF), 64, 512},  // Half of 64 rounds up to the whole frame.
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.prop.u16W << " " << c.prop.u16Stride << " " << c.prop.u16int_l2_width_sel);
    SizedLibrary library;
    // 2 x 100,000 + 4 x 1,000, rounded up to 64.
    EXPECT_EQ(nDmaApp2_RequiredLockedL2(&c.prop, nullptr), 204'032);
    ASSERT_EQ(library.blocks.size(), 1u);
    EXPECT_EQ(library.blocks[0].u16W, c.block_width);
    EXPECT_EQ(library.blocks[0].u16H, 8);
    EXPECT_EQ(library.strides[0], c.stride);
  }

  // Each set holds the buffers and descriptors of every plane of the side that has more.
  const SizedLibrary library;
  t_StDmaApp2_FrameProp planes = prop_with(1920, 2048, DMA_L2_WIDTH_FULL);
  planes.u16Src = DMA_MAX_PLANES;
  EXPECT_EQ(nDmaApp2_RequiredLockedL2(&planes, nullptr), DMA_MAX_PLANES * 204'000);
  planes.u16Src = DMA_MAX_PLANES + 1;
  EXPECT_EQ(nDmaApp2_RequiredLockedL2(&planes, nullptr), -1);
}

TEST(DmaApp, LaysOutTheAreaAndAimsTheRequestsAtIt) {
  FullHdSession full_hd;
  auto* session = static_cast<t_StDmaApp_transfer_info*>(full_hd.session);
  ASSERT_NE(session, nullptr);
  const t_StDmaApp2_FrameProp& prop = full_hd.prop;
  uint8_t* const a = full_hd.area.data();
  EXPECT_EQ(session->pVAddr_tcm_buffer_ping, a);
  EXPECT_EQ(session->pVAddr_tcm_buffer_pong, a + 100'000);
  EXPECT_EQ(session->pVAddr_tcm_desc_ping, a + 200'000);
  EXPECT_EQ(session->pVAddr_tcm_desc_pong, a + 202'000);
  EXPECT_EQ(session->tcm_buffer_size, 100'000);
  EXPECT_EQ(session->tcm_desc_size, 1'000);
  EXPECT_EQ(session->tcm_total_l2lock_size, 204'032);
  EXPECT_EQ(session->b_using_ext_tcm, 1);

  MoveWatch moves;
  ASSERT_EQ(nDmaApp2_decode(session, &prop), 0);
  const t_StDmaTransfer_MoveParm& parm = moves.requests.at(0);
  EXPECT_EQ(parm.pL2VirtAddr_RdHwDescPing, a + 200'000);
  EXPECT_EQ(parm.pL2VirtAddr_WrHwDescPing, a + 201'000);
  EXPECT_EQ(parm.pL2VirtAddr_RdHwDescPong, a + 202'000);
  EXPECT_EQ(parm.pL2VirtAddr_WrHwDescPong, a + 203'000);
  EXPECT_EQ(parm.addrL2PhysAddr_IntermBufPing, reinterpret_cast<uintptr_t>(a));
  EXPECT_EQ(parm.addrL2PhysAddr_IntermBufPong, reinterpret_cast<uintptr_t>(a + 100'000));
  EXPECT_EQ(parm.nIntermBufSize, 100'000);
  EXPECT_EQ(parm.nHWDescBufSize, 1'000);
  EXPECT_EQ(nDmaApp2_close(session), 0);
}

TEST(DmaApp, RequestsFollowTheModeAndTheLayout) {
  const struct {
    int32_t mode;
    int16_t komp;
    int16_t width;
    int16_t selector;
    bool src_komp, dst_komp;
    int32_t frame_width, walk_width;
  } cases[] = {
      {DMA_APP_MODE_DECODE, 1, 1920, 0, true, false, 1920, 1920},
      {DMA_APP_MODE_ENCODE, 1, 1920, 0, false, true, 1920, 1920},
      {DMA_APP_MODE_COPY, 1, 1920, 0, true, true, 1920, 1920},
      {DMA_APP_MODE_COPY, 0, 1920, 0, false, false, 1920, 1920},
      {DMA_APP_MODE_DECODE, 1, 1900, 0, true, false, 1920, 1920},  // Whole tiles of 64.
      {DMA_APP_MODE_DECODE, 0, 1900, 0, false, false, 1900, 1900},
      {DMA_APP_MODE_ENCODE, 1, 1920, 1, false, true, 1920, 960},
      {DMA_APP_MODE_ENCODE, 1, 1920, 2, false, true, 1920, 512},
  };
  SizedLibrary library;
  std::vector<uint8_t> area(204'032);
  uint8_t planes[16];
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.komp << " " << c.width);
    t_StDmaApp2_FrameProp prop = komp_prop(c.width, 1080, 2048);
    prop.u16FormatisKOMP = c.komp;
    prop.u16int_l2_width_sel = c.selector;
    prop.nFramePortion = DMA_FRAME_PORTION_BOTTOM_HALF;
    for (int i = 0; i < DMA_MAX_PLANES; ++i) {
      prop.pVAddr_src[i] = &planes[i];
      prop.pVAddr_dst[i] = &planes[8 + i];
    }
    void* session = vpDmaApp2_open_use_ext_tcm(&prop, nullptr, area.data(), area.size());
    ASSERT_NE(session, nullptr);
    MoveWatch moves;
    ASSERT_EQ(nDmaApp2_transfer(session, &prop, c.mode), 0);
    const t_StDmaTransfer_MoveParm& parm = moves.requests.at(0);
    for (int i = 0; i < DMA_MAX_PLANES; ++i) {
      EXPECT_EQ(parm.pSrc[i], &planes[i]);
      EXPECT_EQ(parm.pDst[i], &planes[8 + i]);
    }
    EXPECT_EQ(parm.isSrcKomp, c.src_komp);
    EXPECT_EQ(parm.isDstKomp, c.dst_komp);
    EXPECT_EQ(parm.nFrameWidth, c.frame_width);
    EXPECT_EQ(parm.nRoiWalkWidth, c.walk_width);
    EXPECT_EQ(parm.nFrameHeight, 1080);
    EXPECT_EQ(parm.nRoiWalkHeight, 8);
    EXPECT_EQ(parm.nStride, 2048);
    EXPECT_EQ(parm.eFmt, eDmaFmt_NV12);
    EXPECT_EQ(parm.nDma_app_ID, c.mode);
    EXPECT_EQ(parm.nFramePortion, DMA_FRAME_PORTION_BOTTOM_HALF);
    EXPECT_EQ(parm.nRoiWalk_xOverlap, 0);
    EXPECT_EQ(parm.nRoiWalk_yOverlap, 0);
    EXPECT_EQ(nDmaApp2_close(session), 0);
  }

  // Pixels are kept padded in L2 on the sides that the mode has compressed.
  const struct {
    int32_t mode;
    bool read, write;
  } padded[] = {{DMA_APP_MODE_DECODE, true, false},
                {DMA_APP_MODE_ENCODE, false, true},
                {DMA_APP_MODE_COPY, true, true}};
  for (const auto& c : padded) {
    SCOPED_TRACE(c.mode);
    t_StDmaApp2_FrameProp prop = komp_prop(1920, 1080, 2048);
    prop.u16UsePixelPadding = 1;
    void* session = vpDmaApp2_open_use_ext_tcm(&prop, nullptr, area.data(), area.size());
    ASSERT_NE(session, nullptr);
    MoveWatch moves;
    ASSERT_EQ(nDmaApp2_transfer(session, &prop, c.mode), 0);
    EXPECT_EQ(moves.requests.at(0).bUse16BitPaddingInL2_RD, c.read);
    EXPECT_EQ(moves.requests.at(0).bUse16BitPaddingInL2_WR, c.write);
    EXPECT_EQ(nDmaApp2_close(session), 0);
  }
}

TEST(DmaApp, AFailedMoveIsReportedAndTheSessionStaysUsable) {
  const FullHdSession full_hd;
  void* session = full_hd.session;
  ASSERT_NE(session, nullptr);
  const t_StDmaApp2_FrameProp& prop = full_hd.prop;
  MoveWatch moves;
  moves.result = -1;
  LogCapture log;
  EXPECT_EQ(nDmaApp2_encode(session, &prop), -1);
  EXPECT_THAT(
      log.take(),
      ElementsAre("***\tKOMPDMA:Err: nDmaApp2_transfer: nDmaApp2_transfer: Error: Failed to "
                  "copy memory\n",
                  StartsWith("***\tKOMPDMA:Err: nDmaApp2_transfer: pL2VirtAddr_RdHwDescPing"),
                  StartsWith("***\tKOMPDMA:Err: nDmaApp2_transfer: pL2VirtAddr_WrHwDescPing"),
                  StartsWith("***\tKOMPDMA:Err: nDmaApp2_transfer: addrL2PhysAddr_IntermBufPing")));
  moves.result = 0;
  EXPECT_EQ(nDmaApp2_encode(session, &prop), 0);
  EXPECT_EQ(nDmaApp2_transfer(session, &prop, 3), -1);
  EXPECT_EQ(nDmaApp2_close(session), 0);
}

// A frame of no width or height is refused before any move: a width of -1 would otherwise be
// rounded up to a whole tile.
TEST(DmaApp, RefusesFramesOfNoWidthOrHeight) {
  const struct { int16_t width, height; } cases[] = {{-1, 1080}, {0, 1080}, {1920, -1}, {1920, 0}};
  const FullHdSession full_hd;
  void* session = full_hd.session;
  ASSERT_NE(session, nullptr);
  MoveWatch moves;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    t_StDmaApp2_FrameProp frame = full_hd.prop;
    frame.u16W = c.width;
    frame.u16H = c.height;
    EXPECT_EQ(nDmaApp2_decode(session, &frame), -1);
  }
  EXPECT_TRUE(moves.requests.empty());
  EXPECT_EQ(nDmaApp2_close(session), 0);
}

// A C caller may store any code in a record's format. One that names no format is refused, by
// every call that sizes or moves a frame, without being read as a format.
TEST(DmaApp, RefusesAFormatCodeThatNamesNone) {
  const t_StDmaApp2_FrameProp prop = komp_prop(256, 16, 256);
  void* session = vpDmaApp2_open(&prop, &prop);
  ASSERT_NE(session, nullptr);
  for (const int16_t code : {int16_t{16}, int16_t{0x101}, int16_t{-1}}) {
    SCOPED_TRACE(code);
    t_StDmaApp2_FrameProp frame = prop;
    frame.u16Format = code;
    EXPECT_EQ(nDmaApp2_RequiredLockedL2(&frame, &frame), -1);
    EXPECT_EQ(vpDmaApp2_open(&frame, &frame), nullptr);
    EXPECT_EQ(nDmaApp2_memcpy(session, &frame), -1);
  }
  EXPECT_EQ(nDmaApp2_close(session), 0);
}

// A caller's area is used only when it holds the whole session, and is never unlocked.
TEST(DmaApp, CallersArea) {
  const t_StDmaApp2_FrameProp prop = komp_prop(1920, 1080, 2048);
  const int bytes = nDmaApp2_RequiredLockedL2(&prop, &prop);
  ASSERT_GT(bytes, 0);
  void* area = nDmaWrapper_LockCache(0, bytes);
  ASSERT_NE(area, nullptr);
  {
    const ResourceWatch resources;
    EXPECT_EQ(vpDmaApp2_open_use_ext_tcm(&prop, &prop, area, bytes - 1), nullptr);
    EXPECT_EQ(vpDmaApp2_open_use_ext_tcm(&prop, &prop, nullptr, bytes), nullptr);
    EXPECT_EQ(resources.engines(), 0u);
  }
  const ResourceWatch resources;
  void* session = vpDmaApp2_open_use_ext_tcm(&prop, &prop, area, bytes);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(resources.engines(), 2u);
  EXPECT_EQ(nDmaApp2_close(session), 0);
  EXPECT_EQ(resources.engines(), 0u);
  EXPECT_EQ(resources.unlocks(), 0u);
  EXPECT_EQ(nDmaWrapper_UnlockCache(area, bytes), 0);
}

TEST(DmaApp, NullHandlesAndTheStrideOverrideThatIsNot) {
  t_StDmaApp2_FrameProp prop = komp_prop(256, 64, 256);
  t_StStats stats;
  EXPECT_EQ(vpDmaApp2_open(nullptr, nullptr), nullptr);
  EXPECT_EQ(nDmaApp2_RequiredLockedL2(nullptr, nullptr), -1);
  EXPECT_EQ(nDmaApp2_close(nullptr), -1);
  EXPECT_EQ(nDmaApp2_decode(nullptr, &prop), -1);
  EXPECT_EQ(nDmaApp2_GetStats(nullptr, &stats), -1);
  void* session = vpDmaApp2_open(&prop, &prop);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(nDmaApp2_encode(session, nullptr), -1);
  uint16_t stride = 77;
  EXPECT_EQ(nDmaApp2_Dst_stride_overwrite_Set(session, 512), 0);
  EXPECT_EQ(nDmaApp2_Dst_stride_overwrite_Get(session, &stride), 0);
  EXPECT_EQ(stride, 77);
  EXPECT_EQ(nDmaApp_transfer_Dst_stride_overwrite_Get(&stride), 0);
  EXPECT_EQ(stride, 0);
  EXPECT_EQ(nDmaApp2_close(session), 0);
}

// A session for one KOMP NV12 geometry.
class Session {
 public:
  explicit Session(const t_StDmaApp2_FrameProp& prop) : prop_{prop} {
    handle_ = vpDmaApp2_open(&prop_, &prop_);
  }
  ~Session() { nDmaApp2_close(handle_); }

  void* handle() const { return handle_; }

  int move(int32_t mode, void* src, void* dst, int32_t portion) {
    prop_.pVAddr_src[0] = src;
    prop_.pVAddr_dst[0] = dst;
    prop_.nFramePortion = portion;
    return nDmaApp2_transfer(handle_, &prop_, mode);
  }

 private:
  t_StDmaApp2_FrameProp prop_;
  void* handle_;
};

// Encoding then decoding gives every pixel back, whatever the walk's width, in whole frames and in
// halves, the halves of one direction meeting those of the other.
TEST(DmaApp, RoundTripsAtEveryWalkWidthAndInHalves) {
  const struct {
    uint32_t width, height, stride;
  } sizes[] = {{32, 16, 256},     {32, 16, 512},      {64, 24, 256},
               {96, 40, 256},     {160, 16, 256},     {288, 136, 512},
               {1000, 504, 1024}, {1920, 1080, 2048}, {1920, 1920, 1920}};
  const struct {
    int32_t encode, decode;
  } portions[][2] = {
      {{DMA_FRAME_PORTION_WHOLE, DMA_FRAME_PORTION_WHOLE}, {-1, -1}},
      {{DMA_FRAME_PORTION_TOP_HALF, DMA_FRAME_PORTION_WHOLE}, {DMA_FRAME_PORTION_BOTTOM_HALF, -1}},
      {{DMA_FRAME_PORTION_WHOLE, DMA_FRAME_PORTION_BOTTOM_HALF}, {-1, DMA_FRAME_PORTION_TOP_HALF}},
  };
  const LogCapture log;
  for (const auto& size : sizes) {
    for (const int16_t selector : {DMA_L2_WIDTH_FULL, DMA_L2_WIDTH_HALF, DMA_L2_WIDTH_QUARTER}) {
      t_StDmaApp2_FrameProp prop = komp_prop(size.width, size.height, size.stride);
      prop.u16int_l2_width_sel = selector;
      Session session{prop};
      ASSERT_NE(session.handle(), nullptr);
      for (size_t p = 0; p < std::size(portions); ++p) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " selector "
                                        << selector << " portions " << p);
        LinearFrame frame{size.width, size.height, size.stride,
                          static_cast<uint32_t>(size.width + selector + p)};
        LinearFrame decoded{size.width, size.height, size.stride, 0};
        std::vector<uint8_t> komp(komp_frame_bytes(size.width, size.height));
        for (const auto& step : portions[p]) {
          if (step.encode >= 0) {
            ASSERT_EQ(
                session.move(DMA_APP_MODE_ENCODE, frame.bytes.data(), komp.data(), step.encode), 0);
          }
        }
        for (const auto& step : portions[p]) {
          if (step.decode >= 0) {
            ASSERT_EQ(
                session.move(DMA_APP_MODE_DECODE, komp.data(), decoded.bytes.data(), step.decode),
                0);
          }
        }
        EXPECT_TRUE(decoded.same_pixels(frame));
      }
    }
  }
}

// A session's buffers hold the blocks of the frame it was opened for, and a frame whose blocks need
// more fails, even in one block row, which the whole area could hold.
TEST(DmaApp, AFrameWhoseBlocksNeedLargerBuffersFails) {
  const t_StDmaApp2_FrameProp opened = komp_prop(256, 16, 256);
  void* session = vpDmaApp2_open(&opened, &opened);
  ASSERT_NE(session, nullptr);
  const struct {
    uint32_t width, height, stride;
    int result;
  } cases[] = {{512, 8, 512, -1},
               {512, 16, 512, -1},
               {256, 8, 512, -1},  // As wide, at a larger stride.
               {256, 8, 256, 0},
               {128, 32, 256, 0}};
  const LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " stride " << c.stride);
    LinearFrame frame{c.width, c.height, c.stride, 3};
    LinearFrame decoded{c.width, c.height, c.stride, 4};
    std::vector<uint8_t> komp(komp_frame_bytes(c.width, c.height));
    t_StDmaApp2_FrameProp prop = komp_prop(c.width, c.height, c.stride);
    prop.pVAddr_src[0] = frame.bytes.data();
    prop.pVAddr_dst[0] = komp.data();
    EXPECT_EQ(nDmaApp2_encode(session, &prop), c.result);
    prop.pVAddr_src[0] = komp.data();
    prop.pVAddr_dst[0] = decoded.bytes.data();
    EXPECT_EQ(nDmaApp2_decode(session, &prop), c.result);
    if (c.result == 0) {
      EXPECT_TRUE(decoded.same_pixels(frame));
    }
  }
  EXPECT_EQ(nDmaApp2_close(session), 0);
}

// A session over a small KOMP frame, a frame of noise, and room for its KOMP form.
class SmallSession : public testing::Test {
 protected:
  static constexpr uint32_t kWidth = 256, kHeight = 64, kStride = 256;

  void SetUp() override { ASSERT_NE(session_.handle(), nullptr); }

  int encode() { return session_.move(DMA_APP_MODE_ENCODE, frame_.bytes.data(), komp_.data(), 0); }

  Session session_{komp_prop(kWidth, kHeight, kStride)};
  LinearFrame frame_{kWidth, kHeight, kStride, 5};
  std::vector<uint8_t> komp_ = std::vector<uint8_t>(komp_frame_bytes(kWidth, kHeight));
};

// A failure of an engine anywhere in the walk fails the move, which leaves both engines' frames
// finished; the next move succeeds.
TEST_F(SmallSession, AFailedEngineCallFailsTheMoveAndFinishesBothFrames) {
  LinearFrame decoded{kWidth, kHeight, kStride, 6};

  // 8 blocks: each engine makes 8 of each call, and one finish.
  const struct {
    const char* function;
    int calls;
  } cases[] = {{"nDmaWrapper_Update", 16},
               {"nDmaWrapper_Move", 16},
               {"nDmaWrapper_Wait", 16},
               {"nDmaWrapper_FinishFrame", 2},
               {"nDmaWrapper_Prepare", 2}};
  for (const auto& c : cases) {
    for (int calls_before = 0; calls_before < c.calls; ++calls_before) {
      SCOPED_TRACE(testing::Message() << c.function << " " << calls_before);
      int finishes = 0;
      const Intercept<nDmaWrapper_FinishFrame> finish{[&](t_DmaWrapper_DmaEngineHandle engine) {
        ++finishes;
        return Intercept<nDmaWrapper_FinishFrame>::real(engine);
      }};
      {
        const Fault fault{c.function, calls_before};
        const LogCapture log;
        EXPECT_EQ(encode(), -1);
        EXPECT_EQ(fault.struck(), c.function);
      }
      EXPECT_EQ(finishes, 2);
      ASSERT_EQ(encode(), 0);
      ASSERT_EQ(session_.move(DMA_APP_MODE_DECODE, komp_.data(), decoded.bytes.data(), 0), 0);
      EXPECT_TRUE(decoded.same_pixels(frame_));
    }
  }
}

TEST_F(SmallSession, StatisticsCountTheTilesOfTheLastEncode) {
  ASSERT_EQ(encode(), 0);  // The noise alone, every tile raw: counts that the next encode replaces.

  // Then the frame again with its first luma tiles, in raster order, in runs whose rows each rise
  // by `step`. Such a tile is stored as its first two bytes and each row less the row above, in the
  // bits that the largest folded difference needs (a step s folds to 2s, and -1 to 1): 2 bytes and
  // 32 a bit. The other tiles keep their noise and are stored raw, in 256 bytes for luma and 128
  // for chroma.
  constexpr uint32_t kTileWidth = 32, kTileRows = 8;
  const struct {
    int step;
    uint32_t tiles;
  } runs[] = {{0, 1}, {-1, 2}, {1, 3}, {2, 4}, {4, 5}, {8, 6}};  // Stored in 32, 64 ... 192 bytes.
  uint32_t tile = 0;
  for (const auto& [step, tiles] : runs) {
    for (const uint32_t end = tile + tiles; tile < end; ++tile) {
      const uint32_t x = tile % (kWidth / kTileWidth) * kTileWidth;
      const uint32_t y = tile / (kWidth / kTileWidth) * kTileRows;
      for (uint32_t row = 0; row < kTileRows; ++row) {
        std::fill_n(&frame_.bytes[(y + row) * kStride + x], kTileWidth,
                    static_cast<uint8_t>(100 + step * static_cast<int>(row)));
      }
    }
  }
  ASSERT_EQ(encode(), 0);

  t_StStats stats;
  std::memset(&stats, 0xff, sizeof stats);
  LogCapture log;
  ASSERT_EQ(nDmaApp2_GetStats(session_.handle(), &stats), 0);
  EXPECT_EQ(log.take().size(), 8u);
  EXPECT_EQ(stats.eValid, 1u);
  EXPECT_EQ(stats.u32Num32BComp, 1u);
  EXPECT_EQ(stats.u32Num64BComp, 2u);
  EXPECT_EQ(stats.u32Num96BComp, 3u);
  EXPECT_EQ(stats.u32Num128BComp, 4u + 64u);  // With every chroma tile.
  EXPECT_EQ(stats.u32Num160BComp, 5u);
  EXPECT_EQ(stats.u32Num192BComp, 6u);
  EXPECT_EQ(stats.u32Num256BComp, 64u - 21u);
}

t_StDmaApp_FrameProp first_generation(const t_StDmaApp2_FrameProp& prop) {
  t_StDmaApp_FrameProp frame{};
  frame.u16Src = prop.u16Src;
  frame.u16Dst = prop.u16Dst;
  frame.u16H = prop.u16H;
  frame.u16W = prop.u16W;
  frame.u16Stride = prop.u16Stride;
  frame.u16Format = prop.u16Format;
  frame.u16FormatisKOMP = prop.u16FormatisKOMP;
  return frame;
}

TEST(DmaApp, FirstGenerationKeepsOneSession) {
  constexpr uint32_t kWidth = 1920, kHeight = 64, kStride = 2048;
  const t_StDmaApp2_FrameProp whole = komp_prop(kWidth, kHeight, kStride);
  t_StDmaApp_FrameProp prop = first_generation(whole);
  const ResourceWatch resources;
  ASSERT_EQ(nDmaApp_open(&prop, &prop), 0);
  EXPECT_EQ(nDmaApp_open(&prop, &prop), -1);
  EXPECT_EQ(resources.engines(), 2u);
  // The area of a second-generation session that walks the whole frame at full width.
  EXPECT_EQ(st_tcm_info_encode.tcm_total_l2lock_size, nDmaApp2_RequiredLockedL2(&whole, nullptr));

  LinearFrame frame{kWidth, kHeight, kStride, 9};
  LinearFrame decoded{kWidth, kHeight, kStride, 10};
  std::vector<uint8_t> komp(komp_frame_bytes(kWidth, kHeight));
  prop.pVAddr_src[0] = frame.bytes.data();
  prop.pVAddr_dst[0] = komp.data();
  EXPECT_EQ(nDmaApp_Dst_stride_overwrite_Set(4096), 0);
  EXPECT_EQ(nDmaApp_encode(&prop), 0);
  uint16_t stride = 1;
  EXPECT_EQ(nDmaApp_Dst_stride_overwrite_Get(&stride), 0);
  EXPECT_EQ(stride, 0);
  // The write engine's counters of its last frame: the encode stored the noise's 60 x 8 tiles of
  // each plane raw, and the decode after it writes linear rows, no tiles.
  auto stats = [] {
    t_StStats last;
    std::memset(&last, 0xff, sizeof last);
    const LogCapture log;
    EXPECT_EQ(nDmaApp_GetStats(&last), 0);
    return last;
  };
  const t_StStats encoded = stats();
  EXPECT_EQ(encoded.eValid, 1u);
  EXPECT_EQ(encoded.u32Num256BComp, 480u);
  EXPECT_EQ(encoded.u32Num128BComp, 480u);
  prop.pVAddr_src[0] = komp.data();
  prop.pVAddr_dst[0] = decoded.bytes.data();
  EXPECT_EQ(nDmaApp_decode(&prop), 0);
  EXPECT_TRUE(decoded.same_pixels(frame));
  const t_StStats none{};
  const t_StStats after_decode = stats();
  EXPECT_EQ(std::memcmp(&after_decode, &none, sizeof none), 0);

  EXPECT_EQ(nDmaApp_close(), 0);
  EXPECT_EQ(hDmaAppHandle, nullptr);
  EXPECT_EQ(st_tcm_info_encode.pVAddr_tcm_buffer_ping, nullptr);
  EXPECT_EQ(st_tcm_info_encode.tcm_total_l2lock_size, 0);
  EXPECT_EQ(resources.engines(), 0u);
  EXPECT_EQ(resources.l2_areas(), 0u);
  const LogCapture log;
  EXPECT_EQ(nDmaApp_close(), -1);
  EXPECT_EQ(nDmaApp_decode(&prop), -1);
}

}  // namespace
}  // namespace mcnr::test
