/*
 * Checks the order of engine calls with which nDmaTransfer_Move walks a frame in blocks through
 * two L2 buffers, ping and pong. EngineLog lets the real library allocate the engines but answers
 * prepare, update, move, wait and finish itself, so no pixel moves and a test compares text traces
 * or the prepared descriptors. A test takes a parameter record from request(), changes the fields
 * it is about and runs it on a fresh EngineLog. The closing tests turn to failed releases and null
 * handles, with ResourceWatch, Fault and LogCapture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/dma_transfer.h>
#include <mcnr/platform/kompdma.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dma_fixtures.h"
#include "support/interpose.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Made-up buffer addresses that the update hook compares but does not follow. They must differ, or
// a trace could not tell the two buffers apart.
constexpr uintptr_t kPing = 0x10000;
constexpr uintptr_t kPong = 0x20000;

// Stands in for the library's engines: every call succeeds and is written down, in the order made,
// as "R" or "W" for the engine and what it was asked. An update reads "R update x,y wxh ping".
class EngineLog {
 public:
  // The open stands in the body, after all members are initialised, so that the allocation hook is
  // already in place and sees the engines. In the initialiser list it would run too early, as
  // `handle` is declared ahead of the hooks. The 1 in the default asks for a write engine as well.
  explicit EngineLog(t_StDmaTransfer_OpenParm parm = {eDmaWaitType_Polling, 1}) {
    handle = hDmaTransfer_Open(parm);
  }
  // The body runs before the hooks are destroyed. Freeing is not hooked here, so the real engines
  // go back to the library.
  ~EngineLog() { nDmaTransfer_Close(handle); }

  std::vector<std::string> calls;
  // The descriptors each engine was prepared with.
  std::vector<t_StDmaWrapper_WorkDescrip> read_descriptors;
  std::vector<t_StDmaWrapper_WorkDescrip> write_descriptors;
  t_HandleDma_transfer handle;

  // The calls of one engine's kind, "update" say, in order.
  std::vector<std::string> of(const std::string& engine_op) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      // A prefix match, so "R update" finds the reads whatever block follows, and the result can
      // be indexed by block number.
      if (call.starts_with(engine_op)) found.push_back(call);
    }
    return found;
  }

 private:
  // The first engine allocated is the read engine, and any other counts as the write engine. at(0)
  // throws if a call arrives before an allocation.
  std::string name(t_DmaWrapper_DmaEngineHandle engine) const {
    return engine == engines_.at(0) ? "R" : "W";
  }

  // In order of allocation. Declared before the hooks because members are destroyed in reverse
  // order, so the list outlives the hooks that use it.
  std::vector<t_DmaWrapper_DmaEngineHandle> engines_;
  Intercept<hDmaWrapper_AllocDmaSpecifyWaitType> alloc_{[this](t_EDma_WaitType type) {
    engines_.push_back(Intercept<hDmaWrapper_AllocDmaSpecifyWaitType>::real(type));
    return engines_.back();
  }};
  Intercept<nDmaWrapper_Prepare> prepare_{[this](auto engine, const t_StDmaWrapper_PrepareParm* p) {
    calls.push_back(name(engine) + " prepare");
    auto& list = name(engine) == "R" ? read_descriptors : write_descriptors;
    // Copies the descriptors, because the array behind `p` belongs to the caller and may be gone
    // after the call. A later prepare replaces the list instead of adding to it.
    list.assign(p->staWorkDesc, p->staWorkDesc + p->u32NumOfWorkDesc);
    return 0;
  }};
  Intercept<nDmaWrapper_Update> update_{[this](auto engine, const t_StDmaWrapper_UpdateParm* u) {
    // Just the first entry of the update is recorded. An ROI at 0,8 of 64 by 8 with kPong as its
    // cache address gives "R update 0,8 64x8 pong".
    const t_StDmaWrapper_Roi& roi = u[0].stRoi;
    const char* buffer = u[0].aCacheAddr == kPing   ? "ping"
                         : u[0].aCacheAddr == kPong ? "pong"
                                                    : "?";
    calls.push_back(name(engine) + " update " + std::to_string(roi.u16X) + "," +
                    std::to_string(roi.u16Y) + " " + std::to_string(roi.u16W) + "x" +
                    std::to_string(roi.u16H) + " " + buffer);
    return 0;
  }};
  Intercept<nDmaWrapper_Move> move_{[this](auto engine) {
    calls.push_back(name(engine) + " move");
    return 0;
  }};
  Intercept<nDmaWrapper_Wait> wait_{[this](auto engine) {
    calls.push_back(name(engine) + " wait");
    return 0;
  }};
  Intercept<nDmaWrapper_FinishFrame> finish_{[this](auto engine) {
    calls.push_back(name(engine) + " finish");
    return 0;
  }};
};

// A linear NV12 copy of a frame in blocks of `block_width` x `block_height`.
t_StDmaTransfer_MoveParm request(int32_t width, int32_t height, int32_t block_width,
                                 int32_t block_height) {
  t_StDmaTransfer_MoveParm parm{};
  // Static, so the pointers stored in the returned record stay valid after the return. One byte
  // each is enough while the hooks leave the memory behind them alone. All requests share these
  // addresses.
  static uint8_t src, dst, desc[4];
  parm.pSrc[0] = &src;
  parm.pDst[0] = &dst;
  parm.pL2VirtAddr_RdHwDescPing = &desc[0];
  parm.pL2VirtAddr_RdHwDescPong = &desc[1];
  parm.pL2VirtAddr_WrHwDescPing = &desc[2];
  parm.pL2VirtAddr_WrHwDescPong = &desc[3];
  parm.addrL2PhysAddr_IntermBufPing = kPing;
  parm.addrL2PhysAddr_IntermBufPong = kPong;
  parm.nSrc = 1;
  parm.nDst = 1;
  parm.nIntermBufSize = 4096;
  parm.nHWDescBufSize = DMA_WRAPPER_HW_DESC_BYTES;
  parm.nFrameWidth = width;
  parm.nFrameHeight = height;
  parm.nRoiWalkWidth = block_width;
  parm.nRoiWalkHeight = block_height;
  parm.eFmt = eDmaFmt_NV12;
  // Rounds the width up to a multiple of 256: 1920 gives 2175 / 256 = 8, so 2048, while 256 stays
  // 256.
  parm.nStride = (width + 255) / 256 * 256;
  return parm;
}

// With a single block there is nothing to overlap: its read is waited for before its write starts,
// and pong stays unused.
TEST(DmaTransfer, OneBlockFrame) {
  EngineLog engines;
  ASSERT_EQ(nDmaTransfer_Move(engines.handle, request(64, 8, 64, 8)), 0);
  EXPECT_THAT(engines.calls, ElementsAre("R prepare", "W prepare", "R update 0,0 64x8 ping",
                                         "W update 0,0 64x8 ping", "R move", "R wait", "W move",
                                         "W wait", "R finish", "W finish"));
}

// The read of each block overlaps the write of the one before, and a buffer is read into only
// after the write out of it has been waited for.
TEST(DmaTransfer, ReadsOneBlockWhileWritingThePrevious) {
  EngineLog engines;
  ASSERT_EQ(nDmaTransfer_Move(engines.handle, request(64, 24, 64, 8)), 0);
  // Three blocks, the first and third in ping, the second in pong. The "W wait" that opens the
  // third group is for the first block's write; it frees ping, and only then does the read engine
  // get the third block. Each update is made while an earlier move is still under way, so the next
  // block is ready to start when the wait returns.
  EXPECT_THAT(engines.calls,
              ElementsAre("R prepare", "W prepare",                                      //
                          "R update 0,0 64x8 ping", "W update 0,0 64x8 ping", "R move",  //
                          "R update 0,8 64x8 pong", "R wait", "R move", "W move",
                          "W update 0,8 64x8 pong",  //
                          "W wait", "R update 0,16 64x8 ping", "R wait", "R move", "W move",
                          "W update 0,16 64x8 ping",  //
                          "W wait", "R wait", "W move", "W wait", "R finish", "W finish"));
}

TEST(DmaTransfer, WithoutAWriteEngineOnlyReads) {
  // The 0 leaves out the write engine. Both blocks are still read into alternating buffers, and
  // the second read starts once the first has been waited for.
  EngineLog engines{{eDmaWaitType_Polling, 0}};
  ASSERT_EQ(nDmaTransfer_Move(engines.handle, request(64, 16, 64, 8)), 0);
  EXPECT_THAT(engines.calls,
              ElementsAre("R prepare", "R update 0,0 64x8 ping", "R move", "R update 0,8 64x8 pong",
                          "R wait", "R move", "R wait", "R finish"));
  t_StStats stats;
  // A nonzero start value shows that the call itself writes the 0 expected below.
  stats.eValid = 7;
  EXPECT_EQ(nDmaApp_transfer_GetStats(engines.handle, &stats), 0);
  EXPECT_EQ(stats.eValid, 0u);
}

// Blocks go down each column, the columns from the left; the last column and row are cut to the
// frame, and the halves share the two block rows around the middle.
TEST(DmaTransfer, WalksColumnsThenRows) {
  // The 1080 lines make 68 block rows of 16, the last at 67 * 16 = 1072 with 8 lines left. Two
  // columns double that to 136 blocks, and with a block width of 1000 the second column keeps 920.
  // Each half has 35 rows: the top one ends with the row at 544 and the bottom one starts with the
  // row at 528, so both cover 528 and 544. Blocks with an even index, counted from 0, use ping.
  const struct {
    int32_t block_width;
    int32_t portion;
    std::vector<std::string> updates;  // The first two and the last.
    size_t blocks;
  } cases[] = {
      {1920,
       DMA_FRAME_PORTION_WHOLE,
       {"R update 0,0 1920x16 ping", "R update 0,16 1920x16 pong", "R update 0,1072 1920x8 pong"},
       68},
      {960,
       DMA_FRAME_PORTION_WHOLE,
       {"R update 0,0 960x16 ping", "R update 0,16 960x16 pong", "R update 960,1072 960x8 pong"},
       136},
      {1000,
       DMA_FRAME_PORTION_WHOLE,
       {"R update 0,0 1000x16 ping", "R update 0,16 1000x16 pong", "R update 1000,1072 920x8 pong"},
       136},
      {1920,
       DMA_FRAME_PORTION_TOP_HALF,
       {"R update 0,0 1920x16 ping", "R update 0,16 1920x16 pong", "R update 0,544 1920x16 ping"},
       35},
      {1920,
       DMA_FRAME_PORTION_BOTTOM_HALF,
       {"R update 0,528 1920x16 ping", "R update 0,544 1920x16 pong",
        "R update 0,1072 1920x8 ping"},
       35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.block_width << " " << c.portion);
    EngineLog engines;
    t_StDmaTransfer_MoveParm parm = request(1920, 1080, c.block_width, 16);
    parm.nFramePortion = c.portion;
    const LogCapture log;
    ASSERT_EQ(nDmaTransfer_Move(engines.handle, parm), 0);
    const std::vector<std::string> reads = engines.of("R update");
    ASSERT_EQ(reads.size(), c.blocks);
    // The inner parentheses keep the commas of the braced list from splitting the macro's
    // arguments. Two first blocks in the same column show that the walk goes down before it goes
    // right.
    EXPECT_THAT((std::vector{reads[0], reads[1], reads.back()}), ElementsAreArray(c.updates));
    for (const char* op : {"R move", "W move", "R wait", "W wait", "W update"}) {
      EXPECT_EQ(engines.of(op).size(), c.blocks) << op;
    }
    // Finish belongs to the frame and not to the block, so the count stays 1 for 35 blocks as for
    // 136.
    EXPECT_EQ(engines.of("R finish").size(), 1u);
    EXPECT_EQ(engines.of("W finish").size(), 1u);
  }
  // The second column starts at the top again.
  EngineLog engines;
  const LogCapture log;
  ASSERT_EQ(nDmaTransfer_Move(engines.handle, request(1920, 1080, 960, 16)), 0);
  // The first column takes the indexes 0 to 67, so 68 is the top of the second. The buffers go on
  // alternating across the column change, which gives ping.
  EXPECT_EQ(engines.of("W update")[68], "W update 960,0 960x16 ping");
}

// The read side takes the overlaps, the write side does not; the last column and row take none.
TEST(DmaTransfer, OverlapsWidenTheReadsOnly) {
  EngineLog engines;
  t_StDmaTransfer_MoveParm parm = request(128, 16, 64, 8);
  parm.nRoiWalk_xOverlap = 4;
  parm.nRoiWalk_yOverlap = 2;
  const LogCapture log;
  ASSERT_EQ(nDmaTransfer_Move(engines.handle, parm), 0);
  // The first read grows from 64x8 to 68x10. The block at 0,8 is in the last row and keeps its 8
  // lines, and the one at 64,0 is in the last column and keeps its width of 64.
  EXPECT_THAT(engines.of("R update"),
              ElementsAre("R update 0,0 68x10 ping", "R update 0,8 68x8 pong",
                          "R update 64,0 64x10 ping", "R update 64,8 64x8 pong"));
  EXPECT_THAT(engines.of("W update"),
              ElementsAre("W update 0,0 64x8 ping", "W update 0,8 64x8 pong",
                          "W update 64,0 64x8 ping", "W update 64,8 64x8 pong"));
  // The L2 frame is described at the size of the widened read, 64 + 4 by 8 + 2, and not at the
  // size of the block.
  EXPECT_EQ(engines.read_descriptors.at(0).stL2Frame.u16W, 68);
  EXPECT_EQ(engines.read_descriptors.at(0).stL2Frame.u16H, 10);
}

TEST(DmaTransfer, RefusesRequestsOutsideTheWalksLimits) {
  // Starts from a request that is accepted, 128x64 in blocks of 64x8, and applies one change, so
  // that a refusal can be put down to that change.
  const auto with = [](auto change) {
    t_StDmaTransfer_MoveParm parm = request(128, 64, 64, 8);
    change(parm);
    return parm;
  };
  using Parm = t_StDmaTransfer_MoveParm;
  // A block may not exceed the frame, and an overlap may not exceed what the last column or row
  // holds: a width of 100 leaves 100 - 64 = 36, so 37 is refused. A half of 24 lines is accepted
  // below, but not with a line of overlap, and a half of 20 lines is refused outright.
  const t_StDmaTransfer_MoveParm cases[] = {
      with([](Parm& p) { p.nSrc = 2, p.nDst = 2; }),
      with([](Parm& p) { p.nDst = 0; }),
      with([](Parm& p) { p.nRoiWalkWidth = 0; }),
      with([](Parm& p) { p.nRoiWalkHeight = -8; }),
      with([](Parm& p) { p.nFrameWidth = 0; }),
      with([](Parm& p) { p.nFrameHeight = 70000; }),
      with([](Parm& p) { p.nRoiWalkWidth = 129; }),  // First block.
      with([](Parm& p) { p.nRoiWalkHeight = 72; }),  // First block.
      with([](Parm& p) { p.nRoiWalk_xOverlap = -1; }),
      with([](Parm& p) { p.nRoiWalk_yOverlap = -1; }),
      with([](Parm& p) { p.nFrameWidth = 100, p.nRoiWalk_xOverlap = 37; }),  // Last column 36.
      with([](Parm& p) { p.nFrameHeight = 60, p.nRoiWalk_yOverlap = 5; }),   // Last row 4.
      with([](Parm& p) { p.nFrameHeight = 20, p.nFramePortion = DMA_FRAME_PORTION_TOP_HALF; }),
      with([](Parm& p) {
        p.nFrameHeight = 24, p.nFramePortion = DMA_FRAME_PORTION_TOP_HALF, p.nRoiWalk_yOverlap = 1;
      }),
      with([](Parm& p) { p.nStride = 65281; }),
      with([](Parm& p) { p.nStride = -256; }),
      with([](Parm& p) { p.eFmt = eDmaFmt_Invalid; }),
      with([](Parm& p) { p.eFmt = eDmaFmt_MAX; }),
  };
  for (const t_StDmaTransfer_MoveParm& parm : cases) {
    EngineLog engines;
    LogCapture log;
    EXPECT_EQ(nDmaTransfer_Move(engines.handle, parm), -1);
    // The checks come before the first prepare, so a refused request leaves the engines as they
    // were, and it logs a single line.
    EXPECT_THAT(engines.calls, IsEmpty());
    EXPECT_EQ(log.take().size(), 1u);
  }
  // The limits themselves are allowed.
  const LogCapture log;
  // Each value sits exactly on its limit: overlaps of 36 and 4 equal the rest in the last column
  // and row, and 65280 is one below the refused stride.
  for (const t_StDmaTransfer_MoveParm& parm :
       {with([](Parm& p) { p.nFrameWidth = 100, p.nRoiWalk_xOverlap = 36; }),
        with([](Parm& p) { p.nFrameHeight = 60, p.nRoiWalk_yOverlap = 4; }),
        with([](Parm& p) { p.nFrameHeight = 24, p.nFramePortion = DMA_FRAME_PORTION_TOP_HALF; }),
        with([](Parm& p) { p.nStride = 65280; })}) {
    EngineLog engines;
    EXPECT_EQ(nDmaTransfer_Move(engines.handle, parm), 0);
  }
}

TEST(DmaTransfer, RawDataMovesAsALumaPlane) {
  EngineLog engines;
  t_StDmaTransfer_MoveParm parm = request(256, 16, 256, 8);
  parm.eFmt = eDmaFmt_RawData;
  ASSERT_EQ(nDmaTransfer_Move(engines.handle, parm), 0);
  // Both engines are told the luma format, although the request itself says raw data.
  EXPECT_EQ(engines.read_descriptors.at(0).eFmt, eDmaFmt_NV12_Y);
  EXPECT_EQ(engines.write_descriptors.at(0).eFmt, eDmaFmt_NV12_Y);
}

// The linear side of a conversion from or to TP10 is described as its P010 twin.
TEST(DmaTransfer, TenBitFamilies) {
  // The P010 twin appears where exactly one side is KOMP, and then on the linear side. With both
  // sides alike TP10 stays as it is, and a P010 request is not changed at all.
  const struct {
    t_eDmaFmt format;
    bool src_komp, dst_komp;
    t_eDmaFmt read, write;
  } cases[] = {
      {eDmaFmt_TP10, false, true, eDmaFmt_P010, eDmaFmt_TP10},
      {eDmaFmt_TP10, true, false, eDmaFmt_TP10, eDmaFmt_P010},
      {eDmaFmt_TP10_Y, false, true, eDmaFmt_P010_Y, eDmaFmt_TP10_Y},
      {eDmaFmt_TP10_UV, true, false, eDmaFmt_TP10_UV, eDmaFmt_P010_UV},
      {eDmaFmt_TP10, false, false, eDmaFmt_TP10, eDmaFmt_TP10},
      {eDmaFmt_TP10, true, true, eDmaFmt_TP10, eDmaFmt_TP10},
      {eDmaFmt_P010, false, true, eDmaFmt_P010, eDmaFmt_P010},
  };
  // The library moves no 10-bit format; here it aligns them as it does NV12.
  const Intercept<nDmaWrapper_GetFmtAlignment> align{
      [](t_eDmaFmt, int komp, t_StDmaWrapper_RoiAlignInfo* pair) {
        // Replaces the format and passes `komp` and `pair` through, so the real function still
        // fills in the result.
        return Intercept<nDmaWrapper_GetFmtAlignment>::real(eDmaFmt_NV12, komp, pair);
      }};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << c.src_komp << c.dst_komp);
    EngineLog engines;
    t_StDmaTransfer_MoveParm parm = request(256, 16, 256, 8);
    parm.eFmt = c.format;
    parm.isSrcKomp = c.src_komp;
    parm.isDstKomp = c.dst_komp;
    ASSERT_EQ(nDmaTransfer_Move(engines.handle, parm), 0);
    EXPECT_EQ(engines.read_descriptors.at(0).eFmt, c.read);
    EXPECT_EQ(engines.write_descriptors.at(0).eFmt, c.write);
  }
}

TEST(DmaTransfer, DestinationStrideOverride) {
  // The request's own stride is 2048, and an override of 0 keeps it. An override below the width,
  // 1280 against 1920, is raised to the width and logs two lines. A KOMP destination ignores the
  // override, and the read side stays at 2048 throughout.
  const struct {
    uint16_t override;
    bool komp;
    uint16_t stride;
    size_t lines;
  } cases[] = {{0, false, 2048, 0},
               {1920, false, 1920, 0},
               {1280, false, 1920, 2},
               {4096, false, 4096, 0},
               {1920, true, 2048, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.override);
    EngineLog engines;
    t_StDmaTransfer_MoveParm parm = request(1920, 16, 1920, 8);
    parm.isDstKomp = c.komp;
    ASSERT_EQ(nDmaApp_transfer_Dst_stride_overwrite_Set(c.override), 0);
    uint16_t stored = 0;
    EXPECT_EQ(nDmaApp_transfer_Dst_stride_overwrite_Get(&stored), 0);
    EXPECT_EQ(stored, c.override);
    LogCapture log;
    ASSERT_EQ(nDmaTransfer_Move(engines.handle, parm), 0);
    EXPECT_EQ(log.take().size(), c.lines);
    EXPECT_EQ(engines.write_descriptors.at(0).stDdrFrame.u16Stride, c.stride);
    EXPECT_EQ(engines.read_descriptors.at(0).stDdrFrame.u16Stride, 2048);
  }
  // The override is set without a handle and outlasts the one in use, so it is put back to 0 for
  // the tests that follow.
  nDmaApp_transfer_Dst_stride_overwrite_Set(0);
}

// A C caller may store any code in a request's format or wait type. One that names none is refused
// as the invalid one is, without being read as the enumeration.
TEST(DmaTransfer, RefusesCodesThatNameNoFormatOrWaitType) {
  for (const int code : {eDmaFmt_MAX + 2, 0x101, -1}) {
    SCOPED_TRACE(code);
    t_StDmaTransfer_OpenParm open{eDmaWaitType_Polling, 1};
    // Copies the bytes of the code into the field, since casting a value outside an enumeration's
    // range can be undefined. This needs the field to be as wide as an int.
    std::memcpy(&open.eWaitType, &code, sizeof code);
    LogCapture log;
    EXPECT_EQ(hDmaTransfer_Open(open), nullptr);
    EXPECT_THAT(log.take(),
                ElementsAre("***\tKOMPDMA:Err: hDmaTransfer_Open: Failed to allocate Read DMA "
                            "Engine\n"));

    EngineLog engines;
    t_StDmaTransfer_MoveParm parm = request(256, 16, 256, 8);
    std::memcpy(&parm.eFmt, &code, sizeof code);
    EXPECT_EQ(nDmaTransfer_Move(engines.handle, parm), -1);
    // take() also empties the capture: the line of the failed open is gone, and just the refused
    // move's line is left.
    EXPECT_THAT(log.take(),
                ElementsAre("***\tKOMPDMA:Err: nDmaTransfer_Move: Invalid format type selected\n"));
    EXPECT_THAT(engines.calls, IsEmpty());
  }
}

// Both engines go back whichever release fails; the result is the write engine's, the last.
TEST(DmaTransfer, CloseReturnsTheLastRelease) {
  for (const int releases_before : {0, 1}) {
    SCOPED_TRACE(releases_before);
    const ResourceWatch resources;
    t_HandleDma_transfer handle = hDmaTransfer_Open({eDmaWaitType_Polling, 1});
    ASSERT_NE(handle, nullptr);
    // Lets `releases_before` releases through and fails the next. With 0 the read engine's release
    // fails and the close still returns 0; with 1 it is the write engine's, and the close returns
    // -1.
    const Fault failed_release{"nDmaWrapper_FreeDma", releases_before};
    EXPECT_EQ(nDmaTransfer_Close(handle), releases_before == 1 ? -1 : 0);
    EXPECT_EQ(resources.engines(), 0u);
  }
}

TEST(DmaTransfer, NullHandles) {
  LogCapture log;
  EXPECT_EQ(nDmaTransfer_Close(nullptr), -1);
  EXPECT_EQ(nDmaTransfer_Move(nullptr, request(64, 8, 64, 8)), -1);
  t_StStats stats;
  EXPECT_EQ(nDmaApp_transfer_GetStats(nullptr, &stats), -1);
  // Two lines for three refused calls: the statistics query returns -1 without logging.
  EXPECT_THAT(log.take(),
              ElementsAre("***\tKOMPDMA:Err: nDmaTransfer_Close: Invalid handle provided\n",
                          "***\tKOMPDMA:Err: nDmaTransfer_Move: Invalid handle provided\n"));
}

}  // namespace
}  // namespace mcnr::test
