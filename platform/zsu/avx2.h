// The AVX2 back end. See vector.h.
#pragma once

#include <immintrin.h>

#include "zsu/types.h"

namespace zsu {
inline namespace avx2 {

ZSU_INLINE u16v load_widened(const uint8_t* address) {
  return as<u16v>(_mm256_cvtepu8_epi16(load<__m128i>(address)));
}

ZSU_INLINE u16v load_halves(const void* lower, const void* upper) {
  return as<u16v>(_mm256_set_m128i(load<__m128i>(upper), load<__m128i>(lower)));
}

ZSU_INLINE u8v narrow(u16v lower, u16v upper) {
  const __m256i packed = _mm256_packus_epi16(as<__m256i>(lower), as<__m256i>(upper));
  return as<u8v>(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

ZSU_INLINE u16v mul_high(u16v a, u16v b) {
  return as<u16v>(_mm256_mulhi_epu16(as<__m256i>(a), as<__m256i>(b)));
}

template <int Even, int Odd>
ZSU_INLINE u16v dot_pairs(u8v v) {
  return as<u16v>(_mm256_maddubs_epi16(as<__m256i>(v), _mm256_set1_epi16(Odd << 8 | Even)));
}

ZSU_INLINE u64v sad(u8v a, u8v b) {
  return as<u64v>(_mm256_sad_epu8(as<__m256i>(a), as<__m256i>(b)));
}

// A byte shuffle looks up 16 entries, and gives 0 for an index with its top bit set. The index is
// biased so that the quarters of the table before its own give 0. Each quarter is stored XORed with
// the next, so the others cancel out.
class ByteTable {
 public:
  ZSU_INLINE explicit ByteTable(const uint8_t* entries) {
    u8v next{};
    for (int i = kQuarters - 1; i >= 0; --i) {
      const auto quarter = as<u8v>(load_halves(entries + 16 * i, entries + 16 * i));
      quarters_[i] = quarter ^ next;
      next = quarter;
    }
  }

  ZSU_INLINE u8v operator[](u8v index) const {
    u8v biased = min(index, splat<u8v>(16 * kQuarters)) + (128 - 16);
    u8v values{};
    for (const u8v& quarter : quarters_) {
      values ^= as<u8v>(_mm256_shuffle_epi8(as<__m256i>(quarter), as<__m256i>(biased)));
      biased -= 16;
    }
    return values;
  }

 private:
  static constexpr int kQuarters = 4;

  u8v quarters_[kQuarters];
};

}  // namespace avx2
}  // namespace zsu
