/*
 * Checks how thread attributes are translated for the system and who owns the stack of a thread
 * that brings its own. The translation test intercepts creation, keeps the record and refuses the
 * thread, so nothing runs there. The self-stacked tests start real threads: create allocates the
 * stack and names it in the caller's attribute, a successful join frees it, and a failed create
 * leaves neither a stack nor a changed attribute.
 */
#include <mcnr/foundation/zr_os.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "support/heap_watch.h"
#include "support/interpose.h"

namespace mcnr::test {
namespace {

// Must come back from the create call unchanged, which shows that the system's code is passed on.
constexpr int kCannotStart = 99;

// Keeps the record that the system is asked to create a thread with, and refuses the thread.
struct CreateRecorder : Intercept<nuko_thread_create> {
  CreateRecorder()
      : Intercept{[this](nuko_thread_t*, const nuko_thread_attr_t* attr, void (*)(void*), void*) {
          record = *attr;
          return kCannotStart;
        }} {}
  std::optional<nuko_thread_attr_t> record;
};

void set_flag(void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }

TEST(Thread, RunsItsFunctionWithItsArgumentAndIsJoined) {
  std::atomic<bool> ran{false};
  zr_thread_t thread;
  ASSERT_EQ(zr_thread_create(&thread, nullptr, set_flag, &ran), 0);
  EXPECT_EQ(zr_thread_join(thread, nullptr), 0);
  EXPECT_TRUE(ran);
}

TEST(Thread, HandsTheSystemOnlyTheFieldsThatAreSet) {
  const std::string long_name = "a_name_of_20_chars__";
  struct Case {
    const char* what;
    std::optional<zr_thread_attr_t> attr;
    int priority;
    std::string name;
    size_t stack_size;
    int detach_state;
  };
  static char stack[64];
  zr_thread_attr_t full{.prio = 7,
                        .stack_addr = stack,
                        .stack_size = sizeof stack,
                        .detach_state = ZR_THREAD_DETACHED};
  std::strcpy(full.name, "worker");
  zr_thread_attr_t long_named{.detach_state = ZR_THREAD_JOINABLE};
  // Fills the whole field instead of copying a terminated string. The record must still hold a
  // terminated name, cut to its first 15 characters: a_name_of_20_ch.
  std::memcpy(long_named.name, long_name.data(), sizeof long_named.name);
  // The detach cases show which bits count: bit 16 is ignored, while bit 8 makes the value differ
  // from joinable. Whatever is not joinable, such as 7, is handed on as detached.
  const Case cases[] = {
      {"null", std::nullopt, NUKO_THREAD_DEFAULT_PRIORITY, "", 0, NUKO_THREAD_JOINABLE},
      {"default", zr_thread_attr_t{.detach_state = ZR_THREAD_JOINABLE},
       NUKO_THREAD_DEFAULT_PRIORITY, "", 0, NUKO_THREAD_JOINABLE},
      {"every field", full, 7, "worker", sizeof stack, NUKO_THREAD_DETACHED},
      {"unknown detach state", zr_thread_attr_t{.detach_state = 7}, NUKO_THREAD_DEFAULT_PRIORITY,
       "", 0, NUKO_THREAD_DETACHED},
      {"joinable, bit 16 set", zr_thread_attr_t{.detach_state = 0x10000 | ZR_THREAD_JOINABLE},
       NUKO_THREAD_DEFAULT_PRIORITY, "", 0, NUKO_THREAD_JOINABLE},
      {"joinable, bit 8 set", zr_thread_attr_t{.detach_state = 0x100 | ZR_THREAD_JOINABLE},
       NUKO_THREAD_DEFAULT_PRIORITY, "", 0, NUKO_THREAD_DETACHED},
      {"long name", long_named, NUKO_THREAD_DEFAULT_PRIORITY, long_name.substr(0, 15), 0,
       NUKO_THREAD_JOINABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateRecorder recorder;
    zr_thread_t thread;
    // The null argument never reaches set_flag, which would dereference it, because the recorder
    // refuses every thread.
    EXPECT_EQ(zr_thread_impl_create(&thread, c.attr ? &*c.attr : nullptr, set_flag, nullptr),
              kCannotStart);
    ASSERT_TRUE(recorder.record);
    EXPECT_EQ(recorder.record->priority, c.priority);
    EXPECT_EQ(recorder.record->name, c.name);
    EXPECT_EQ(recorder.record->stack_size, c.stack_size);
    // The address is handed over only together with a size; without one the system chooses the
    // stack.
    EXPECT_EQ(recorder.record->stack_addr, c.stack_size ? stack : nullptr);
    EXPECT_EQ(recorder.record->detach_state, c.detach_state);
  }
}

TEST(SelfStackedThread, RunsOnAStackOfItsOwnThatTheJoinFrees) {
  const HeapWatch heap;
  std::atomic<bool> ran{false};
  zr_threadx_impl_t thread;
  ASSERT_EQ(zr_threadx_impl_create(&thread, nullptr, set_flag, &ran), 0);
  EXPECT_TRUE(thread.stack);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(thread.stack) % ZR_THREADX_STACK_ALIGNMENT, 0u);
  EXPECT_EQ(zr_threadx_impl_join(&thread, nullptr), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(thread.stack, nullptr);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

TEST(SelfStackedThread, WritesItsStackIntoTheCallersAttribute) {
  // 1000 is a multiple of 8 and is kept as asked; 0 is replaced by the default, which the caller
  // then finds in the attribute.
  for (const size_t size : {size_t{1000}, size_t{0}}) {
    SCOPED_TRACE(size);
    zr_thread_attr_t attr;
    zr_thread_attr_init(&attr);
    attr.stack_size = size;
    std::atomic<bool> ran{false};
    zr_threadx_impl_t thread;
    ASSERT_EQ(zr_threadx_impl_create(&thread, &attr, set_flag, &ran), 0);
    EXPECT_NE(thread.stack, nullptr);
    // Compared before the join, which frees the block and sets thread.stack to null.
    EXPECT_EQ(attr.stack_addr, thread.stack);
    EXPECT_EQ(attr.stack_size, size ? size : size_t{ZR_THREADX_DEFAULT_STACK_SIZE});
    EXPECT_EQ(zr_threadx_impl_join(&thread, nullptr), 0);
    EXPECT_TRUE(ran);
  }
}

// A join that the system reports as failed leaves the stack to the caller, as the thread might
// still run on it. Here the thread has in fact been joined, so the test may free the stack.
TEST(SelfStackedThread, AFailedJoinLeavesTheStack) {
  std::atomic<bool> ran{false};
  zr_threadx_impl_t thread;
  ASSERT_EQ(zr_threadx_impl_create(&thread, nullptr, set_flag, &ran), 0);
  void* const stack = thread.stack;
  {
    const Fault refused{"nuko_thread_join"};
    EXPECT_EQ(zr_threadx_impl_join(&thread, nullptr), NUKO_EINVALID);
  }
  EXPECT_EQ(thread.stack, stack);
  EXPECT_TRUE(ran);
  // The failed join left this pointer in place, so the block would leak if the test did not free
  // it.
  std::free(thread.stack);
}

// A failure leaves the caller's attribute as it was, naming no freed stack, and allocates nothing
// for a request it can refuse at once.
TEST(SelfStackedThread, FailsLeavingNoStack) {
  struct Case {
    const char* what;
    size_t stack_size;
    int detach_state;
    const char* failing;
    int result;
    bool allocates;
  };
  // A detach state other than joinable gives -1, a bad size or lack of memory gives 1, and a
  // refused thread gives the system's code. Here the whole detach value counts: joinable with bit
  // 16 set is refused, although plain thread creation accepts it, because the stack can be freed
  // only by a join.
  const Case cases[] = {
      {"detached", 0, ZR_THREAD_DETACHED, nullptr, -1, false},
      {"joinable, bit 16 set", 0, 0x10000 | ZR_THREAD_JOINABLE, nullptr, -1, false},
      {"size not a multiple of 8", 1001, ZR_THREAD_JOINABLE, nullptr, 1, false},
      {"no memory", 0, ZR_THREAD_JOINABLE, "memalign", 1, true},
      {"no thread", 0, ZR_THREAD_JOINABLE, "nuko_thread_create", NUKO_ENOTHREAD, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HeapWatch heap;
    std::optional<Fault> fault;
    if (c.failing) fault.emplace(c.failing);
    // Serves only as an address to recognise afterwards. No thread runs on it, as every case
    // fails, and for the same reason the null argument is never used.
    int callers_stack = 0;
    zr_thread_attr_t attr{
        .stack_addr = &callers_stack, .stack_size = c.stack_size, .detach_state = c.detach_state};
    zr_threadx_impl_t thread;
    EXPECT_EQ(zr_threadx_impl_create(&thread, &attr, set_flag, nullptr), c.result);
    EXPECT_EQ(thread.stack, nullptr);
    EXPECT_EQ(attr.stack_addr, &callers_stack);
    EXPECT_EQ(attr.stack_size, c.stack_size);
    EXPECT_EQ(heap.live_blocks(), 0u);
    // The refusals must come before the stack is allocated. In the other two cases an allocation
    // is attempted, so only the live blocks are checked.
    if (!c.allocates) {
      EXPECT_EQ(heap.allocations(), 0u);
    }
  }
}

}  // namespace
}  // namespace mcnr::test
