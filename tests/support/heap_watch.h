#pragma once

#include <cstddef>

namespace mcnr::test {

// Watches the libraries' use of the heap while it lives. Only one lives at a time.
class HeapWatch {
 public:
  HeapWatch();
  HeapWatch(const HeapWatch&) = delete;
  HeapWatch& operator=(const HeapWatch&) = delete;
  ~HeapWatch();

  size_t allocations() const;
  size_t live_blocks() const;
  size_t live_bytes() const;
};

}  // namespace mcnr::test
