// The back end for any CPU: the compiler makes SSE2 or NEON of it. See vector.h.
#pragma once

#include "zsu/types.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "Kernels rely on the byte order of a lane");

namespace zsu {
inline namespace portable {

ZSU_INLINE u16v load_widened(const uint8_t* address) {
  return as<u16v>(zip_lower(as<u8v>(u64v{load<uint64_t>(address), 0}), u8v{}));
}

ZSU_INLINE u16v load_halves(const void* lower, const void* upper) {
  return as<u16v>(u64v{load<uint64_t>(lower), load<uint64_t>(upper)});
}

ZSU_INLINE u8v narrow(u16v lower, u16v upper) { return even_lanes(as<u8v>(lower), as<u8v>(upper)); }

ZSU_INLINE u16v mul_high(u16v a, u16v b) {
  u16v product;
#pragma GCC unroll 1  // As a loop, compilers recognise the instruction.
  for (int i = 0; i < kLanes<u16v>; ++i) product[i] = uint32_t{a[i]} * b[i] >> 16;
  return product;
}

template <int Even, int Odd>
ZSU_INLINE u16v dot_pairs(u8v v) {
  return (as<u16v>(v) & 0xff) * uint16_t{Even} + (as<u16v>(v) >> 8) * uint16_t{Odd};
}

ZSU_INLINE u64v sad(u8v a, u8v b) {
  const auto diffs = as<u16v>(abs_diff(a, b));
  auto sums = as<u64v>((diffs & 0xff) + (diffs >> 8));
  sums += sums >> 32;
  return (sums + (sums >> 16)) & 0xffff;
}

// Plain stores: they are ordered already, so the fence has nothing to do.
template <class V>
ZSU_INLINE void store_stream(void* address, V v) {
  store(address, v);
}

ZSU_INLINE void store_fence() {}
constexpr bool kStreamingStores = false;

class ByteTable {
 public:
  ZSU_INLINE explicit ByteTable(const uint8_t* entries) {
    __builtin_memcpy(entries_, entries, kSize);
  }

  ZSU_INLINE u8v operator[](u8v index) const {
    const auto indices = as<u64v>(min(index, splat<u8v>(kSize)));
    return as<u8v>(u64v{look_up(indices[0]), look_up(indices[1])});
  }

 private:
  static constexpr int kSize = 64;

  ZSU_INLINE uint64_t look_up(uint64_t indices) const {
    uint64_t values = 0;
    for (int bit = 0; bit < 64; bit += 8)
      values |= uint64_t{entries_[indices >> bit & 0xff]} << bit;
    return values;
  }

  uint8_t entries_[kSize + 1] = {};
};

}  // namespace portable
}  // namespace zsu
