/*
 * Exercises thread groups from their attributes through execute and wait to destroy, including
 * refused calls and injected failures. Jobs live in the test's own array; descriptors point at
 * them, the threads that run them record themselves there, and the test reads the records once a
 * blocking execute, a wait or a destroy has returned. An accepted execute keeps the group busy
 * until it is waited for, so the order of execute, wait and the next execute matters throughout.
 */
#include <mcnr/foundation/zr_thread_group.h>

#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <atomic>
#include <latch>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "foundation/os/help_and_wait.h"
#include "foundation/os/scope_guard.h"
#include "foundation/os/thread_group_c_caller.h"
#include "support/heap_watch.h"
#include "support/interpose.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kWorkers = 4;

// What one job saw: how often it ran and on which thread.
struct Job {
  // Atomic because a worker writes these while the test thread owns the job. It also makes a job
  // impossible to copy, so jobs stay in their array and are passed by pointer.
  std::atomic<int> runs{0};
  std::atomic<nuko_thread_t> thread{0};
  std::latch* all_running = nullptr;  // When set, the job waits until every job runs.
};

// The count goes up last, so a run is counted only after the job has got past the latch. With the
// latch set, no thread can finish one job and take a second, and the recorded threads must all
// differ.
void run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  job->thread = nuko_thread_get_id();
  if (job->all_running) job->all_running->arrive_and_wait();
  ++job->runs;
}

// Callers pass the returned vector as a temporary, which is gone when the statement with the
// execute ends. The jobs it points to must live until the group has been waited for or destroyed.
std::vector<zr_thread_group_exec_func_desc_t> descs(std::span<Job> jobs) {
  std::vector<zr_thread_group_exec_func_desc_t> result;
  for (Job& job : jobs) result.push_back({run_job, &job});
  return result;
}

// Pairs init with destroy, also when an ASSERT leaves the test early. The constructor uses EXPECT
// because GoogleTest's fatal assertions cannot be used in a constructor.
struct Attr {
  explicit Attr(uint32_t num_threads) {
    EXPECT_EQ(zr_thread_group_attr_init(&attr, num_threads), 0);
  }
  ~Attr() { zr_thread_group_attr_destroy(&attr); }
  zr_thread_attr_t& operator[](uint32_t i) { return attr.thread_attr[i]; }
  zr_thread_group_attr_t attr;
};

class ThreadGroup : public testing::Test {
 protected:
  void SetUp() override {
    // The attributes are destroyed when SetUp returns, while the group goes on to run jobs, so the
    // tests on this fixture also rely on the group not needing them after init.
    Attr attr{kWorkers};
    ASSERT_EQ(zr_thread_group_init(&group_, &attr.attr, ZR_THREAD_GROUP_STACK_ALLOC), 0);
  }
  // GoogleTest calls this even when the ASSERT in SetUp failed, so destroy may get a group whose
  // init did not succeed.
  void TearDown() override { zr_thread_group_destroy(&group_); }

  zr_thread_group_t group_;
};

TEST(ThreadGroupAttr, SplitsAJointStackEvenly) {
  constexpr size_t kPart = 32768;
  alignas(8) static std::array<uint8_t, 3 * kPart + 8> stack;
  struct Case {
    size_t offset, size;
    int result;
    int size_result;  // Of the sizes alone, which do not see the address.
  };
  // 3 * 32768 bytes give each thread 32768. Eight bytes more do not divide by 3, and 12 bytes
  // divide into parts of 4, which are not multiples of 8; both are refused. Offset 4 breaks the
  // alignment of the address, so only the call that takes an address refuses it.
  for (const Case& c : {Case{0, 3 * kPart, 0, 0}, Case{0, 3 * kPart + 8, 1, 1},
                        Case{4, 3 * kPart, 1, 0}, Case{0, 3 * 8, 0, 0}, Case{0, 12, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes at +" << c.offset);
    Attr attr{3};
    EXPECT_EQ(zr_thread_group_attr_set_joint_stack(&attr.attr, stack.data() + c.offset, c.size),
              c.result);
    for (uint32_t i = 0; i < 3; ++i) {
      // A refused split must leave every thread without a stack, not just those after the point of
      // failure.
      EXPECT_EQ(attr[i].stack_addr, c.result ? nullptr : stack.data() + i * (c.size / 3));
      EXPECT_EQ(attr[i].stack_size, c.result ? 0 : c.size / 3);
    }
    EXPECT_EQ(zr_thread_group_attr_set_joint_stack_size(&attr.attr, c.size), c.size_result);
  }
}

TEST(ThreadGroupAttr, RefusesWhatItCannotSet) {
  Attr none{0};
  // With no threads there is no part to check, so 12 bytes are accepted here although three
  // threads would be refused them.
  EXPECT_EQ(zr_thread_group_attr_set_joint_stack(&none.attr, nullptr, 12), 0);
  EXPECT_EQ(zr_thread_group_attr_set_joint_priority_self(&none.attr), 0);
  Attr two{2};
  // Index 2 is one past the last of two threads; index 1 is the last valid one.
  EXPECT_EQ(zr_thread_group_attr_set_stack(&two.attr, 2, nullptr, 64), 1);
  EXPECT_EQ(zr_thread_group_attr_set_stack(&two.attr, 1, nullptr, 64), 0);
  size_t size = 0;
  EXPECT_EQ(zr_thread_group_attr_get_stack_size(&two.attr, 1, &size), 0);
  EXPECT_EQ(size, 64u);
  for (auto* setter : {zr_thread_group_attr_set_joint_priority_default,
                       zr_thread_group_attr_set_joint_priority_self}) {
    EXPECT_EQ(setter(nullptr), 1);
  }
  EXPECT_EQ(zr_thread_group_attr_set_joint_stack(nullptr, nullptr, 0), 1);
  EXPECT_EQ(zr_thread_group_attr_destroy(nullptr), 0);

  const HeapWatch heap;
  const Fault no_memory{"malloc"};
  zr_thread_group_attr_t failed;
  EXPECT_EQ(zr_thread_group_attr_init(&failed, 2), 1);
  // The null array marks the failed init: the calls below have to refuse it or, for destroy,
  // accept it. The Attr wrapper would not do here, as it expects init to succeed.
  EXPECT_EQ(failed.thread_attr, nullptr);
  EXPECT_EQ(zr_thread_group_attr_set_joint_priority(&failed, 5), 1);
  zr_thread_group_t group;
  EXPECT_EQ(zr_thread_group_init(&group, &failed, ZR_THREAD_GROUP_STACK_ALLOC), 1);
  EXPECT_EQ(zr_thread_group_attr_destroy(&failed), 0);
}

TEST(ThreadGroupAttr, GivesEveryWorkerTheCallersPriorityOrFails) {
  Attr attr{3};
  const int own = nuko_thread_get_priority(nuko_thread_get_id());
  ASSERT_EQ(zr_thread_group_attr_set_joint_priority(&attr.attr, 9), 0);
  {
    // The 1 lets one query through and fails the next. Worker 0 therefore gets the caller's
    // priority and worker 1 keeps 9: a failure part way does not undo what was already set.
    const Fault no_answer{"nuko_thread_get_priority", 1};
    EXPECT_EQ(zr_thread_group_attr_set_joint_priority_self(&attr.attr), 1);
  }
  EXPECT_EQ(attr[0].prio, own);
  EXPECT_EQ(attr[1].prio, 9);
  EXPECT_EQ(zr_thread_group_attr_set_joint_priority_self(&attr.attr), 0);
  EXPECT_EQ(attr[2].prio, own);
  EXPECT_EQ(zr_thread_group_attr_set_joint_priority_default(&attr.attr), 0);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(attr[i].prio, 0) << i;  // The system's default.
}

TEST_F(ThreadGroup, RunsEveryJobOnceOnItsOwnWorker) {
  for (auto block : {ZR_THREAD_GROUP_BLOCK, ZR_THREAD_GROUP_NO_BLOCK}) {
    // A std::latch cannot be reset, so each round makes its own. If fewer than four threads took
    // the jobs, the test would hang here instead of failing.
    std::latch all_running{kWorkers};
    std::array<Job, kWorkers> jobs;
    for (Job& job : jobs) job.all_running = &all_running;
    ASSERT_EQ(zr_thread_group_execute(&group_, descs(jobs).data(), kWorkers, block), 0);
    // After a blocking execute nothing is outstanding and this has to return at once; after the
    // other it is what makes the records below complete.
    zr_thread_group_wait(&group_);
    std::set<nuko_thread_t> threads;
    for (const Job& job : jobs) {
      EXPECT_EQ(job.runs, 1);
      threads.insert(job.thread);
    }
    EXPECT_EQ(threads.size(), kWorkers);
    EXPECT_FALSE(threads.contains(nuko_thread_get_id()));
  }
}

TEST_F(ThreadGroup, RunsOnlyTheFirstWorkersAsked) {
  std::array<Job, kWorkers> jobs;
  ASSERT_EQ(zr_thread_group_execute(&group_, descs(jobs).data(), 2, ZR_THREAD_GROUP_BLOCK), 0);
  EXPECT_EQ(jobs[0].runs + jobs[1].runs, 2);
  EXPECT_EQ(jobs[2].runs + jobs[3].runs, 0);
  // Null descriptors are valid for every worker count up to the group's size. The next line asks
  // for one more, 5 of 4, and is refused.
  EXPECT_EQ(zr_thread_group_execute(&group_, nullptr, kWorkers, ZR_THREAD_GROUP_BLOCK), 0);
  EXPECT_EQ(zr_thread_group_execute(&group_, nullptr, kWorkers + 1, ZR_THREAD_GROUP_BLOCK), 1);
  EXPECT_EQ(zr_thread_group_execute(&group_, nullptr, 1, ZR_THREAD_GROUP_BLOCK_MAX), 1);
  EXPECT_EQ(zr_thread_group_execute(nullptr, nullptr, 0, ZR_THREAD_GROUP_BLOCK), 1);
}

// A C caller may store any int in the stack choice or the blocking mode. One that names neither
// value is refused without being read as the enumeration, which the sanitizers would report.
TEST_F(ThreadGroup, RefusesChoicesThatNameNoValue) {
  // 0x101 becomes 1 when cut to its low byte, so a check on a narrowed value could let it through;
  // -1 lies below the range.
  for (const int code : {int{ZR_THREAD_GROUP_BLOCK_MAX}, 0x101, -1}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(c_caller_thread_group_execute(&group_, 1, code), 1);
    Attr attr{1};
    zr_thread_group_t group;
    EXPECT_EQ(c_caller_thread_group_init(&group, &attr.attr, code), 1);
  }
  // Shows that the refused calls did not leave the group busy, since a busy group would refuse
  // this one too.
  EXPECT_EQ(c_caller_thread_group_execute(&group_, 1, ZR_THREAD_GROUP_BLOCK), 0);
}

TEST_F(ThreadGroup, RefusesAnExecuteUntilTheWait) {
  std::latch release{1};
  auto held = [](void* latch) { static_cast<std::latch*>(latch)->wait(); };
  const zr_thread_group_exec_func_desc_t holding{held, &release};
  ASSERT_EQ(zr_thread_group_execute(&group_, &holding, 1, ZR_THREAD_GROUP_NO_BLOCK), 0);
  std::array<Job, kWorkers> jobs;
  // This has to be refused at once even in blocking mode. The latch opens only afterwards, so an
  // execute that waited for the group to become free would never return.
  EXPECT_EQ(zr_thread_group_execute(&group_, descs(jobs).data(), kWorkers, ZR_THREAD_GROUP_BLOCK),
            1);
  release.count_down();
  zr_thread_group_wait(&group_);
  for (const Job& job : jobs) EXPECT_EQ(job.runs, 0);
  // The refused call left every count at 0, so a count of 1 afterwards comes from this execute
  // alone.
  EXPECT_EQ(zr_thread_group_execute(&group_, descs(jobs).data(), kWorkers, ZR_THREAD_GROUP_BLOCK),
            0);
  for (const Job& job : jobs) EXPECT_EQ(job.runs, 1);
}

// On one core the owner, which keeps running after its posts, finds jobs that no worker has
// started, and runs them itself; each job still runs once, whoever runs it.
TEST(ThreadGroupHelp, RunsTheJobsThatNoWorkerHasStarted) {
  cpu_set_t all, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  // The thread is pinned before the group is created because a Linux thread inherits its creator's
  // affinity mask; pinned later, the workers could still run on other cores.
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // Restored however the test ends: the tests after it run on every core again.
  const ScopeGuard restore{[&] { EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0); }};
  Attr attr{kWorkers};
  zr_thread_group_t group;
  ASSERT_EQ(zr_thread_group_init(&group, &attr.attr, ZR_THREAD_GROUP_STACK_ALLOC), 0);
  int on_owner = 0;
  // Scheduling decides which jobs the owner gets, so no single round can demand one. Only the sum
  // over 100 rounds must be above 0.
  for (int round = 0; round < 100; ++round) {
    std::array<Job, kWorkers> jobs;
    ASSERT_EQ(
        zr_thread_group_execute(&group, descs(jobs).data(), kWorkers, ZR_THREAD_GROUP_NO_BLOCK), 0);
    help_and_wait(&group);
    // Helping must also do the work of a plain wait and clear the busy state, or the next round's
    // execute would be refused.
    EXPECT_EQ(group.busy, 0);
    for (const Job& job : jobs) {
      EXPECT_EQ(job.runs, 1);
      on_owner += job.thread == nuko_thread_get_id();
    }
  }
  EXPECT_GT(on_owner, 0);
  zr_thread_group_destroy(&group);  // The workers still end: no post of theirs was lost.
}

TEST(ThreadGroupLife, DestroyWaitsForTheLastExecute) {
  const HeapWatch heap;
  std::array<Job, kWorkers> jobs;
  {
    // The attributes and the group end with this block, so that their memory is gone when the heap
    // is checked. The jobs are declared outside it because they are read after the destroy.
    Attr attr{kWorkers};
    zr_thread_group_t group;
    ASSERT_EQ(zr_thread_group_init(&group, &attr.attr, ZR_THREAD_GROUP_STACK_ALLOC), 0);
    ASSERT_EQ(
        zr_thread_group_execute(&group, descs(jobs).data(), kWorkers, ZR_THREAD_GROUP_NO_BLOCK), 0);
    zr_thread_group_destroy(&group);
    zr_thread_group_destroy(&group);  // An emptied group, as after a failed init.
  }
  for (const Job& job : jobs) EXPECT_EQ(job.runs, 1);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

TEST(ThreadGroupLife, WorksWithoutWorkers) {
  Attr attr{0};
  zr_thread_group_t group;
  ASSERT_EQ(zr_thread_group_init(&group, &attr.attr, ZR_THREAD_GROUP_STACK_ALLOC), 0);
  EXPECT_EQ(zr_thread_group_execute(&group, nullptr, 0, ZR_THREAD_GROUP_NO_BLOCK), 0);
  // Even an execute without jobs marks the group busy, and only the wait clears it.
  EXPECT_EQ(group.busy, 1);
  zr_thread_group_wait(&group);
  EXPECT_EQ(group.busy, 0);
  zr_thread_group_destroy(&group);
}

TEST(ThreadGroupLife, CarvesItsOwnStacksFromOneBlock) {
  Attr attr{2};
  attr[0].detach_state = ZR_THREAD_DETACHED;  // Workers are joined whatever the caller asks.
  attr[1].stack_size = 16384;
  zr_thread_group_t group;
  ASSERT_EQ(zr_thread_group_init(&group, &attr.attr, ZR_THREAD_GROUP_STACK_ALLOC), 0);
  // Init writes the stacks it carved into the caller's attributes. Worker 0 asked for no size and
  // gets the default, so worker 1's 16384 bytes start that far into the block. The check comes
  // before destroy, while the block still exists.
  EXPECT_EQ(attr[0].stack_addr, group.stack);
  EXPECT_EQ(attr[0].stack_size, size_t{ZR_THREAD_GROUP_DEFAULT_STACK_SIZE});
  EXPECT_EQ(static_cast<uint8_t*>(attr[1].stack_addr),
            static_cast<uint8_t*>(group.stack) + ZR_THREAD_GROUP_DEFAULT_STACK_SIZE);
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(attr[i].detach_state, ZR_THREAD_JOINABLE);
  zr_thread_group_destroy(&group);
}

// Every step of an init that can fail, failed in turn, leaves no thread and no memory behind, and
// the caller's attributes as they were: no stack size filled in, no freed stack named.
TEST(ThreadGroupLife, FailedInitLeavesNothingBehind) {
  struct Case {
    const char* failing;
    int calls_before;
    size_t stack_size;
    int result;
  };
  // 1001 is not a multiple of 8 and fails without any fault. For thread creation, the count is the
  // number of threads already started when the next one fails: with 3, three running workers must
  // be ended and joined. The system's code is returned as it is, while lack of memory gives 1.
  const Case cases[] = {
      {nullptr, 0, 1001, 1},
      {"malloc", 0, 0, 1},
      {"memalign", 0, 0, 1},
      {"nuko_thread_create", 0, 0, NUKO_ENOTHREAD},
      {"nuko_thread_create", 2, 0, NUKO_ENOTHREAD},
      {"nuko_thread_create", kWorkers - 1, 0, NUKO_ENOTHREAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.failing ? c.failing : "stack size") << " after " << c.calls_before);
    Attr attr{kWorkers};
    // Only the last worker gets the odd size. The ones before it have size 0, so a default filled
    // in before the bad size is found would show up below.
    attr[kWorkers - 1].stack_size = c.stack_size;
    // Copied before the heap watch starts, because this vector still holds its memory when the
    // count of live blocks must be 0.
    const std::vector<zr_thread_attr_t> given(&attr[0], &attr[0] + kWorkers);
    const HeapWatch heap;
    std::optional<Fault> fault;
    if (c.failing) fault.emplace(c.failing, c.calls_before);
    zr_thread_group_t group;
    EXPECT_EQ(zr_thread_group_init(&group, &attr.attr, ZR_THREAD_GROUP_STACK_ALLOC), c.result);
    // Checked before the destroy below, so init itself has to have cleaned up.
    EXPECT_EQ(heap.live_blocks(), 0u);  // Each thread's record goes when it is joined.
    for (uint32_t i = 0; i < kWorkers; ++i) {
      EXPECT_EQ(attr[i].stack_addr, given[i].stack_addr) << i;
      EXPECT_EQ(attr[i].stack_size, given[i].stack_size) << i;
      EXPECT_EQ(attr[i].detach_state, given[i].detach_state) << i;
    }
    zr_thread_group_destroy(&group);
  }
}

}  // namespace
}  // namespace mcnr::test
