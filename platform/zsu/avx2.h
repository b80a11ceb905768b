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

// A streaming store goes around the caches: a line that is written whole is not read first.
template <class V>
ZSU_INLINE void store_stream(void* address, V v) {
  _mm256_stream_si256(static_cast<__m256i*>(address), as<__m256i>(v));
}

ZSU_INLINE void store_fence() { _mm_sfence(); }
constexpr bool kStreamingStores = true;

// A byte shuffle looks up 16 entries, one quarter of the table, and gives 0 for an index with its
// top bit set. All four quarters are looked up, and bits 4 and 5 of the index pick among them with
// blends, which read the top bit of each byte. A saturating bias sets the top bit of every index
// from 64 on and keeps the lower six bits of the others.
class ByteTable {
 public:
  ZSU_INLINE explicit ByteTable(const uint8_t* entries) {
    for (int i = 0; i < kQuarters; ++i) {
      quarters_[i] = as<__m256i>(load_halves(entries + 16 * i, entries + 16 * i));
    }
  }

  ZSU_INLINE u8v operator[](u8v index) const {
    const __m256i biased = _mm256_adds_epu8(as<__m256i>(index), _mm256_set1_epi8(64));
    __m256i values[kQuarters];
    for (int i = 0; i < kQuarters; ++i) values[i] = _mm256_shuffle_epi8(quarters_[i], biased);
    // Shifted left by 3 or 2 as words, bit 4 or 5 of each byte becomes its bit 7.
    const __m256i bit4 = _mm256_slli_epi16(biased, 3);
    const __m256i bit5 = _mm256_slli_epi16(biased, 2);
    const __m256i lower = _mm256_blendv_epi8(values[0], values[1], bit4);
    const __m256i upper = _mm256_blendv_epi8(values[2], values[3], bit4);
    return as<u8v>(_mm256_blendv_epi8(lower, upper, bit5));
  }

 private:
  static constexpr int kQuarters = 4;

  __m256i quarters_[kQuarters];
};

}  // namespace avx2
}  // namespace zsu
