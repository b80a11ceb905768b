#include "support/heap_watch.h"

#include <atomic>
#include <map>
#include <mutex>

#include "support/faults.h"

namespace mcnr::test {
namespace {

std::atomic<bool> watching;
std::mutex mutex;
size_t num_allocations;
std::map<void*, size_t> live;  // Its own nodes come from operator new, which is not watched.

template <class Allocate>
void* allocate(const char* function, size_t size, Allocate real) {
  if (Fault::strikes(function)) return nullptr;
  void* block = real();
  if (block && watching) {
    const std::lock_guard lock{mutex};
    ++num_allocations;
    live[block] = size;
  }
  return block;
}

void forget(void* block) {
  if (!watching) return;
  const std::lock_guard lock{mutex};
  live.erase(block);
}

}  // namespace

HeapWatch::HeapWatch() {
  const std::lock_guard lock{mutex};
  num_allocations = 0;
  live.clear();
  watching = true;
}

HeapWatch::~HeapWatch() { watching = false; }

size_t HeapWatch::allocations() const {
  const std::lock_guard lock{mutex};
  return num_allocations;
}

size_t HeapWatch::live_blocks() const {
  const std::lock_guard lock{mutex};
  return live.size();
}

size_t HeapWatch::live_bytes() const {
  const std::lock_guard lock{mutex};
  size_t bytes = 0;
  for (const auto& [block, size] : live) bytes += size;
  return bytes;
}

extern "C" {

void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_memalign(size_t alignment, size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size) {
  return allocate("malloc", size, [&] { return __real_malloc(size); });
}

void* __wrap_calloc(size_t count, size_t size) {
  return allocate("calloc", count * size, [&] { return __real_calloc(count, size); });
}

void* __wrap_memalign(size_t alignment, size_t size) {
  return allocate("memalign", size, [&] { return __real_memalign(alignment, size); });
}

void __wrap_free(void* block) {
  forget(block);
  __real_free(block);
}

}  // extern "C"

}  // namespace mcnr::test
