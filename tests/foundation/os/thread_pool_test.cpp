/*
 * Drives the thread pool through its C interface and checks return codes, exact log lines, and the
 * stacks and priorities its workers get. A call returns 0 on success, 1 when it is refused or
 * fails, and 2 for a null pool. Pools are held in a wrapper that destroys them on scope exit, so a
 * failed init is followed by a destroy as well. Thread creation is intercepted where the stacks
 * matter, and faults are injected where init has to clean up.
 */
#include <mcnr/foundation/mcnr_thread_pool.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <latch>
#include <optional>
#include <vector>

#include "support/heap_watch.h"
#include "support/interpose.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr size_t kStack = 32768;

// The stacks that the workers are created with.
struct StackRecorder : Intercept<nuko_thread_create> {
  StackRecorder()
      : Intercept{[this](nuko_thread_t* thread, const nuko_thread_attr_t* attr,
                         void (*entry)(void*), void* arg) {
          stacks.emplace_back(static_cast<uint8_t*>(attr->stack_addr), attr->stack_size);
          return real(thread, attr, entry, arg);
        }} {}
  std::vector<std::pair<uint8_t*, size_t>> stacks;
};

// The pool member has no value until init has been called, so every test must call init, even one
// that is to fail, before the wrapper goes out of scope.
struct Pool {
  ~Pool() { mcnr_thread_pool_destroy(&pool); }
  mcnr_thread_pool_t pool;
};

void count_null(void* arg) { EXPECT_EQ(arg, nullptr); }

// The job's argument is null and cannot carry a counter, so the count is global. A test must set
// it to 0 before it relies on it.
std::atomic<int> null_runs;
void count_null_run(void* arg) {
  count_null(arg);
  ++null_runs;
}

TEST(ThreadPool, TakesAtMostEightWorkers) {
  LogCapture log;
  Pool nine, eight;
  EXPECT_EQ(mcnr_thread_pool_init(&nine.pool, 9, nullptr, 0), 1);
  EXPECT_THAT(log.take(),
              ElementsAre("Number of threads 9 requested exceeds the max allowed 8.\n"));
  ASSERT_EQ(mcnr_thread_pool_init(&eight.pool, 8, nullptr, 0), 0);
  EXPECT_EQ(mcnr_thread_pool_get_num_threads(&eight.pool), 8u);
  EXPECT_THAT(log.take(), IsEmpty());
}

TEST(ThreadPool, SplitsTheCallersStackOrAllocatesOne) {
  {
    const StackRecorder recorder;
    Pool pool;
    // Without a stack address the size is what the pool allocates itself: 65536 bytes for two
    // workers, 32768 each, carved in order from the group's block.
    ASSERT_EQ(mcnr_thread_pool_init(&pool.pool, 2, nullptr, 2 * kStack), 0);
    ASSERT_EQ(recorder.stacks.size(), 2u);
    EXPECT_EQ(recorder.stacks[0].first, pool.pool.group.stack);
    EXPECT_EQ(recorder.stacks[1].first, recorder.stacks[0].first + kStack);
    for (const auto& [addr, size] : recorder.stacks) EXPECT_EQ(size, kStack);
  }
  alignas(8) static std::array<uint8_t, 4 * kStack> stack;
  const StackRecorder recorder;
  Pool pool;
  ASSERT_EQ(mcnr_thread_pool_init(&pool.pool, 4, stack.data(), stack.size()), 0);
  // The group records only a block of its own here, so with the caller's memory this stays null.
  EXPECT_EQ(pool.pool.group.stack, nullptr);
  ASSERT_EQ(recorder.stacks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder.stacks[i], std::pair(stack.data() + i * kStack, kStack));
  }
}

TEST(ThreadPool, RunsItsWorkersAtTheCreatorsPriority) {
  constexpr int kPriority = 77;
  struct Run {
    std::array<int, 2> priorities{};
    // Starts at -1 so that a creator thread that never ran cannot pass for a successful init.
    int result = -1;
  } run;
  // Runs on the thread with priority 77 and only stores its results; the test checks them after
  // the join, when nothing writes to them any more.
  auto create_pool = [](void* arg) {
    auto* r = static_cast<Run*>(arg);
    Pool pool;
    r->result = mcnr_thread_pool_init(&pool.pool, 2, nullptr, 0);
    mcnr_thread_pool_arg_desc_t args{{&r->priorities[0], &r->priorities[1]}};
    // Blocking keeps args, a local of this function, alive until both workers have stored their
    // priority.
    mcnr_thread_pool_execute(
        &pool.pool, 2,
        [](void* out) { *static_cast<int*>(out) = nuko_thread_get_priority(nuko_thread_get_id()); },
        &args, MCNR_THREAD_POOL_BLOCK);
  };
  zr_thread_attr_t attr;
  zr_thread_attr_init(&attr);
  attr.prio = kPriority;
  zr_thread_t creator;
  ASSERT_EQ(zr_thread_create(&creator, &attr, create_pool, &run), 0);
  zr_thread_join(creator, nullptr);
  EXPECT_EQ(run.result, 0);
  EXPECT_THAT(run.priorities, ElementsAre(kPriority, kPriority));
}

TEST(ThreadPool, ExecutesOnTheFirstWorkersWithTheirArguments) {
  Pool pool;
  ASSERT_EQ(mcnr_thread_pool_init(&pool.pool, 4, nullptr, 0), 0);
  null_runs = 0;
  EXPECT_EQ(
      mcnr_thread_pool_execute(&pool.pool, 3, count_null_run, nullptr, MCNR_THREAD_POOL_BLOCK), 0);
  EXPECT_EQ(null_runs, 3);

  std::array<std::atomic<int>, 4> runs{};
  mcnr_thread_pool_arg_desc_t args{{&runs[0], &runs[1], &runs[2], &runs[3]}};
  auto count = [](void* arg) { ++*static_cast<std::atomic<int>*>(arg); };
  EXPECT_EQ(mcnr_thread_pool_execute(&pool.pool, 4, count, &args, MCNR_THREAD_POOL_NO_BLOCK), 0);
  mcnr_thread_pool_wait(&pool.pool);
  mcnr_thread_pool_wait(&pool.pool);  // Nothing outstanding: returns at once.
  EXPECT_EQ(mcnr_thread_pool_execute(&pool.pool, 4, count, &args, 2), 0);  // Blocks too.
  // One run comes from the non-blocking execute and one from mode 2. No wait stands between that
  // last call and this check, so it must have blocked for the count to be 2.
  for (const auto& run : runs) EXPECT_EQ(run, 2);
}

TEST(ThreadPool, RefusesTooManyThreadsABusyPoolAndANullOne) {
  LogCapture log;
  Pool pool;
  ASSERT_EQ(mcnr_thread_pool_init(&pool.pool, 4, nullptr, 0), 0);
  EXPECT_EQ(mcnr_thread_pool_execute(&pool.pool, 5, count_null, nullptr, MCNR_THREAD_POOL_BLOCK),
            1);
  EXPECT_THAT(log.take(),
              ElementsAre("Thread worker pool can only execute using 4 threads, received 5\n"));

  std::latch release{1};
  mcnr_thread_pool_arg_desc_t args{{&release}};
  auto hold = [](void* latch) { static_cast<std::latch*>(latch)->wait(); };
  ASSERT_EQ(mcnr_thread_pool_execute(&pool.pool, 1, hold, &args, MCNR_THREAD_POOL_NO_BLOCK), 0);
  null_runs = 0;
  // One worker is still held by the latch. The pool is refused as a whole although three workers
  // are idle, and, unlike too many threads, this logs nothing.
  EXPECT_EQ(
      mcnr_thread_pool_execute(&pool.pool, 2, count_null_run, nullptr, MCNR_THREAD_POOL_BLOCK), 1);
  release.count_down();
  mcnr_thread_pool_wait(&pool.pool);
  EXPECT_EQ(null_runs, 0);
  EXPECT_THAT(log.take(), IsEmpty());

  EXPECT_EQ(mcnr_thread_pool_init(nullptr, 1, nullptr, 0), 2);
  EXPECT_EQ(mcnr_thread_pool_execute(nullptr, 0, count_null, nullptr, MCNR_THREAD_POOL_BLOCK), 2);
  mcnr_thread_pool_wait(nullptr);
  mcnr_thread_pool_destroy(nullptr);
}

// Each failure is logged, reported as 1, and leaves no thread and no memory behind.
TEST(ThreadPool, FailedInitLeavesNothingBehind) {
  // The 8 spare bytes serve two cases: 131080 bytes split four ways give 32770, not a multiple of
  // 8, and a start at +4 is misaligned yet still has 4 * kStack bytes behind it.
  alignas(8) static std::array<uint8_t, 4 * kStack + 8> stack;
  struct Case {
    const char* failing;
    uint8_t* stack;
    size_t stack_size;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, stack.data(), 4 * kStack + 8, "Failed to set stack for thread group, ret: 1\n"},
      {nullptr, stack.data() + 4, 4 * kStack, "Failed to set stack for thread group, ret: 1\n"},
      {"malloc", nullptr, 0, "Failed to create thread group attributes, ret: 1\n"},
      {"nuko_thread_get_priority", nullptr, 0,
       "Failed to set priority self for thread group, ret: 1\n"},
      {"memalign", nullptr, 0, "Failed to initialize thread group, ret: 1\n"},
      {"nuko_thread_create", stack.data(), 4 * kStack,
       "Failed to initialize thread group, ret: 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    LogCapture log;
    const HeapWatch heap;
    Pool pool;
    {
      // The fault ends with this scope, before the checks below and the pool's destructor run.
      std::optional<Fault> fault;
      if (c.failing) fault.emplace(c.failing);
      EXPECT_EQ(mcnr_thread_pool_init(&pool.pool, 4, c.stack, c.stack_size), 1);
    }
    EXPECT_THAT(log.take(), ElementsAre(c.message));
    // The pool has not been destroyed yet, so the memory must have been released by the failed
    // init itself.
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
}

}  // namespace
}  // namespace mcnr::test
