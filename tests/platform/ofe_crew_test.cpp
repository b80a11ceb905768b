#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ofe/crew.h"

namespace ofe {
namespace {

// What the items of one run leave behind: how often each ran, and on which threads. Index 0 is
// the caller's alone: a job keeps what each thread needs by its index.
struct Tally {
  explicit Tally(int items) : runs(items) {}
  std::vector<std::atomic<int>> runs;
  std::atomic<int> bad_threads{0};
  std::atomic<int> by_workers{0};
  int threads = 0;
  std::thread::id caller = std::this_thread::get_id();
};

void count_item(void* context, int item, int thread) {
  auto& tally = *static_cast<Tally*>(context);
  tally.runs[item].fetch_add(1, std::memory_order_relaxed);
  const bool on_caller = std::this_thread::get_id() == tally.caller;
  if (thread < 0 || thread >= tally.threads || (thread == 0) != on_caller) {
    tally.bad_threads.fetch_add(1);
  }
  if (!on_caller) tally.by_workers.fetch_add(1);
}

// Runs back to back, as a pass makes them, and after pauses in which the workers fall asleep:
// each item of each run exactly once, with its own run's context, done when the run returns.
// Restarted crews behave the same.
TEST(OfeCrew, RunsEveryItemOnceBeforeItReturns) {
  constexpr int kItems[] = {0, 1, 7, 8, 9, 100};
  Crew crew;
  for (const int threads : {1, 2, 8}) {
    ASSERT_TRUE(crew.start(threads));
    ASSERT_EQ(crew.threads(), threads);
    for (int round = 0; round < 50; ++round) {
      for (const int items : kItems) {
        SCOPED_TRACE(testing::Message()
                     << threads << " threads, round " << round << ", " << items << " items");
        Tally tally{items};
        tally.threads = threads;
        crew.run(items, count_item, &tally);
        for (int item = 0; item < items; ++item) ASSERT_EQ(tally.runs[item].load(), 1);
        ASSERT_EQ(tally.bad_threads.load(), 0);
      }
      if (round % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    crew.stop();
  }
}

// A pass that comes a pause after the last one runs every item on the calling thread, though the
// items take long enough for woken workers to join; the passes back to back after it spread again.
TEST(OfeCrew, RunsAPassAfterAPauseOnTheCallingThreadAlone) {
  constexpr int kItems = 128;
  const auto slow_item = [](void* context, int item, int thread) {
    count_item(context, item, thread);
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds{100};
    while (std::chrono::steady_clock::now() < end) {
    }
  };
  Crew crew;
  ASSERT_TRUE(crew.start(4));
  const auto pass = [&] {
    Tally tally{kItems};
    tally.threads = crew.threads();
    crew.run(kItems, slow_item, &tally);
    crew.run(kItems, slow_item, &tally, /*last_of_pass=*/true);
    EXPECT_EQ(tally.bad_threads.load(), 0);
    for (const auto& runs : tally.runs) EXPECT_EQ(runs.load(), 2);
    return tally.by_workers.load();
  };
  pass();
  std::this_thread::sleep_for(Crew::kPause + std::chrono::milliseconds{2});
  EXPECT_EQ(pass(), 0);
  EXPECT_GT(pass(), 0);

  // A pass that stops after its first run, as one over a frame that does not decode, ends there:
  // the pass a pause later runs alone, not as a part of it.
  Tally cut{kItems};
  cut.threads = crew.threads();
  crew.run(kItems, slow_item, &cut);
  crew.end_pass();
  EXPECT_GT(cut.by_workers.load(), 0);
  std::this_thread::sleep_for(Crew::kPause + std::chrono::milliseconds{2});
  EXPECT_EQ(pass(), 0);
  crew.stop();
}

}  // namespace
}  // namespace ofe
