#include <mcnr/platform/nuko.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

namespace mcnr::test {
namespace {

struct Seen {
  std::atomic<bool> released{true};  // The thread notes what it sees once this holds.
  std::atomic<int> runs{0};
  std::atomic<int> priority{0};
  std::atomic<uintptr_t> local{0};  // The address of a variable on the thread's stack.
};

void note(void* arg) {
  auto* seen = static_cast<Seen*>(arg);
  while (!seen->released) std::this_thread::yield();
  const int local = 0;
  seen->local = reinterpret_cast<uintptr_t>(&local);
  seen->priority = nuko_thread_get_priority(nuko_thread_get_id());
  ++seen->runs;
}

// Polls `done` until it holds or a few seconds have passed; whether it held.
template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{5};
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  return true;
}

TEST(NukoThread, RunsWithItsAttributesOnAStackOfItsOwn) {
  nuko_thread_attr_t attr;
  nuko_thread_attr_init(&attr);
  EXPECT_EQ(attr.priority, NUKO_THREAD_DEFAULT_PRIORITY);
  EXPECT_EQ(attr.detach_state, NUKO_THREAD_DETACHED);
  // A stack of the DSP's size: accepted, and too small for the host, so it must go unused.
  constexpr uint8_t kUnused = 0xa5;
  alignas(64) static uint8_t dsp_stack[32 * 1024];
  std::fill(std::begin(dsp_stack), std::end(dsp_stack), kUnused);
  attr.stack_addr = dsp_stack;
  attr.stack_size = sizeof dsp_stack;
  attr.priority = 100;
  attr.detach_state = NUKO_THREAD_JOINABLE;
  std::strcpy(attr.name, "nuko worker");
  Seen seen;
  nuko_thread_t thread;
  ASSERT_EQ(nuko_thread_create(&thread, &attr, note, &seen), NUKO_EOK);
  int status = -1;
  EXPECT_EQ(nuko_thread_join(thread, &status), NUKO_EOK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.priority, 100);
  // The thread's variables lay elsewhere, and nothing wrote over the pattern.
  const auto start = reinterpret_cast<uintptr_t>(dsp_stack);
  EXPECT_TRUE(seen.local < start || seen.local >= start + sizeof dsp_stack);
  EXPECT_TRUE(std::all_of(std::begin(dsp_stack), std::end(dsp_stack),
                          [](uint8_t b) { return b == kUnused; }));
  EXPECT_NE(nuko_thread_join(thread, nullptr), NUKO_EOK);  // Once only.
  EXPECT_EQ(nuko_thread_get_priority(thread), -1);
}

TEST(NukoThread, RefusesWhatItCannotRun) {
  nuko_thread_attr_t attr;
  nuko_thread_attr_init(&attr);
  nuko_thread_t thread;
  EXPECT_EQ(nuko_thread_create(&thread, &attr, nullptr, nullptr), NUKO_EINVALID);
  attr.detach_state = 7;
  EXPECT_EQ(nuko_thread_create(&thread, &attr, note, nullptr), NUKO_EINVALID);
  EXPECT_EQ(nuko_thread_join(nuko_thread_get_id(), nullptr), NUKO_EINVALID);
}

// While it runs, the thread is known here; once it has ended, it is not.
TEST(NukoThread, EndsADetachedThreadByItself) {
  nuko_thread_attr_t attr;
  nuko_thread_attr_init(&attr);
  Seen seen;
  seen.released = false;
  nuko_thread_t thread;
  ASSERT_EQ(nuko_thread_create(&thread, &attr, note, &seen), NUKO_EOK);
  EXPECT_NE(nuko_thread_join(thread, nullptr), NUKO_EOK);
  EXPECT_EQ(nuko_thread_get_priority(thread), NUKO_THREAD_DEFAULT_PRIORITY);
  seen.released = true;
  EXPECT_TRUE(eventually([&] { return nuko_thread_get_priority(thread) == -1; }));
  EXPECT_EQ(seen.runs, 1);
}

TEST(NukoFutex, WaitsOnlyWhileTheWordHoldsTheValue) {
  uint32_t word = 1;
  EXPECT_EQ(nuko_futex_wait(&word, 0), NUKO_EOK);  // Returns at once.
  EXPECT_EQ(nuko_futex_wake(&word, 1), 0);

  // While the word holds 0 the waiter sleeps on it, and goes back to sleep when woken.
  std::atomic<uint32_t> shared{0};
  std::thread waiter{[&] {
    while (shared.load() == 0) nuko_futex_wait(&shared, 0);
  }};
  EXPECT_TRUE(eventually([&] { return nuko_futex_wake(&shared, 1) == 1; }));
  // Back asleep, it is woken by no count below 1, though the kernel's call wakes one for those.
  std::this_thread::sleep_for(std::chrono::milliseconds{10});
  for (const int count : {0, -1, INT_MIN}) EXPECT_EQ(nuko_futex_wake(&shared, count), 0) << count;
  shared = 1;
  nuko_futex_wake(&shared, 1);
  waiter.join();
}

TEST(NukoMutex, KeepsOutEveryOtherThread) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  nuko_mutex_t mutex;
  ASSERT_EQ(nuko_mutex_init(&mutex), NUKO_EOK);
  int counter = 0;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        nuko_mutex_lock(&mutex);
        ++counter;
        nuko_mutex_unlock(&mutex);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_EQ(nuko_mutex_destroy(&mutex), NUKO_EOK);
  static_assert(sizeof(nuko_mutex_t) == 16 && alignof(nuko_mutex_t) == 8);
}

// A thread that finds the mutex held falls asleep on it; the unlock that follows must wake it.
TEST(NukoMutex, WakesTheThreadThatSleepsOnIt) {
  nuko_mutex_t mutex;
  ASSERT_EQ(nuko_mutex_init(&mutex), NUKO_EOK);
  ASSERT_EQ(nuko_mutex_lock(&mutex), NUKO_EOK);
  std::atomic<bool> locked{false};
  std::thread waiter{[&] {
    nuko_mutex_lock(&mutex);
    locked = true;
    nuko_mutex_unlock(&mutex);
  }};
  std::this_thread::sleep_for(std::chrono::milliseconds{10});
  EXPECT_FALSE(locked);
  EXPECT_EQ(nuko_mutex_unlock(&mutex), NUKO_EOK);
  waiter.join();
  EXPECT_TRUE(locked);
}

TEST(NukoMemory, GivesZeroedWholePagesOfTheDefaultPool) {
  nuko_mem_pool_t pool;
  EXPECT_EQ(nuko_mem_pool_attach("OTHER_POOL", &pool), NUKO_EINVALID);
  ASSERT_EQ(nuko_mem_pool_attach("DEFAULT_PHYSPOOL", &pool), NUKO_EOK);
  nuko_mem_region_attr_t attr;
  nuko_mem_region_attr_init(&attr);
  nuko_mem_region_attr_set_cache_mode(&attr, NUKO_MEM_CACHE_WRITETHROUGH_NONL2CACHEABLE);
  nuko_mem_region_attr_set_perms(&attr, NUKO_PERM_READ | NUKO_PERM_WRITE);
  const size_t page = sysconf(_SC_PAGESIZE);
  nuko_mem_region_t region;
  EXPECT_EQ(nuko_mem_region_create(&region, SIZE_MAX, pool, &attr), NUKO_EMEM);
  EXPECT_EQ(nuko_mem_region_create(&region, 0, pool, &attr), NUKO_EINVALID);
  EXPECT_EQ(nuko_mem_region_create(&region, page, pool + 1, &attr), NUKO_EINVALID);
  nuko_mem_region_attr_t got;
  ASSERT_EQ(nuko_mem_region_create(&region, page, pool, &attr), NUKO_EOK);
  ASSERT_EQ(nuko_mem_region_attr_get(region, &got), NUKO_EOK);
  EXPECT_EQ(got.size, page);  // A whole page is not rounded up to another.
  EXPECT_EQ(nuko_mem_region_delete(region), NUKO_EOK);
  ASSERT_EQ(nuko_mem_region_create(&region, page + 1, pool, &attr), NUKO_EOK);
  ASSERT_EQ(nuko_mem_region_attr_get(region, &got), NUKO_EOK);
  EXPECT_EQ(got.size, 2 * page);
  EXPECT_EQ(got.cache_mode, NUKO_MEM_CACHE_WRITETHROUGH_NONL2CACHEABLE);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(got.virtaddr) % page, 0u);
  auto* bytes = static_cast<uint8_t*>(got.virtaddr);
  EXPECT_TRUE(std::all_of(bytes, bytes + got.size, [](uint8_t b) { return b == 0; }));
  bytes[got.size - 1] = 1;  // The whole of the last page is the region's.
  const auto address = reinterpret_cast<nuko_addr_t>(bytes);
  EXPECT_EQ(nuko_lookup_physaddr(address), address);
  EXPECT_EQ(
      nuko_mem_cache_clean(address, got.size, NUKO_MEM_CACHE_FLUSH_INVALIDATE, NUKO_MEM_DCACHE),
      NUKO_EOK);
  EXPECT_EQ(nuko_mem_region_delete(region), NUKO_EOK);
}

TEST(NukoUnits, AreTheProcessesCpusAtMostEight) {
  cpu_set_t cpus;
  ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
  const int expected = std::min(CPU_COUNT(&cpus), 8);
  EXPECT_EQ(nuko_zsu_get_units(), expected << 8 | expected);

  EXPECT_EQ(nuko_zsu_reserve(0), NUKO_ZSU_RESERVE_INVALID);
  EXPECT_EQ(nuko_zsu_reserve(expected + 1), NUKO_ZSU_RESERVE_INVALID);
  EXPECT_EQ(nuko_zsu_reserve(expected), expected);
  EXPECT_EQ(nuko_zsu_reserve(1), NUKO_ZSU_RESERVE_HELD);
  EXPECT_EQ(nuko_zsu_cancel_reserve(), NUKO_EOK);
  EXPECT_EQ(nuko_zsu_reserve(1), 1);
  nuko_zsu_cancel_reserve();
}

// Each end of the ticks' span is read between two readings of the host clock, so that in
// microseconds it lies between the host's inner span and its outer one.
TEST(NukoClock, CountsForwardInMicroseconds) {
  using Clock = std::chrono::steady_clock;
  auto micros = [](Clock::duration span) {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(span).count());
  };
  const Clock::time_point outer_start = Clock::now();
  const uint64_t ticks = nuko_sysclock_get_hw_ticks();
  const Clock::time_point inner_start = Clock::now();
  const uint64_t cycles = nuko_get_core_pcycles();
  std::this_thread::sleep_for(std::chrono::milliseconds{2});
  const Clock::time_point inner_end = Clock::now();
  const uint64_t elapsed_us = nuko_timer_timetick_to_us(nuko_sysclock_get_hw_ticks() - ticks);
  const Clock::time_point outer_end = Clock::now();
  EXPECT_GE(elapsed_us, micros(inner_end - inner_start));
  EXPECT_LE(elapsed_us, micros(outer_end - outer_start));
  EXPECT_GT(nuko_get_core_pcycles(), cycles);
}

}  // namespace
}  // namespace mcnr::test
