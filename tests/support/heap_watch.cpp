#include "support/heap_watch.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "support/faults.h"

namespace mcnr::test {
namespace {

std::atomic<bool> watching;
std::mutex mutex;
size_t num_allocations;
// Its own nodes come from operator new, which is not watched: the libraries take memory through
// the C functions below alone, as a test of the built libraries holds them to.
std::map<void*, size_t> live;

// Needs the mutex.
void record(void* block, size_t size) {
  ++num_allocations;
  live[block] = size;
}

template <class Allocate>
void* allocate(const char* function, size_t size, Allocate real) {
  if (Fault::strikes(function)) return nullptr;
  void* block = real();
  if (block && watching) {
    const std::lock_guard lock{mutex};
    record(block, size);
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
void* __real_aligned_alloc(size_t alignment, size_t size);
int __real_posix_memalign(void** block, size_t alignment, size_t size);
void* __real_realloc(void* block, size_t size);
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

void* __wrap_aligned_alloc(size_t alignment, size_t size) {
  return allocate("aligned_alloc", size, [&] { return __real_aligned_alloc(alignment, size); });
}

int __wrap_posix_memalign(void** block, size_t alignment, size_t size) {
  int result = ENOMEM;
  allocate("posix_memalign", size, [&]() -> void* {
    result = __real_posix_memalign(block, alignment, size);
    return result == 0 ? *block : nullptr;
  });
  return result;
}

// A failed call keeps the block, and a call of size 0 may free it and return null. The block is
// forgotten under the lock, before another allocation can be given its address.
void* __wrap_realloc(void* block, size_t size) {
  if (Fault::strikes("realloc")) return nullptr;
  const std::lock_guard lock{mutex};
  void* moved = __real_realloc(block, size);
  if (watching && (moved || size == 0)) live.erase(block);
  if (watching && moved) record(moved, size);
  return moved;
}

void __wrap_free(void* block) {
  forget(block);
  __real_free(block);
}

}  // extern "C"

}  // namespace mcnr::test
