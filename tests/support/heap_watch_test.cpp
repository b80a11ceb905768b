// The heap watch sees, and can fail, each allocation function that the libraries may call.
#include "support/heap_watch.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#include "support/faults.h"

namespace mcnr::test {
namespace {

constexpr size_t kAlignment = 64;
constexpr size_t kBytes = 128;  // A multiple of the alignment, as aligned_alloc asks.

void* from_posix_memalign(size_t size) {
  void* block = nullptr;
  return posix_memalign(&block, kAlignment, size) == 0 ? block : nullptr;
}

// Of a null block, which the compiler would otherwise turn into a call of malloc.
void* from_realloc(size_t size) {
  void* volatile none = nullptr;
  return std::realloc(none, size);
}

const struct {
  const char* function;
  void* (*allocate)(size_t size);
} kAllocators[] = {
    {"malloc", [](size_t size) { return std::malloc(size); }},
    {"calloc", [](size_t size) { return std::calloc(1, size); }},
    {"memalign", [](size_t size) { return memalign(kAlignment, size); }},
    {"aligned_alloc", [](size_t size) { return std::aligned_alloc(kAlignment, size); }},
    {"posix_memalign", from_posix_memalign},
    {"realloc", from_realloc},
};

TEST(HeapWatch, SeesAndFailsEveryAllocationFunction) {
  for (const auto& [function, allocate] : kAllocators) {
    SCOPED_TRACE(function);
    const HeapWatch heap;
    void* block = allocate(kBytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(heap.allocations(), 1u);
    EXPECT_EQ(heap.live_bytes(), kBytes);
    std::free(block);
    EXPECT_EQ(heap.live_blocks(), 0u);

    const Fault fault{function};
    EXPECT_EQ(allocate(kBytes), nullptr);
    EXPECT_EQ(fault.struck(), function);
  }
}

// A block that realloc moves is watched at its new size, and no longer at its old address.
TEST(HeapWatch, FollowsABlockThroughRealloc) {
  const HeapWatch heap;
  void* block = std::malloc(kBytes);
  void* moved = std::realloc(block, 64 * kBytes);
  if (!moved) std::free(block);  // A failed realloc keeps it.
  EXPECT_NE(moved, nullptr);
  EXPECT_EQ(heap.live_blocks(), 1u);
  EXPECT_EQ(heap.live_bytes(), 64 * kBytes);
  std::free(moved);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

}  // namespace
}  // namespace mcnr::test
