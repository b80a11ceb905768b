/*
 * Maps whole pages with an untouchable page at either end and sets the buffer against one of them,
 * so that overrunning that end faults at once.
 */
#include "support/guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <random>

#include "foundation/os/align.h"

namespace mcnr::test {

GuardedBuffer::GuardedBuffer(size_t size, uint32_t seed, Flush flush) {
  const size_t page = sysconf(_SC_PAGESIZE);
  const size_t usable = align_up(size, page);
  void* pages = mmap(nullptr, usable + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc{};
  mapping_ = {static_cast<uint8_t*>(pages), usable + 2 * page};
  mprotect(mapping_.data() + page, usable, PROT_READ | PROT_WRITE);
  // With 4096-byte pages, 5000 bytes get 8192 usable ones, so kEnd starts the buffer 3192 bytes
  // in.
  bytes_ = mapping_.subspan(page + (flush == Flush::kEnd ? usable - size : 0), size);
  fill_random(bytes_, seed);
}

GuardedBuffer::~GuardedBuffer() { munmap(mapping_.data(), mapping_.size()); }

void fill_random(std::span<uint8_t> bytes, uint32_t seed) {
  std::mt19937_64 random{seed};
  for (size_t i = 0; i < bytes.size(); i += sizeof(uint64_t)) {
    const uint64_t word = random();
    // The last word is cut to what remains: 2 bytes for a size of 10.
    std::memcpy(&bytes[i], &word, std::min(sizeof word, bytes.size() - i));
  }
}

}  // namespace mcnr::test
