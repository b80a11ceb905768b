/*
 * Checks the service's helpers: interpolation, performance figures, the mutex state word, the unit
 * reservation and the debug statistics. Through Intercept a test gets inside a platform call, to
 * count it, to answer in its place or to run code in the middle of it; real() passes the call on
 * to the platform. Log lines are compared whole and in order, so a changed message or an added
 * trace fails a test here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/zr_log.h>
#include <mcnr/platform/nuko.h>
#include <mcnr/service/vpp_svc_mcnr.h>
#include <mcnr/service/vpp_svc_utils.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/interpose.h"
#include "support/log_capture.h"
#include "support/machine.h"

INTERPOSE(nuko_mutex_init, int, (nuko_mutex_t * mutex), (mutex))
INTERPOSE(nuko_mutex_lock, int, (nuko_mutex_t * mutex), (mutex))
INTERPOSE(nuko_mutex_unlock, int, (nuko_mutex_t * mutex), (mutex))
INTERPOSE(nuko_zsu_reserve, int, (unsigned int num_units), (num_units))

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Bit 0 turns on the traces; a test that wants only the errors masks it out again.
constexpr uint32_t kTraces = LogCapture::kWarningsAndErrors | 1;

TEST(Interpolation, FollowsTheSegmentsAndExtendsTheEndOnes) {
  const float pt[] = {1, 2, 4};
  const float target[] = {10, 20, 40};
  const struct {
    float x;
    float y;
  } kCases[] = {{2, 20}, {3, 30}, {4, 40}, {5, 50}, {0, 0}, {1, 10}};
  // For x = 3, between 2 and 4, the result is 20 + (3 - 2) * 20 / 2 = 30. Outside the table the
  // nearest segment's slope carries on, so 5 gives 50 and 0 gives 0.
  for (const auto& c : kCases) EXPECT_EQ(get_interpolated_target(c.x, pt, target, 3), c.y) << c.x;
}

// A NaN once ran past the arrays, as did a table of fewer than two points.
TEST(Interpolation, StaysInsideShortTablesAndKeepsNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float pt[] = {1, 2};
  const float target[] = {10, 20};
  EXPECT_TRUE(std::isnan(get_interpolated_target(nan, pt, target, 2)));
  // One point gives no slope, so its target is the answer for every number. With no points at all
  // the answer is NaN.
  EXPECT_EQ(get_interpolated_target(7, pt, target, 1), 10);
  EXPECT_TRUE(std::isnan(get_interpolated_target(nan, pt, target, 1)));
  EXPECT_TRUE(std::isnan(get_interpolated_target(7, pt, target, 0)));
}

TEST(Interpolation, LogsItsPointsUnderBitZero) {
  const float pt[] = {1, 2};
  const float target[] = {10, 20};
  LogCapture log{kTraces};
  // 3 lies past the last point, so the logged pair is the final segment, from 1 to 2.
  get_interpolated_target(3, pt, target, 2);
  EXPECT_THAT(log.take(),
              ElementsAre("get_internal_ctx_logflag: Enter\n",
                          "get_interpolated_target target_next=20.000000, target_prev=10.000000, "
                          "pt_next=2.000000 pt_prev=1.000000, interp_pt=3.000000\n"));
}

TEST(PerfRequirements, InterpolateOverTheArea) {
  // The two 1280x720 orientations share their figures, since only the area counts, and an empty
  // picture still gets a base load.
  const struct {
    uint16_t width;
    uint16_t height;
    uint32_t mips;
    uint64_t bw;
  } kCases[] = {
      {0, 0, 34, 199999984},          {256, 128, 43, 228444464},     {640, 480, 113, 466666624},
      {720, 480, 123, 500000000},     {1280, 720, 270, 1000000000},  {720, 1280, 270, 1000000000},
      {1440, 1080, 431, 1550000000},  {1920, 1080, 564, 2000000000}, {1920, 1920, 975, 3400000000},
      {3840, 2160, 2151, 7400000000},
  };
  for (const auto& c : kCases) {
    usecase_info_t usecase{};
    usecase.width = c.width;
    usecase.height = c.height;
    // The DMA fields start out nonzero to show which ones the call writes: dma_en is cleared,
    // while the other three keep their sum of 7 + 8 + 9 = 24.
    perf_requirements_t perf{.dma_en = 1, .dma_core_clk = 7, .dma_int_bw = 8, .dma_ext_bw = 9};
    ASSERT_EQ(vpp_svc_get_perf_requirements_mcnr(&usecase, &perf), 0);
    EXPECT_EQ(perf.mips, c.mips) << c.width << "x" << c.height;
    EXPECT_EQ(perf.max_bw_Bps, c.bw) << c.width << "x" << c.height;
    EXPECT_EQ(perf.percent_usage, 100u);
    EXPECT_EQ(perf.dma_en, 0u);
    EXPECT_EQ(perf.dma_core_clk + perf.dma_int_bw + perf.dma_ext_bw, 24u);
  }
  EXPECT_EQ(vpp_svc_get_perf_requirements_mcnr(nullptr, nullptr), PLX_EFAILED);
}

// Counts the RTOS calls while it lives.
struct MutexCalls {
  // The counters are declared before the intercepts, so they are ready before the first call is
  // counted and outlive the hooks that write to them.
  int inits = 0;
  int locks = 0;
  int unlocks = 0;
  Intercept<nuko_mutex_init> init{[this](nuko_mutex_t* m) {
    ++inits;
    return Intercept<nuko_mutex_init>::real(m);
  }};
  Intercept<nuko_mutex_lock> lock{[this](nuko_mutex_t* m) {
    ++locks;
    return Intercept<nuko_mutex_lock>::real(m);
  }};
  Intercept<nuko_mutex_unlock> unlock{[this](nuko_mutex_t* m) {
    ++unlocks;
    return Intercept<nuko_mutex_unlock>::real(m);
  }};
};

TEST(Mutex, StateWordAllowsEachStepOnceInOrder) {
  const MutexCalls calls;
  nuko_mutex_t mutex;
  uint32_t state = 0;
  LogCapture log{kTraces & ~1u};
  // The mutex itself is still uninitialised here, so the state word has to stop both calls before
  // they reach the platform, as the zero counts below confirm.
  EXPECT_EQ(mutex_lock(&mutex, &state), PLX_EFAILED);
  EXPECT_EQ(mutex_unlock(&mutex, &state), PLX_EFAILED);
  EXPECT_THAT(log.take(), ElementsAre("mutex_lock() state is not MUTEX_STATUS_READY 0\n",
                                      "mutex_unlock() state is not MUTEX_STATUS_READY 0\n"));
  EXPECT_EQ(calls.locks + calls.unlocks, 0);

  EXPECT_EQ(mutex_init(&mutex, &state), 0);
  EXPECT_EQ(state, uint32_t{MUTEX_STATUS_READY});
  EXPECT_EQ(mutex_lock(&mutex, &state), 0);
  EXPECT_EQ(mutex_unlock(&mutex, &state), 0);
  EXPECT_EQ(calls.locks + calls.unlocks, 2);

  zr_log_set_mask(kTraces);
  // The word is already at ready, so this init is refused without a second platform call.
  // Initialising again would need a destroy first.
  EXPECT_EQ(mutex_init(&mutex, &state), PLX_EFAILED);
  EXPECT_EQ(calls.inits, 1);
  EXPECT_EQ(mutex_destroy(&mutex, &state), 0);
  EXPECT_EQ(state, uint32_t{MUTEX_STATUS_UNINIT});
  EXPECT_EQ(mutex_destroy(&mutex, &state), PLX_EFAILED);
  std::vector<std::string> lines = log.take();
  // Looking up the log flag leaves traces of its own; without them the list holds just the mutex
  // functions' lines.
  std::erase(lines, "get_internal_ctx_logflag: Enter\n");
  EXPECT_THAT(lines, ElementsAre("Entering mutex_init(), status 2...\n",
                                 "mutex_init() state is not MUTEX_STATUS_UNINIT 2\n",
                                 "Exiting mutex_init()... with retval -2147482623\n",
                                 "Entering mutex_destroy(), status 2...\n",
                                 "Exiting mutex_destroy()... with retval 0\n",
                                 "Entering mutex_destroy(), status 0...\n",
                                 "mutex_destroy() state is not MUTEX_STATUS_READY 0\n",
                                 "Exiting mutex_destroy()... with retval -2147482623\n"));

  // Without bit 3 a refused lock is silent.
  zr_log_set_mask(0);
  EXPECT_EQ(mutex_lock(&mutex, &state), PLX_EFAILED);
  EXPECT_THAT(log.take(), IsEmpty());
  // A word that holds no state is not ready either.
  state = MUTEX_STATUS_NUM;
  EXPECT_EQ(mutex_lock(&mutex, &state), PLX_EFAILED);
  // Of the four lock attempts in this test, only the one made on a ready word got through to the
  // platform.
  EXPECT_EQ(calls.locks, 1);
}

// A second init comes while the first is inside the platform's call, its word in transition.
TEST(Mutex, OneOfConcurrentInitsGoesAhead) {
  nuko_mutex_t mutex;
  uint32_t state = MUTEX_STATUS_UNINIT;
  int inits = 0;
  // Preset to a value that is no state, so that the transition seen later must have been read
  // inside the call.
  uint32_t seen = MUTEX_STATUS_NUM;
  int second = 0;
  const Intercept<nuko_mutex_init> init{[&](nuko_mutex_t* mutex_p) {
    // Only the first entry starts a rival, or a second init that got this far would start another
    // in turn. Joining the thread here makes the overlap certain without timing, but it also means
    // that the second init must refuse at once: if it waited for the first, neither would finish.
    if (inits++ == 0) {
      seen = state;
      std::thread{[&] { second = mutex_init(&mutex, &state); }}.join();
    }
    return Intercept<nuko_mutex_init>::real(mutex_p);
  }};
  EXPECT_EQ(mutex_init(&mutex, &state), 0);
  EXPECT_EQ(seen, uint32_t{MUTEX_STATUS_TRANSITION});
  EXPECT_EQ(second, PLX_EFAILED);
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(state, uint32_t{MUTEX_STATUS_READY});
}

TEST(ZsuReserve, MapsThePlatformsAnswers) {
  // A positive answer is passed on as the number of units. -1 and NUKO_ZSU_RESERVE_HELD become 0,
  // and the invalid code, 0 or another negative number becomes -1.
  const struct {
    int answer;
    int result;
  } kCases[] = {{3, 3},  {-1, 0}, {NUKO_ZSU_RESERVE_HELD, 0}, {NUKO_ZSU_RESERVE_INVALID, -1},
                {0, -1}, {-7, -1}};
  const UseUnits units{6};
  for (const auto& c : kCases) {
    unsigned int asked = 0;
    // The real function is not called, so nothing is reserved and no zsu_unreserve is needed. The
    // request is for the 6 units set above, although the argument is 0.
    const Intercept<nuko_zsu_reserve> reserve{[&](unsigned int n) {
      asked = n;
      return c.answer;
    }};
    EXPECT_EQ(zsu_reserve(0), c.result) << c.answer;
    EXPECT_EQ(asked, 6u);
  }
  EXPECT_EQ(zsu_lock(NUKO_ZSU_MODE_128B, 12345), 128);
  EXPECT_EQ(zsu_unlock(), 0);
}

TEST(ZsuReserve, NeedsUnits) {
  const UseUnits none{0};
  bool asked = false;
  const Intercept<nuko_zsu_reserve> reserve{[&](unsigned int) {
    asked = true;
    // This answer would count as success, so the -1 below can only come from zsu_reserve itself,
    // before it asks the platform.
    return 1;
  }};
  EXPECT_EQ(zsu_reserve(2), -1);
  EXPECT_FALSE(asked);
}

TEST(ZsuReserve, ReservesAndGivesBackTheRealUnits) {
  // The low byte holds the number of units, which is what a reservation of them all returns.
  const int units = nuko_zsu_get_units() & 0xff;
  EXPECT_EQ(zsu_reserve(0), units);
  EXPECT_EQ(zsu_reserve(1), 0);  // Held already.
  zsu_unreserve();
  // Asking for one unit succeeds only because the earlier reservation was given back first.
  EXPECT_EQ(zsu_reserve(1), 1);
  zsu_unreserve();
}

TEST(DebugStats, CountsThousandsAndLogsTheSummary) {
  debug_t stats;
  initDebug(&stats);
  LogCapture log{kTraces};
  // With no values the mean stays 0 instead of dividing by a zero count, and the minimum still has
  // its starting value, the largest 32-bit number.
  logDebug("empty", &stats);
  EXPECT_EQ(stats.mean, 0u);
  for (const uint32_t value : {1500u, 3500u, 999u}) addDebugVal(&stats, value);
  // Each value is cut to whole thousands before it is added: 1 + 3 + 0 = 4, so 999 adds nothing to
  // the total, though it still becomes the minimum.
  EXPECT_EQ(stats.total, 4u);
  logDebug("three", &stats);
  EXPECT_EQ(stats.mean, 1000u);  // Thousands divided by the count: 4 / 3.
  std::vector<std::string> lines = log.take();
  std::erase(lines, "get_internal_ctx_logflag: Enter\n");
  EXPECT_THAT(lines, ElementsAre("empty\n", "cnt=0, min=4294967295, mean=0, max=0\n", "three\n",
                                 "cnt=3, min=999, mean=1000, max=3500\n"));

  initDebug(&stats);
  addDebugVal(&stats, UINT32_MAX);
  // 4294967295 / 1000, rounded down.
  EXPECT_EQ(stats.total, 4294967u);
  EXPECT_EQ(stats.max, UINT32_MAX);
}

}  // namespace
}  // namespace mcnr::test
