// A request that the cache fetch a block of memory ahead of its use. It never changes a result and
// never faults, whatever the address.
#pragma once

#include <cstdint>

// The block: `lines` lines of `width` bytes, `stride` bytes apart, each field 16 bits wide.
constexpr uint64_t zr_arch_L2fetch_desc(uint16_t stride, uint16_t width, uint16_t lines) {
  return uint64_t{stride} << 32 | uint32_t{width} << 16 | lines;
}

// Asks for the first cache line of each row: the host's own prefetcher follows a row once it has
// been started there.
inline void zr_arch_L2fetch(const void* address, uint64_t desc) {
  constexpr int kRead = 0;
  constexpr int kKeepInL2 = 2;
  const uintptr_t stride = desc >> 32 & 0xffff;
  const uint32_t lines = desc & 0xffff;
  uintptr_t line = reinterpret_cast<uintptr_t>(address);
  for (uint32_t i = 0; i < lines; ++i, line += stride) {
    __builtin_prefetch(reinterpret_cast<const void*>(line), kRead, kKeepInL2);
  }
}
