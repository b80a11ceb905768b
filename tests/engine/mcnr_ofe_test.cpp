// The optical-flow adapter over the library: its lifecycle, what it refuses, and that every failing
// step leaves the adapter as it was and nothing behind.
#include "engine/mcnr_ofe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene.h"
#include "support/faults.h"
#include "support/guarded_buffer.h"
#include "support/heap_watch.h"
#include "support/interpose.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint32_t kWidth = 256;  // A stride the library accepts as it is.
constexpr uint32_t kHeight = 128;
// A plain NV12 frame of this size takes 256 * 128 * 3 / 2 = 49152 bytes, a quarter of the 196608
// reserved here.
constexpr uint32_t kFrameBytes = 3 * 65536;  // Room for a KOMP frame too.
// The pan of each frame against the one before. Both values have to fit the signed fields of a
// vector record: 9 bits for x, 7 bits for y.
constexpr int kPanX = 6;
constexpr int kPanY = -4;

// x is the low 9 bits, y the 7 bits above them. The left shift on the unsigned value drops the
// higher bits, and the right shift on the signed one carries the sign down. The record 0xF806
// gives x = 6, and y = 124 - 128 = -4 from its upper field.
int32_t decoded_x(uint32_t record) { return static_cast<int32_t>(record << 23) >> 23; }
int32_t decoded_y(uint32_t record) { return static_cast<int32_t>(record << 16) >> 25; }

// Runs while the members of Adapter are being initialised. A failed query is reported but does not
// stop the test, because a function that returns a value can't use ASSERT.
uint32_t mbi_size(int32_t format) {
  mbi_fmt_desc_t desc{};
  EXPECT_EQ(mbi_fmt_get_desc_from_frame_params(format, kWidth, kHeight, &desc), 0);
  return desc.mbi_size;
}

// The descriptor borrows the memory, so the buffer must outlive it. The size is passed separately
// from the buffer, and a descriptor can claim less than there is, which the tests of open rely on.
buf_desc_t desc_of(const GuardedBuffer& buffer, uint32_t size) {
  return {.fd = -1, .ptr = buffer.data(), .size = size, .offset = 0, .cookie = 0, .mapped = 0};
}

// The engine's four optical-flow buffers and an adapter context over them.
struct Adapter {
  // The body can use the buffers because the members are initialised before it runs. There is no
  // destructor to undo a registration or an open, so each test closes and deregisters by itself,
  // in that order.
  Adapter() {
    EXPECT_EQ(mcnr_ofe_init(&ctx, 0), MCNR_OK);
    EXPECT_EQ(image_fmt_nv12_get_desc_padded(kWidth, kHeight, kWidth, kHeight, &fmt), 0);
    for (int k = 0; k < 2; ++k) frm[k] = desc_of(frame_mem[k], kFrameBytes);
    mbi_desc[0] = desc_of(vector_mem, vector_mem.size());
    mbi_desc[1] = desc_of(stats_mem, stats_mem.size());
    const mbi_fmt_desc_t formats[] = {
        {MBI_FMT_OFE_DUNE_8x8_MV, 0, 0, vector_mem.size()},
        {MBI_FMT_OFE_DUNE_8x8_STATS, 0, 0, stats_mem.size()},
    };
    EXPECT_EQ(mbi_init(&vectors, &formats[0], &mbi_desc[0]), 0);
    EXPECT_EQ(mbi_init(&stats, &formats[1], &mbi_desc[1]), 0);
  }

  // Registers in a fixed order: frame 0, frame 1, vectors, statistics. The tests that strike the
  // nth ofeMemRegister count on it; letting three calls through hits the statistics.
  int register_bufs() { return mcnr_ofe_register_bufs(&ctx, frm, 2, mbi_desc, 2); }
  int open() { return mcnr_ofe_open(&ctx, &fmt); }
  // Frame `cur` against frame `prev`, as the engine asks for it.
  int process(int cur, int first_frame) {
    // With two frame buffers the previous frame is always the other one: process(1, 1) sets buffer
    // 1 against buffer 0, and process(0, 0) the reverse.
    return mcnr_ofe_process(&ctx, &frm[cur], &frm[1 - cur], &vectors, &stats, MCNR_OFE_DIR_BWD,
                            first_frame);
  }

  // Frames k of a pan over the landscape, into frame buffer k % 2.
  void render(int k) {
    // Frame k overwrites frame k - 2, so frame 2 may be drawn only once the pass over frames 0 and
    // 1 is done. The second plane starts right after the luma, at byte 256 * 128 = 32768. Objects
    // are left out so that the pan is the only motion.
    scene::Frame frame{frame_mem[k % 2].data(), frame_mem[k % 2].data() + kWidth * kHeight,
                       static_cast<int>(kWidth), static_cast<int>(kHeight), kWidth};
    scene::render(frame, k, {.pan_x = kPanX, .pan_y = kPanY, .objects = false});
  }

  // The share of the picture's vector records that are the pan.
  double share_on_pan() const {
    const uint32_t* records = reinterpret_cast<const uint32_t*>(vector_mem.data());
    // One record for each 8x8 block: 32 * 16 = 512. A share above 0.9 therefore takes at least 461
    // records that match the pan in both x and y.
    const uint32_t count = kWidth / 8 * (kHeight / 8);
    uint32_t on_pan = 0;
    for (uint32_t i = 0; i < count; ++i) {
      on_pan += decoded_x(records[i]) == kPanX && decoded_y(records[i]) == kPanY;
    }
    return static_cast<double>(on_pan) / count;
  }

  // What must hold after deregistration and after a registration that was rolled back. Lengths and
  // flags in the context are not looked at, so they may keep old values.
  bool empty() const {
    return !ctx.session && !ctx.handle && !ctx.pimage_frm && !ctx.pmem_frm && !ctx.pmem_mbi &&
           ctx.num_frm == 0 && ctx.num_mbi == 0;
  }

  GuardedBuffer frame_mem[2]{GuardedBuffer{kFrameBytes, 1}, GuardedBuffer{kFrameBytes, 2}};
  GuardedBuffer vector_mem{mbi_size(MBI_FMT_OFE_DUNE_8x8_MV)};
  GuardedBuffer stats_mem{mbi_size(MBI_FMT_OFE_DUNE_8x8_STATS)};
  buf_desc_t frm[2]{};
  buf_desc_t mbi_desc[2]{};
  image_fmt_desc_t fmt{};
  mbi_t vectors{};
  mbi_t stats{};
  mcnr_ofe_ctx_t ctx{};
};

// One adapter goes through registration, open, two passes with a stop between them, close, a
// second open and a second registration. Each log.take() clears what was captured, so the last
// check for an empty log covers everything after the refused pass.
TEST(OfeAdapter, FollowsThePanAcrossTheLifecycle) {
  Adapter adapter;
  LogCapture log;
  HeapWatch heap;
  ASSERT_EQ(adapter.register_bufs(), MCNR_OK);
  ASSERT_EQ(adapter.open(), MCNR_OK);
  EXPECT_GE(adapter.ctx.frm_len, kWidth * kHeight);
  EXPECT_LE(adapter.ctx.mvec_len, adapter.vector_mem.size());
  EXPECT_LE(adapter.ctx.stat_len, adapter.stats_mem.size());
  // The baseline for the passes. It is taken after open, whose allocations live until the adapter
  // is closed or deregistered.
  const size_t blocks_when_open = heap.live_blocks();

  adapter.render(0);
  adapter.render(1);
  ASSERT_EQ(adapter.process(1, 1), MCNR_OK);
  EXPECT_GT(adapter.share_on_pan(), 0.9);
  const auto* stats = reinterpret_cast<const ofeOpticalFlowStats*>(adapter.stats_mem.data());
  // The picture moves, so the match found for the first block must cost less than the one without
  // motion.
  EXPECT_LT(stats[0].nSad, stats[0].nZeroSad);

  // A stopped session runs no pass; started again, it continues the sequence.
  ASSERT_EQ(mcnr_ofe_enter_lpm(&adapter.ctx), MCNR_OK);
  // The arguments are the same as those of the pass that succeeds below, so only the stopped
  // session can be the cause of the failure.
  EXPECT_EQ(adapter.process(0, 0), MCNR_ERR);
  EXPECT_THAT(log.take(),
              ElementsAre(HasSubstr("mcnr_ofe_process : ofeOpticalFlow_Sync failed 5")));
  ASSERT_EQ(mcnr_ofe_exit_lpm(&adapter.ctx), MCNR_OK);
  adapter.render(2);
  // The old records already show the pan. Without this wipe, a second pass that wrote nothing
  // would still reach the share checked below.
  std::fill_n(adapter.vector_mem.data(), adapter.vector_mem.size(), 0);
  ASSERT_EQ(adapter.process(0, 0), MCNR_OK);
  EXPECT_GT(adapter.share_on_pan(), 0.9);
  EXPECT_EQ(heap.live_blocks(), blocks_when_open) << "a pass allocates nothing";

  mcnr_ofe_close(&adapter.ctx);
  EXPECT_EQ(adapter.ctx.handle, nullptr);
  // Close gives up the handle but keeps the registrations, so open needs no new call of
  // register_bufs.
  EXPECT_EQ(adapter.open(), MCNR_OK) << "a closed adapter opens again";
  mcnr_ofe_close(&adapter.ctx);
  mcnr_ofe_deregister_bufs(&adapter.ctx);
  EXPECT_TRUE(adapter.empty());
  EXPECT_EQ(heap.live_blocks(), 0u);
  EXPECT_THAT(log.take(), testing::IsEmpty());
  EXPECT_EQ(adapter.register_bufs(), MCNR_OK) << "an emptied adapter registers again";
  mcnr_ofe_deregister_bufs(&adapter.ctx);
}

// Both refusals must come before a session is created, and the second must leave the first
// registration untouched.
TEST(OfeAdapter, RegistrationRefusesTooFewBuffersAndAFullContext) {
  Adapter adapter;
  LogCapture log;
  int sessions = 0;
  // Counts and forwards to the real function, so the registration that is accepted still gets a
  // working session.
  Intercept<ofeCreateSession> count{[&](auto... args) {
    ++sessions;
    return Intercept<ofeCreateSession>::real(args...);
  }};
  const char* const kTooFew =
      "mcnr_ofe_register_bufs : Buffer requirements not met (num_frm >= 2, num_mbi >= 2)";
  EXPECT_EQ(mcnr_ofe_register_bufs(&adapter.ctx, adapter.frm, 1, adapter.mbi_desc, 2), MCNR_ERR);
  EXPECT_EQ(mcnr_ofe_register_bufs(&adapter.ctx, adapter.frm, 2, adapter.mbi_desc, 1), MCNR_ERR);
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr(kTooFew), HasSubstr(kTooFew)));
  EXPECT_EQ(sessions, 0);

  ASSERT_EQ(adapter.register_bufs(), MCNR_OK);
  // A copy of the context's members before the refused call. Only the pointers are compared
  // afterwards, to show that the call neither replaced nor cleared them.
  const mcnr_ofe_ctx_t registered = adapter.ctx;
  EXPECT_EQ(adapter.register_bufs(), MCNR_ERR);
  EXPECT_THAT(log.take(),
              ElementsAre(HasSubstr("mcnr_ofe_register_bufs : Context is wrong state, deregister "
                                    "buffers first")));
  EXPECT_EQ(adapter.ctx.session, registered.session);
  EXPECT_EQ(adapter.ctx.pmem_frm, registered.pmem_frm);
  EXPECT_EQ(sessions, 1);
  EXPECT_EQ(adapter.open(), MCNR_OK) << "the first registration still stands";
  mcnr_ofe_close(&adapter.ctx);
  mcnr_ofe_deregister_bufs(&adapter.ctx);
}

// Three registrations succeed and the fourth fails. The rollback must then release the vectors
// before the two frames, and in the frames' own order.
TEST(OfeAdapter, RollbackOfRegistrationDeregistersMotionInfoFirst) {
  Adapter adapter;
  LogCapture log;
  HeapWatch heap;
  std::vector<const void*> deregistered;
  Intercept<ofeMemDeregister> watch{[&](ofeSession session, ofeMem* mem) {
    deregistered.push_back(mem->pAddress);
    return Intercept<ofeMemDeregister>::real(session, mem);
  }};
  {
    // Three calls pass and the fourth is struck, which is mbi 1. The scope ends the fault before
    // the registration is tried again below.
    const Fault fault{"ofeMemRegister", 3};
    EXPECT_EQ(adapter.register_bufs(), MCNR_ERR);
  }
  EXPECT_THAT(log.take(),
              ElementsAre(HasSubstr("mcnr_ofe_register_bufs : ofeRegisterBuffer mbi 1 failed")));
  EXPECT_THAT(deregistered, ElementsAre(adapter.vector_mem.data(), adapter.frame_mem[0].data(),
                                        adapter.frame_mem[1].data()));
  EXPECT_TRUE(adapter.empty());
  EXPECT_EQ(heap.live_blocks(), 0u);
  EXPECT_EQ(adapter.register_bufs(), MCNR_OK);
  mcnr_ofe_deregister_bufs(&adapter.ctx);
}

// Each step of a stream's life, in order. A failing one is retried without the fault, which shows
// that it left the adapter as it found it.
struct Step {
  const char* name;
  // Returns MCNR_OK or the step's error. It must bear being run a second time right after a
  // failure.
  std::function<int(Adapter&)> run;
};

// The order matters, as each step needs the state left by those before it. The first pass also
// expects frames 0 and 1 to be drawn already.
const Step kSteps[] = {
    {"register", [](Adapter& a) { return a.register_bufs(); }},
    {"open", [](Adapter& a) { return a.open(); }},
    {"first pass", [](Adapter& a) { return a.process(1, 1); }},
    {"enter lpm", [](Adapter& a) { return mcnr_ofe_enter_lpm(&a.ctx); }},
    {"exit lpm", [](Adapter& a) { return mcnr_ofe_exit_lpm(&a.ctx); }},
    {"next pass",
     [](Adapter& a) {
       // Drawn here because buffer 0 holds frame 0 until the first pass is over. A retry draws the
       // same frame over itself.
       a.render(2);
       return a.process(0, 0);
     }},
};

TEST(OfeAdapter, EachFailingStepUndoesItselfAndLeaksNothing) {
  const struct {
    const char* function;
    // Calls let through before the one that fails, counted over the whole life. For
    // ofeStartSession, 0 strikes the call in open and 1 the call in exit lpm.
    int calls_before;
    const char* step;
    const char* line;  // Null for none.
  } kCases[] = {
      {"ofeCreateSession", 0, "register", "mcnr_internal_ofe_init : ofeCreateSession failed"},
      {"calloc", 0, "register", nullptr},
      {"calloc", 2, "register", nullptr},
      {"ofeMemRegister", 0, "register", "mcnr_ofe_register_bufs : ofeRegisterBuffer frm 0 failed"},
      {"ofeMemRegister", 1, "register", "mcnr_ofe_register_bufs : ofeRegisterBuffer frm 1 failed"},
      {"ofeMemRegister", 2, "register", "mcnr_ofe_register_bufs : ofeRegisterBuffer mbi 0 failed"},
      {"ofeQueryImageInfo", 0, "open", "mcnr_ofe_open : ofeQueryImageInfo failed"},
      {"ofeInitOpticalFlow", 0, "open", "mcnr_ofe_open : ofeInitOpticalFlow failed"},
      {"ofeRegisterOpticalFlowImageBuf", 1, "open",
       "mcnr_ofe_open : ofeRegisterOpticalFlowImageBuf frm 1 failed"},
      {"ofeStartSession", 0, "open", "mcnr_ofe_open : ofeStartSession failed"},
      {"ofeOpticalFlow_Sync", 0, "first pass", "mcnr_ofe_process : ofeOpticalFlow_Sync failed 8"},
      {"ofeStopSession", 0, "enter lpm", "mcnr_ofe_enter_lpm : ofeStopSession failed"},
      {"ofeStartSession", 1, "exit lpm", "mcnr_ofe_exit_lpm : ofeStartSession failed"},
      {"ofeOpticalFlow_Sync", 1, "next pass", "mcnr_ofe_process : ofeOpticalFlow_Sync failed 8"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(testing::Message() << test.function << " after " << test.calls_before);
    Adapter adapter;
    // Drawn before the heap watch and the fault exist, so that neither has to do with the
    // rendering.
    adapter.render(0);
    adapter.render(1);
    LogCapture log;
    HeapWatch heap;
    // Buffers and images registered with the library and not deregistered since.
    int registered = 0;
    // Only successful calls move the count. A refused registration needs no release, and a refused
    // release leaves the entry counted, so the zero at the end means that each success was paired.
    const auto count = [&](ofeStatus status, int step) {
      if (status == OFE_SUCCESS) registered += step;
      return status;
    };
    Intercept<ofeMemRegister> buffer_in{
        [&](auto... args) { return count(Intercept<ofeMemRegister>::real(args...), 1); }};
    Intercept<ofeMemDeregister> buffer_out{
        [&](auto... args) { return count(Intercept<ofeMemDeregister>::real(args...), -1); }};
    Intercept<ofeRegisterOpticalFlowImageBuf> image_in{[&](auto... args) {
      return count(Intercept<ofeRegisterOpticalFlowImageBuf>::real(args...), 1);
    }};
    Intercept<ofeDeregisterOpticalFlowImageBuf> image_out{[&](auto... args) {
      return count(Intercept<ofeDeregisterOpticalFlowImageBuf>::real(args...), -1);
    }};
    {
      // Allocations are counted from the session on, so that only the adapter's own are struck.
      std::optional<Fault> fault;
      const bool allocation = std::string_view{test.function} == "calloc";
      // Other faults are armed at once, since one of them is to strike ofeCreateSession itself.
      if (!allocation) fault.emplace(test.function, test.calls_before);
      Intercept<ofeCreateSession> arm{[&](auto... args) {
        ofeSession session = Intercept<ofeCreateSession>::real(args...);
        // Armed once only. The retry of register creates a session again, and arming anew there
        // would make the second attempt fail as well.
        if (!fault) fault.emplace(test.function, test.calls_before);
        return session;
      }};
      int failed = 0;
      for (const Step& step : kSteps) {
        // A step that succeeds needs no more checks here. A failing one must be the step named in
        // the row, with exactly the row's line in the log.
        if (step.run(adapter) == MCNR_OK) continue;
        ++failed;
        EXPECT_EQ(std::string{step.name}, test.step);
        EXPECT_EQ(fault->struck(), test.function);
        if (test.line) {
          EXPECT_THAT(log.take(), ElementsAre(HasSubstr(test.line)));
        } else {
          EXPECT_THAT(log.take(), testing::IsEmpty());
        }
        // Nothing is cleaned up before the retry. If the failed step had left a registration or a
        // handle behind, this call would be refused or the counts below would not return to zero.
        EXPECT_EQ(step.run(adapter), MCNR_OK) << step.name << " again";
      }
      // Catches both a fault that no step reported and one that made a later step fail too.
      EXPECT_EQ(failed, 1) << "steps that failed";
      ASSERT_TRUE(fault);
      EXPECT_EQ(fault->struck(), test.function);
    }
    // These vectors come from the last pass, so the stream still follows the pan after the failure
    // and the retry.
    EXPECT_GT(adapter.share_on_pan(), 0.9);
    mcnr_ofe_close(&adapter.ctx);
    mcnr_ofe_deregister_bufs(&adapter.ctx);
    EXPECT_TRUE(adapter.empty());
    EXPECT_EQ(heap.live_blocks(), 0u);
    EXPECT_EQ(registered, 0);
    EXPECT_THAT(log.take(), testing::IsEmpty());
  }
}

// A failure while tearing down is logged but does not end the work: the remaining steps still run
// and the context ends up empty.
TEST(OfeAdapter, CloseAndDeregistrationRunEveryStepPastAFailure) {
  const struct {
    const char* function;
    const char* line;
  } kCases[] = {
      {"ofeStopSession", "mcnr_ofe_close : ofeStopSession failed"},
      {"ofeDeregisterOpticalFlowImageBuf",
       "mcnr_ofe_close : ofeDeregisterOpticalFlowImageBuf frm[0] failed"},
      {"ofeDeInitOpticalFlow", "mcnr_ofe_close : ofeDeInitOpticalFlow failed"},
      {"ofeMemDeregister", "mcnr_ofe_deregister_bufs : ofeDeregisterBuffer mvec 0 failed"},
      {"ofeDeleteSession", "mcnr_internal_ofe_term : ofeDeleteSession failed"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.function);
    Adapter adapter;
    LogCapture log;
    HeapWatch heap;
    ASSERT_EQ(adapter.register_bufs(), MCNR_OK);
    ASSERT_EQ(adapter.open(), MCNR_OK);
    {
      // With no count given the first call is struck, as the rows that name frm[0] and mvec 0
      // show. The fault spans both calls because some rows strike in close and others in
      // deregistration.
      const Fault fault{test.function};
      mcnr_ofe_close(&adapter.ctx);
      EXPECT_EQ(adapter.ctx.handle, nullptr);
      mcnr_ofe_deregister_bufs(&adapter.ctx);
      EXPECT_EQ(fault.struck(), test.function);
    }
    // Other lines are allowed next to the expected one, since the steps that run after the failed
    // one may report trouble of their own.
    EXPECT_THAT(log.take(), Contains(HasSubstr(test.line)));
    EXPECT_TRUE(adapter.empty());
    EXPECT_EQ(heap.live_blocks(), 0u);
    EXPECT_EQ(adapter.register_bufs(), MCNR_OK) << "the adapter is empty";
    mcnr_ofe_deregister_bufs(&adapter.ctx);
  }
}

// Registration accepts the short descriptors; the sizes are compared with the stream only in open,
// and before any image is registered.
TEST(OfeAdapter, OpenRefusesBuffersTooSmallForTheStream) {
  const struct {
    const char* name;
    std::function<void(Adapter&)> shrink;
    const char* line;
  } kCases[] = {
      // Each a byte short of what the library asks for.
      {"frame", [](Adapter& a) { a.frm[1].size = kWidth * kHeight - 1; },
       "mcnr_ofe_open : Registered frame buffers don't meet resolution requirement"},
      {"vectors", [](Adapter& a) { a.mbi_desc[0].size = a.vector_mem.size() - 1; },
       "mcnr_ofe_open : Registered mvec buffers don't meet size requirement"},
      {"statistics", [](Adapter& a) { a.mbi_desc[1].size = a.stats_mem.size() - 1; },
       "mcnr_ofe_open : Registered stat buffers don't meet size requirement"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    Adapter adapter;
    test.shrink(adapter);
    LogCapture log;
    int images = 0;
    Intercept<ofeRegisterOpticalFlowImageBuf> count{[&](auto... args) {
      ++images;
      return Intercept<ofeRegisterOpticalFlowImageBuf>::real(args...);
    }};
    ASSERT_EQ(adapter.register_bufs(), MCNR_OK);
    EXPECT_EQ(adapter.open(), MCNR_ERR);
    EXPECT_THAT(log.take(), ElementsAre(HasSubstr(test.line)));
    EXPECT_EQ(images, 0);
    EXPECT_EQ(adapter.ctx.handle, nullptr);
    // No close is needed, since the refused open left no handle.
    mcnr_ofe_deregister_bufs(&adapter.ctx);
    EXPECT_THAT(log.take(), testing::IsEmpty());
  }
}

// NV12 and NV21 differ only in the order of their chroma bytes, so both map to the same luma
// format. The KOMP pair maps to the compressed one.
TEST(OfeAdapter, OpenAsksForTheLumaOfTheFrameFormat) {
  const struct {
    int32_t fmt;
    ofeColorFormat luma;
  } kCases[] = {
      {IMAGE_FMT_NV12, OFE_COLORFORMAT_GRAY_8BIT},
      {IMAGE_FMT_NV21, OFE_COLORFORMAT_GRAY_8BIT},
      {IMAGE_FMT_NV12_KOMP, OFE_COLORFORMAT_GRAY_KOMP},
      {IMAGE_FMT_NV21_KOMP, OFE_COLORFORMAT_GRAY_KOMP},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.fmt);
    Adapter adapter;
    std::vector<ofeColorFormat> queried;
    Intercept<ofeQueryImageInfo> watch{[&](ofeColorFormat format, auto... args) {
      queried.push_back(format);
      return Intercept<ofeQueryImageInfo>::real(format, args...);
    }};
    adapter.fmt.fmt = test.fmt;
    ASSERT_EQ(adapter.register_bufs(), MCNR_OK);
    EXPECT_EQ(adapter.open(), MCNR_OK);
    // Matching the whole list also shows that open asks just once.
    EXPECT_THAT(queried, ElementsAre(test.luma));
    mcnr_ofe_close(&adapter.ctx);
    mcnr_ofe_deregister_bufs(&adapter.ctx);
  }
}

TEST(OfeAdapter, APassFindsItsBuffersByAddressAndOrdersTheFrames) {
  Adapter adapter;
  ASSERT_EQ(adapter.register_bufs(), MCNR_OK);
  ASSERT_EQ(adapter.open(), MCNR_OK);
  struct Call {
    const void* first;
    const void* second;
    uint32_t first_frame;
    const void* vectors;
    const void* stats;
  };
  std::vector<Call> calls;
  // Stands in for the library and does not forward, so no search runs and no vectors are written.
  // The addresses it notes are all that the cases compare.
  Intercept<ofeOpticalFlow_Sync> watch{[&](ofeHandle, ofeImage* first, ofeImage* second,
                                           uint32_t first_frame, uint32_t,
                                           ofeOpticalFlowOutput* output) {
    calls.push_back({first->pBuffer->pAddress, second->pBuffer->pAddress, first_frame,
                     output->pMotionVector->pAddress, output->pStats->pAddress});
    return OFE_SUCCESS;
  }};
  const void* cur = adapter.frame_mem[1].data();
  const void* prev = adapter.frame_mem[0].data();
  const void* vectors = adapter.vector_mem.data();
  const void* stats = adapter.stats_mem.data();
  const struct {
    int32_t dir;
    int first_frame;
    Call call;
  } kCases[] = {
      {MCNR_OFE_DIR_FWD, 0, {cur, prev, 0, vectors, stats}},
      {MCNR_OFE_DIR_BWD, 1, {prev, cur, 1, vectors, stats}},
      {7, 5, {prev, cur, 1, vectors, stats}},
  };
  for (const auto& test : kCases) {
    calls.clear();
    EXPECT_EQ(mcnr_ofe_process(&adapter.ctx, &adapter.frm[1], &adapter.frm[0], &adapter.vectors,
                               &adapter.stats, test.dir, test.first_frame),
              MCNR_OK);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, test.call.first) << test.dir;
    EXPECT_EQ(calls[0].second, test.call.second) << test.dir;
    EXPECT_EQ(calls[0].first_frame, test.call.first_frame) << test.first_frame;
    EXPECT_EQ(calls[0].vectors, test.call.vectors);
    EXPECT_EQ(calls[0].stats, test.call.stats);
  }

  // A buffer that is not registered, as either frame or either result, stops the pass before the
  // library sees it.
  GuardedBuffer stranger{kFrameBytes};
  const buf_desc_t stranger_desc = desc_of(stranger, kFrameBytes);
  mbi_t stranger_mbi{};
  const mbi_fmt_desc_t stranger_fmt{MBI_FMT_OFE_DUNE_8x8_MV, 0, 0, kFrameBytes};
  ASSERT_EQ(mbi_init(&stranger_mbi, &stranger_fmt, &stranger_desc), 0);
  const struct {
    const buf_desc_t* cur;
    const buf_desc_t* prev;
    const mbi_t* vectors;
    const mbi_t* stats;
  } kStrangers[] = {
      {&stranger_desc, &adapter.frm[0], &adapter.vectors, &adapter.stats},
      {&adapter.frm[1], &stranger_desc, &adapter.vectors, &adapter.stats},
      {&adapter.frm[1], &adapter.frm[0], &stranger_mbi, &adapter.stats},
      {&adapter.frm[1], &adapter.frm[0], &adapter.vectors, &stranger_mbi},
  };
  // Drops the call recorded by the last case above, so that the check for no calls covers the
  // strangers alone.
  calls.clear();
  for (const auto& test : kStrangers) {
    LogCapture log;
    EXPECT_EQ(mcnr_ofe_process(&adapter.ctx, test.cur, test.prev, test.vectors, test.stats,
                               MCNR_OFE_DIR_BWD, 0),
              MCNR_ERR);
    EXPECT_THAT(log.take(), ElementsAre(HasSubstr("mcnr_ofe_process : OF buffers look incorrect")));
  }
  EXPECT_TRUE(calls.empty());
  mcnr_ofe_close(&adapter.ctx);
  mcnr_ofe_deregister_bufs(&adapter.ctx);
}

TEST(OfeAdapter, LimitsAndTheSessionCallback) {
  EXPECT_EQ(mcnr_ofe_get_max_width(), 1920u);
  EXPECT_EQ(mcnr_ofe_get_max_height(), 1920u);
  EXPECT_EQ(mcnr_ofe_get_width_alignment(), 8u);
  // The test width of 256 is twice this alignment, so it needs no padding.
  EXPECT_EQ(mcnr_ofe_get_stride_alignment(), 128u);
  EXPECT_EQ(mcnr_ofe_get_height_alignment(), 8u);
  EXPECT_EQ(mcnr_ofe_supported(), 1);

  mcnr_ofe_ctx_t ctx{};
  // A nonzero argument is stored as 1, whatever its value.
  EXPECT_EQ(mcnr_ofe_init(&ctx, 3), MCNR_OK);
  EXPECT_EQ(ctx.secure_sess, 1);
  LogCapture log;
  // Called directly with no session: the callback finds the adapter through its last argument.
  ofeSessionCb(nullptr, OFE_EVENT_SESSION_ERROR, &ctx);
  EXPECT_EQ(ctx.session_err, 1);
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr("ofeSessionCb : Session Error")));
  // A second init clears the error and the secure flag. This context holds no buffers or session,
  // so there is nothing to release first.
  EXPECT_EQ(mcnr_ofe_init(&ctx, 0), MCNR_OK);
  EXPECT_EQ(ctx.secure_sess, 0);
  EXPECT_EQ(ctx.session_err, 0);
}

}  // namespace
}  // namespace mcnr::test
