#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mcnr::test {

// Memory between two pages that fault when touched, filled with random bytes.
class GuardedBuffer {
 public:
  // The end of the buffer that touches its guard page. Unless the size is a whole number of pages,
  // the other one does not.
  enum class Flush { kEnd, kStart };

  explicit GuardedBuffer(size_t size, uint32_t seed = 1, Flush flush = Flush::kEnd);
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  ~GuardedBuffer();

  uint8_t* data() const { return bytes_.data(); }
  uint32_t size() const { return bytes_.size(); }
  std::span<uint8_t> bytes() const { return bytes_; }

 private:
  std::span<uint8_t> mapping_;
  std::span<uint8_t> bytes_;
};

void fill_random(std::span<uint8_t> bytes, uint32_t seed);

}  // namespace mcnr::test
