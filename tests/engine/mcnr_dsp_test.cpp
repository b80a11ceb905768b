// The engine's context: the queries, creation and release, the controls, and the state machine's
// refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_dsp_api.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/dsp_fixtures.h"
#include "support/faults.h"
#include "support/heap_watch.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Checks the engine's context from the queries that need none, through creation and release, to
// the controls and the state machine. Creation is tried on the heap, in storage of the caller's
// and with each call failing in turn. The later tests bring a Dsp fixture through initialized,
// scratch set, opened and low power, the order in which the engine lets them be entered. A refused
// call is judged by its result code and its log lines, and by the state or controls it must leave
// as they were.
TEST(DspQueries, GiveTheLimitsOfTheEngine) {
  EXPECT_EQ(mcnr_get_min_width(), 256u);
  EXPECT_EQ(mcnr_get_min_height(), 128u);
  EXPECT_EQ(mcnr_get_max_width(), 1920u);
  EXPECT_EQ(mcnr_get_max_height(), 1920u);
  EXPECT_EQ(mcnr_query_gen_internal_mbi(), 1);
  EXPECT_EQ(mcnr_query_komp_supported(), 1);
  EXPECT_EQ(mcnr_get_num_scratch_req(), 6u);
  EXPECT_EQ(mcnr_get_ctx_size(), sizeof(mcnr_ctx));
  // Null pointers are accepted here along with a count of 0, unlike in the calls that refuse a
  // null argument.
  EXPECT_EQ(mcnr_get_crc_arr(nullptr, nullptr, 0), MCNR_OK);
}

TEST(DspQueries, AcceptNv12AndNv21InBothLayoutsAndTheMotionInfoTheParserReads) {
  std::vector<int32_t> formats;
  // The sweep runs from -1 to one past the last format, so values off both ends are asked too.
  // Formats are collected in rising order, which is the order ElementsAre expects.
  for (int32_t fmt = -1; fmt <= IMAGE_MAX_FMT + 1; ++fmt) {
    if (mcnr_query_fmt_supported(fmt)) formats.push_back(fmt);
  }
  EXPECT_THAT(formats, ElementsAre(IMAGE_FMT_NV12, IMAGE_FMT_NV21, IMAGE_FMT_NV12_KOMP,
                                   IMAGE_FMT_NV21_KOMP));
  std::vector<int32_t> mbi_formats;
  // Goes one past MBI_FMT_OFE_DUNE_8x8_STATS. That format is itself asked about and has to be
  // refused, as it is missing from the expected list.
  for (int32_t fmt = -1; fmt <= MBI_FMT_OFE_DUNE_8x8_STATS + 1; ++fmt) {
    if (mcnr_query_mbi_fmt_supported(fmt)) mbi_formats.push_back(fmt);
  }
  EXPECT_THAT(mbi_formats, ElementsAre(MBI_FMT_OFE_DUNE_8x8, MBI_FMT_OFE_DUNE_8x8_MV));
}

TEST(DspInit, OnTheHeapOrInTheCallersStorage) {
  HeapWatch heap;
  mcnr_ctx_t ctx = nullptr;
  // Without storage the engine allocates the context and marks it `local`, and mcnr_term has to
  // free it.
  ASSERT_EQ(mcnr_init(&ctx, 0, nullptr), MCNR_OK);
  EXPECT_EQ(ctx->local, 1);
  EXPECT_EQ(ctx->state, MCNR_DSP_API_STATE_INITIALIZED);
  EXPECT_EQ(mcnr_term(ctx), MCNR_OK);
  EXPECT_EQ(heap.live_blocks(), 0u);

  // Elements of max_align_t give the storage an alignment fit for the context. The added element
  // covers the remainder of the division: 100 bytes in elements of 32 give 3 + 1 = 4, or 128
  // bytes.
  std::vector<std::max_align_t> storage(mcnr_get_ctx_size() / sizeof(std::max_align_t) + 1);
  // The second argument asks for a secure session, which `secure_sess` shows below; the storage is
  // the third.
  ASSERT_EQ(mcnr_init(&ctx, 1, storage.data()), MCNR_OK);
  EXPECT_EQ(static_cast<void*>(ctx), storage.data());
  EXPECT_EQ(ctx->local, 0);
  EXPECT_EQ(ctx->ofe_ctx.secure_sess, 1);
  EXPECT_EQ(mcnr_term(ctx), MCNR_OK);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

// A call on a stream not yet opened traces the frame count before it is refused: a context made
// in storage that held other bytes counts from 0 all the same.
TEST(DspInit, ACallBeforeTheFirstOpenTracesFrameZero) {
  std::vector<std::max_align_t> storage(mcnr_get_ctx_size() / sizeof(std::max_align_t) + 1);
  // Bytes of 0xff would make a count that mcnr_init failed to clear show as something other than
  // 0.
  std::memset(storage.data(), 0xff, storage.size() * sizeof storage[0]);
  mcnr_ctx_t ctx = nullptr;
  ASSERT_EQ(mcnr_init(&ctx, 0, storage.data()), MCNR_OK);
  {
    // The frame count is a trace line, so the capture is opened for everything and the line is
    // looked for among the others.
    LogCapture log{LogCapture::kEverything};
    EXPECT_EQ(mcnr_process(ctx, nullptr, 0, nullptr, nullptr), MCNR_ERR_CALL_SEQ);
    EXPECT_TRUE(contains(log.take(), "mcnr_process_main: 0\n"));
  }
  EXPECT_EQ(mcnr_term(ctx), MCNR_OK);
}

TEST(DspInit, EveryFailureLeavesNoContextAndNothingHeld) {
  // Each pass lets one more call succeed before the fault, so every step of mcnr_init fails once.
  // The loop ends at the first pass in which nothing is struck.
  for (int calls_before = 0;; ++calls_before) {
    SCOPED_TRACE(calls_before);
    const HeapWatch heap;
    // The pointer starts as a non-null value that is not a context, so finding null afterwards
    // proves that the failing call wrote it.
    mcnr_ctx_t ctx = reinterpret_cast<mcnr_ctx_t>(&ctx);
    LogCapture log;
    const Fault fault{Fault::kAnyFunction, calls_before};
    const int ret = mcnr_init(&ctx, 0, nullptr);
    if (fault.struck().empty()) {
      ASSERT_EQ(ret, MCNR_OK);
      EXPECT_EQ(mcnr_term(ctx), MCNR_OK);
      break;
    }
    // The very first call is the allocation of the context and has its own code and line. A later
    // failure need only return something other than MCNR_OK.
    if (fault.struck() == "malloc" && calls_before == 0) {
      EXPECT_EQ(ret, MCNR_ERR_MEM);
      EXPECT_THAT(log.take(), ElementsAre("Unable to allocate context\n"));
    }
    EXPECT_NE(ret, MCNR_OK);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
}

TEST(DspInit, WithoutAVectorUnitFailsWithTheDriversLine) {
  const UseUnits no_units{0};
  LogCapture log;
  const HeapWatch heap;
  mcnr_ctx_t ctx = nullptr;
  EXPECT_EQ(mcnr_init(&ctx, 0, nullptr), MCNR_ERR);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(heap.live_blocks(), 0u) << "the context is freed";
  // Only the last line is compared, as other lines may come before it.
  EXPECT_THAT(log.take().back(), "Failed to initialize algo ctx, ret: 1\n");
}

TEST(DspControls, StartAtTheDefaultsAndRefuseAnInvalidSetInEveryState) {
  Dsp dsp;
  const mcnr_open_params_t params = open_params(256, 128, IMAGE_FMT_NV12_KOMP, IMAGE_FMT_NV12);
  mcnr_ctrls_t current;
  mcnr_ctrls_t defaults;
  ASSERT_EQ(mcnr_get_ctrls(dsp.ctx, &current), MCNR_OK);
  ASSERT_EQ(mcnr_get_default_ctrls(dsp.ctx, &defaults), MCNR_OK);
  // memcmp compares every byte of the two structures, padding included, so the getters have to
  // fill them alike.
  EXPECT_EQ(std::memcmp(&current, &defaults, sizeof current), 0);
  EXPECT_EQ(defaults.algo_ctrls.mode, MCNR_ALGO_CTRLS_MODE_AUTO);
  EXPECT_EQ(defaults.algo_ctrls.gauss_var, 271u);
  EXPECT_EQ(defaults.algo_ctrls.luma_blend, 56u);
  EXPECT_EQ(defaults.algo_ctrls.chroma_blend, 30u);

  // Each state entered from the one before: a valid set is taken, an invalid one refused with the
  // controls left as they were.
  const struct {
    const char* name;
    std::function<int()> enter;
  } kStates[] = {
      {"initialized", [] { return MCNR_OK; }},
      {"scratch set", [&] { return dsp.set_scratch(); }},
      {"opened", [&] { return dsp.open(params); }},
      {"low power", [&] { return mcnr_enter_lpm(dsp.ctx); }},
  };
  // The values run from 40 to 43 over the four states. As each differs from the last, a set that
  // was accepted but not stored would show up as the old value.
  uint32_t luma_blend = 40;  // Another valid value in each state.
  for (const auto& state : kStates) {
    SCOPED_TRACE(state.name);
    ASSERT_EQ(state.enter(), MCNR_OK);
    mcnr_ctrls_t manual = defaults;
    manual.algo_ctrls.mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
    manual.algo_ctrls.luma_blend = luma_blend++;
    EXPECT_EQ(mcnr_set_ctrls(dsp.ctx, &manual), MCNR_OK);

    // Differs from the accepted set in one field only, so the blend of 65 is what gets it refused.
    mcnr_ctrls_t invalid = manual;
    invalid.algo_ctrls.luma_blend = 65;
    {
      LogCapture log;
      EXPECT_EQ(mcnr_set_ctrls(dsp.ctx, &invalid), MCNR_ERR);
      EXPECT_THAT(log.take().back(), "Received invalid ctrls\n");
    }
    ASSERT_EQ(mcnr_get_ctrls(dsp.ctx, &current), MCNR_OK);
    // Compared with `manual`, this shows both that the valid set was stored and that the refused
    // one did not overwrite any part of it.
    EXPECT_EQ(std::memcmp(&current, &manual, sizeof current), 0);
  }
}

// Every call that takes a pointer refuses a null one first, silently, whatever the state.
TEST(DspCalls, RefuseANullPointerWithoutALine) {
  Dsp dsp;
  mcnr_ctx_t ctx = dsp.ctx;
  // An empty group is enough, since the null context is refused before the group is looked at. For
  // the same reason `ctrls` below is left without values.
  const buf_desc_grp_t grp{};
  const mcnr_open_params_t params = open_params(256, 128);
  mcnr_ctrls_t ctrls;
  buf_desc_grp_alloc_req_t* no_req = nullptr;
  const std::vector<std::function<int()>> calls{
      [&] { return mcnr_init(nullptr, 0, nullptr); },
      [&] { return mcnr_term(nullptr); },
      [&] { return mcnr_get_default_ctrls(nullptr, &ctrls); },
      [&] { return mcnr_get_default_ctrls(ctx, nullptr); },
      [&] { return mcnr_set_ctrls(nullptr, &ctrls); },
      [&] { return mcnr_set_ctrls(ctx, nullptr); },
      [&] { return mcnr_get_ctrls(nullptr, &ctrls); },
      [&] { return mcnr_get_ctrls(ctx, nullptr); },
      [&] { return mcnr_get_scratch_req(no_req, MCNR_SCRATCH_MAX); },
      [&] { return mcnr_set_scratch_from_buf_desc_grp(nullptr, &grp, 0); },
      [&] { return mcnr_set_scratch_from_buf_desc_grp(ctx, nullptr, 0); },
      [&] { return mcnr_set_scratch_from_buf_desc_arr(nullptr, dsp.scratch.desc, 6); },
      [&] { return mcnr_set_scratch_from_buf_desc_arr(ctx, nullptr, 6); },
      [&] { return mcnr_unset_scratch(nullptr); },
      [&] { return mcnr_open(nullptr, &params); },
      [&] { return mcnr_open(ctx, nullptr); },
      [&] { return mcnr_close(nullptr); },
      [&] { return mcnr_enter_lpm(nullptr); },
      [&] { return mcnr_exit_lpm(nullptr); },
  };
  // One capture spans all the calls, so a line from any of them fails the check after the loop.
  LogCapture log;
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i](), MCNR_ERR_NULL_ARG) << "call " << i;
  }
  EXPECT_THAT(log.take(), IsEmpty());
  EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_INITIALIZED);
}

// A context brought to one of the states a refusal is tested in.
enum class At { kInitialized, kScratchSet, kOpened, kLowPower };

// One call with the states that must refuse it and the line it logs there. States left out of
// `states` are skipped and not tested for success: closing in low power, for example, is not tried
// here.
struct Refusal {
  const char* call;
  std::vector<At> states;
  std::function<int(Dsp&)> run;
  const char* line;
};

TEST(DspStates, ACallInTheWrongStateIsRefusedWithItsLineAndChangesNothing) {
  // Makes a group of the fixture's own six descriptors. From start 0 it passes the length test,
  // which the group form makes before the state test, so the state is what refuses it.
  const auto grp_of = [](Dsp& dsp) { return buf_desc_grp_t{dsp.scratch.desc, MCNR_SCRATCH_MAX}; };
  const std::vector<Refusal> refusals{
      {"set scratch (array)",
       {At::kScratchSet, At::kOpened},
       [](Dsp& dsp) { return dsp.set_scratch(); },
       "Attempting to set scratch from incorrect state\n"},
      {"set scratch (group)",
       {At::kScratchSet, At::kOpened},
       [&](Dsp& dsp) {
         const buf_desc_grp_t grp = grp_of(dsp);
         return mcnr_set_scratch_from_buf_desc_grp(dsp.ctx, &grp, 0);
       },
       "Attempting to set scratch from incorrect state\n"},
      {"open",
       {At::kInitialized, At::kOpened, At::kLowPower},
       [](Dsp& dsp) { return dsp.open(open_params(256, 128)); },
       "Attempting to open MCNR from incorrect state\n"},
      {"close",
       {At::kInitialized, At::kScratchSet},
       [](Dsp& dsp) { return mcnr_close(dsp.ctx); },
       "Attempting to close MCNR from incorrect state\n"},
      {"unset",
       {At::kInitialized, At::kOpened, At::kLowPower},
       [](Dsp& dsp) { return mcnr_unset_scratch(dsp.ctx); },
       "Attempting to unset scratch from incorrect state, MCNRmust be closed first.\n"},
      {"enter low power",
       {At::kInitialized, At::kScratchSet},
       [](Dsp& dsp) { return mcnr_enter_lpm(dsp.ctx); },
       "mcnr_enter_lpm: Attempting to enter low power mode from an incorrect state\n"},
      {"exit low power",
       {At::kInitialized, At::kScratchSet},
       [](Dsp& dsp) { return mcnr_exit_lpm(dsp.ctx); },
       "mcnr_exit_lpm: Attempting to exit low power mode from an incorrect state\n"},
      {"term",
       {At::kScratchSet, At::kOpened, At::kLowPower},
       [](Dsp& dsp) { return mcnr_term(dsp.ctx); },
       "Attempting to terminate MCNR from incorrect state\n"},
  };
  // Each state gets a fresh fixture, and the steps below add up: low power goes through set, open
  // and mcnr_enter_lpm. All refusals for that state then run on the same context, so one that
  // changed it would also disturb those after it.
  for (const At at : {At::kInitialized, At::kScratchSet, At::kOpened, At::kLowPower}) {
    Dsp dsp;
    if (at != At::kInitialized) {
      ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
    }
    if (at == At::kOpened || at == At::kLowPower) {
      ASSERT_EQ(dsp.open(open_params(256, 128)), MCNR_OK);
    }
    if (at == At::kLowPower) {
      ASSERT_EQ(mcnr_enter_lpm(dsp.ctx), MCNR_OK);
    }
    // The low power flag is kept apart from the state value, so both are recorded and compared
    // after each refusal.
    const int32_t state = dsp.state();
    const int lpm = dsp.ctx->lpm;
    for (const Refusal& refusal : refusals) {
      if (std::find(refusal.states.begin(), refusal.states.end(), at) == refusal.states.end()) {
        continue;
      }
      SCOPED_TRACE(std::string{refusal.call} + " in state " + std::to_string(int(at)));
      // A new capture for each refusal, so the single expected line can only come from that call.
      LogCapture log;
      EXPECT_EQ(refusal.run(dsp), MCNR_ERR_CALL_SEQ);
      EXPECT_THAT(log.take(), ElementsAre(refusal.line));
      EXPECT_EQ(dsp.state(), state);
      EXPECT_EQ(dsp.ctx->lpm, lpm);
    }
  }
}

}  // namespace
}  // namespace mcnr::test
