// Low-power mode: which sessions an open stream gives back and takes again, and that a failure of
// the second session undoes the first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/platform/kompdma.h>
#include <mcnr/platform/ofe.h>

#include <string>
#include <vector>

#include "engine/dsp_fixtures.h"
#include "support/faults.h"
#include "support/heap_watch.h"
#include "support/interpose.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

// Counts the optical-flow session's stops and starts.
struct SessionWatch {
  // The counters are declared before the two intercepts, so they are initialised before a hook can
  // write them and outlive both hooks.
  int stops = 0;
  int starts = 0;
  Intercept<ofeStopSession> stop{[this](ofeSession session) {
    ++stops;
    // The call is passed on, so the session really stops and a later start acts on a stopped
    // session.
    return Intercept<ofeStopSession>::real(session);
  }};
  Intercept<ofeStartSession> start{[this](ofeSession session) {
    ++starts;
    return Intercept<ofeStartSession>::real(session);
  }};
};

// A null handle means that the stream has given its DMA engine back.
bool holds_dma(const DspStream& stream) { return stream.ctx->dma_ctx.hndl != nullptr; }

TEST(DspLpm, GivesBothSessionsBackOnceAndTakesThemAgainOnce) {
  DspStream stream{open_params(512, 256, IMAGE_FMT_NV12_KOMP)};
  const HeapWatch heap;
  SessionWatch sessions;
  size_t blocks_after_first_round = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(mcnr_enter_lpm(stream.ctx), MCNR_OK);
    // The repeated call must succeed without touching a session: in round 0 the stop count is 1
    // after both calls, not 2.
    EXPECT_EQ(mcnr_enter_lpm(stream.ctx), MCNR_OK);
    EXPECT_EQ(stream.ctx->lpm, 1);
    EXPECT_FALSE(holds_dma(stream));
    EXPECT_EQ(sessions.stops, round + 1);
    EXPECT_EQ(mcnr_exit_lpm(stream.ctx), MCNR_OK);
    EXPECT_EQ(mcnr_exit_lpm(stream.ctx), MCNR_OK);
    EXPECT_EQ(stream.ctx->lpm, 0);
    EXPECT_TRUE(holds_dma(stream));
    EXPECT_EQ(sessions.starts, round + 1);
    // The baseline is taken after a full round, so that only growth from one round to the next
    // counts, not what the first round changes.
    if (round == 0) blocks_after_first_round = heap.live_blocks();
  }
  EXPECT_EQ(heap.live_blocks(), blocks_after_first_round) << "the sessions' blocks come and go";
}

TEST(DspLpm, AStreamWithoutSessionsOnlySwitchesTheFlag) {
  DspStream stream{open_params(512, 256, IMAGE_FMT_NV21, IMAGE_FMT_NV21, 0)};
  SessionWatch sessions;
  // Leaving a mode that the stream is not in succeeds too.
  EXPECT_EQ(mcnr_exit_lpm(stream.ctx), MCNR_OK);
  EXPECT_EQ(mcnr_enter_lpm(stream.ctx), MCNR_OK);
  EXPECT_EQ(stream.ctx->lpm, 1);
  EXPECT_EQ(mcnr_exit_lpm(stream.ctx), MCNR_OK);
  EXPECT_EQ(stream.ctx->lpm, 0);
  EXPECT_EQ(sessions.stops + sessions.starts, 0);
}

// Both directions handle the DMA first and optical flow second. A failed ofeStopSession therefore
// finds the engine already given back and takes it again, while a failed ofeStartSession gives
// back the engine just taken. When the DMA step itself fails, the stream is left without an engine
// either way.
TEST(DspLpm, AFailureLeavesTheModeAndUndoesTheDmaStep) {
  struct Case {
    bool enter;
    const char* function;
    const char* line;
    int lpm_after;
    bool dma_after;
  };
  const std::vector<Case> cases{
      {true, "nDmaWrapper_UnlockCache", "mcnr_enter_lpm: Failed to enter DMA low power mode\n", 0,
       false},
      {true, "ofeStopSession", "mcnr_enter_lpm: Failed to enter OFE low power mode\n", 0, true},
      {false, "hDmaWrapper_AllocDmaSpecifyWaitType",
       "mcnr_exit_lpm: Failed to exit DMA low power mode\n", 1, false},
      {false, "ofeStartSession", "mcnr_exit_lpm: Failed to exit OFE low power mode\n", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    DspStream stream{open_params(512, 256, IMAGE_FMT_NV12, IMAGE_FMT_NV12_KOMP)};
    if (!c.enter) {
      // The mode is entered before the fault is set, as an exit outside the mode would return
      // early and never reach the failing function.
      ASSERT_EQ(mcnr_enter_lpm(stream.ctx), MCNR_OK);
    }
    {
      LogCapture log;
      // The fault ends with this block, so the repeated call below runs without it.
      const Fault fault{c.function};
      EXPECT_NE(c.enter ? mcnr_enter_lpm(stream.ctx) : mcnr_exit_lpm(stream.ctx), MCNR_OK);
      // Shows that the failure came from the function named in the case and not from an earlier
      // step.
      EXPECT_EQ(fault.struck(), c.function);
      EXPECT_EQ(log.take().back(), c.line);
    }
    EXPECT_EQ(stream.ctx->lpm, c.lpm_after);
    EXPECT_EQ(holds_dma(stream), c.dma_after);
    // The same call again, or a close, finds the stream where it was.
    EXPECT_EQ(c.enter ? mcnr_enter_lpm(stream.ctx) : mcnr_exit_lpm(stream.ctx), MCNR_OK);
    EXPECT_EQ(stream.ctx->lpm, c.enter ? 1 : 0);
  }
}

// A stream in low-power mode closes without taking its sessions back, which other streams may
// hold by then, and opens again once there are engines for it.
TEST(DspLpm, CloseInTheModeTakesNoSessionBack) {
  DspStream stream{open_params(512, 256, IMAGE_FMT_NV12_KOMP)};
  ASSERT_EQ(mcnr_enter_lpm(stream.ctx), MCNR_OK);
  std::vector<t_DmaWrapper_DmaEngineHandle> elsewhere;  // Every engine left, as other streams.
  // The loop ends when the allocation returns null, so a close that tried to take an engine back
  // would fail.
  while (t_DmaWrapper_DmaEngineHandle engine =
             hDmaWrapper_AllocDmaSpecifyWaitType(eDmaWaitType_Polling)) {
    elsewhere.push_back(engine);
  }
  ASSERT_FALSE(elsewhere.empty());
  // Made after the mode was entered, so the stop from entering is not counted.
  SessionWatch sessions;
  {
    LogCapture log;
    EXPECT_EQ(mcnr_close(stream.ctx), MCNR_OK);
    EXPECT_THAT(log.take(), testing::IsEmpty());
  }
  EXPECT_EQ(sessions.starts + sessions.stops, 0);
  EXPECT_EQ(stream.state(), MCNR_DSP_API_STATE_SCRATCH_SET);
  EXPECT_EQ(stream.ctx->lpm, 0);
  // The engines go back first, because the reopened stream needs one.
  for (const t_DmaWrapper_DmaEngineHandle engine : elsewhere) nDmaWrapper_FreeDma(engine);
  EXPECT_EQ(mcnr_open(stream.ctx, &stream.params), MCNR_OK);
}

}  // namespace
}  // namespace mcnr::test
