#include <mcnr/foundation/zr_atomic.h>
#include <mcnr/foundation/zr_os.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/interpose.h"

namespace mcnr::test {
namespace {

uint32_t load(const zr_atomic_uint32_t& word) {
  return __atomic_load_n(&word.atomic_, __ATOMIC_SEQ_CST);
}

// Counts the wakes, and passes them on.
struct WakeCounter : Intercept<nuko_futex_wake> {
  WakeCounter()
      : Intercept{[this](void* address, int count) {
          ++wakes;
          return real(address, count);
        }} {}
  std::atomic<int> wakes{0};
};

TEST(Atomic, AddsUnlessTheWordHoldsTheExcludedValue) {
  struct Case {
    uint32_t word, value, unless, after;
  };
  for (const Case& c : {Case{2, uint32_t(-1), 0, 1}, Case{0, uint32_t(-1), 0, 0}, Case{5, 3, 7, 8},
                        Case{7, 3, 7, 7}, Case{~0u, 1, 0, 0}}) {
    zr_atomic_uint32_t word{.atomic_ = c.word};
    EXPECT_EQ(zr_atomic_impl_zentara_fetch_add_unless32(&word, c.value, c.unless), c.word);
    EXPECT_EQ(word.type_holder_, c.after) << c.word << " + " << c.value << " unless " << c.unless;
  }
  zr_atomic_int_t signed_word{.atomic_ = -3};
  EXPECT_EQ(zr_atomic_impl_zentara_fetch_add_unless32(&signed_word, -2, 0), -3);
  EXPECT_EQ(zr_atomic_impl_zentara_xchg32(&signed_word, 4), -5);
  EXPECT_EQ(zr_atomic_impl_zentara_fetch_dec32(&signed_word), 4);
  EXPECT_EQ(zr_atomic_impl_zentara_fetch_inc32(&signed_word), 3);
  EXPECT_EQ(signed_word.type_holder_, 4);
}

// As the filter hands out strips: every number below the end goes to exactly one thread.
TEST(Atomic, FetchAndIncrementHandsEachNumberOutOnce) {
  constexpr int kEnd = 100000;
  constexpr int kThreads = 8;
  zr_atomic_int_t next{};
  std::vector<std::atomic<int>> taken(kEnd);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int k; (k = zr_atomic_impl_zentara_fetch_inc32(&next)) < kEnd;) ++taken[k];
    });
  }
  for (auto& thread : threads) thread.join();
  for (int k = 0; k < kEnd; ++k) ASSERT_EQ(taken[k], 1) << k;
}

TEST(Semaphore, DownTakesOneAtOnceAndUpWithoutSleeperCallsNobody) {
  const WakeCounter counter;
  zr_fsem_t fsem;
  zr_fsem_init(&fsem, 2);
  zr_fsem_down(&fsem);
  EXPECT_EQ(load(fsem.sem), 1u);
  zr_fsem_up(&fsem);
  EXPECT_EQ(load(fsem.sem), 2u);
  EXPECT_EQ(counter.wakes, 0);
  zr_fsem_init(&fsem, 0);
  EXPECT_FALSE(zr_fsem_impl_try_down(&fsem));
  EXPECT_EQ(load(fsem.sem), 0u);
}

TEST(Semaphore, SleeperIsWokenByOneUp) {
  const WakeCounter counter;
  zr_fsem_t fsem;
  zr_fsem_init(&fsem, 0);
  std::thread sleeper{[&] { zr_fsem_down(&fsem); }};
  while (load(fsem.num_waiters) == 0) std::this_thread::sleep_for(std::chrono::microseconds{50});
  zr_fsem_up(&fsem);
  sleeper.join();
  EXPECT_EQ(load(fsem.sem), 0u);
  EXPECT_EQ(load(fsem.num_waiters), 0u);
  EXPECT_EQ(counter.wakes, 1);
}

// Two threads hand a plain counter back and forth: no post is lost, and each up publishes the
// counter to the down that takes it (a race here is what the thread sanitizer looks for).
TEST(Semaphore, HandsOverBetweenTwoThreads) {
  constexpr int kRounds = 20000;
  zr_fsem_t ping, pong;
  zr_fsem_init(&ping, 0);
  zr_fsem_init(&pong, 0);
  int counter = 0;
  std::thread other{[&] {
    for (int i = 0; i < kRounds; ++i) {
      zr_fsem_down(&ping);
      ++counter;
      zr_fsem_up(&pong);
    }
  }};
  for (int i = 0; i < kRounds; ++i) {
    ++counter;
    zr_fsem_up(&ping);
    zr_fsem_down(&pong);
  }
  other.join();
  EXPECT_EQ(counter, 2 * kRounds);
}

// More threads than the host has cores, most of them asleep at any time.
TEST(Semaphore, CountsEveryUnitUnderContention) {
  constexpr int kProducers = 8;
  constexpr int kConsumers = 12;
  constexpr int kUnitsPerConsumer = 4000;
  constexpr int kUnitsPerProducer = kConsumers * kUnitsPerConsumer / kProducers;
  zr_fsem_t fsem;
  zr_fsem_init(&fsem, 0);
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  threads.reserve(kConsumers + kProducers);
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      for (int i = 0; i < kUnitsPerConsumer; ++i) {
        zr_fsem_down(&fsem);
        ++taken;
      }
    });
  }
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&] {
      for (int i = 0; i < kUnitsPerProducer; ++i) zr_fsem_up(&fsem);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(taken, kConsumers * kUnitsPerConsumer);
  EXPECT_EQ(load(fsem.sem), 0u);
  EXPECT_EQ(load(fsem.num_waiters), 0u);
}

}  // namespace
}  // namespace mcnr::test
