// The AVX-512 back end, for CPUs that have its byte permutes (VBMI). See vector.h.
#pragma once

// GCC 12 takes the deliberately undefined vectors inside its own intrinsics for mistakes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "zsu/types.h"

namespace zsu {
// The operations here work on whole 64-byte registers, and the two-source narrow and the table
// lookup each take one permute, with no quarters to blend.
inline namespace avx512 {

ZSU_INLINE u16v load_widened(const uint8_t* address) {
  return as<u16v>(_mm512_cvtepu8_epi16(load<__m256i>(address)));
}

ZSU_INLINE u16v load_halves(const void* lower, const void* upper) {
  // The cast leaves the upper 256 bits undefined; the insert then fills them, so no undefined lane
  // reaches the caller.
  return as<u16v>(
      _mm512_inserti64x4(_mm512_castsi256_si512(load<__m256i>(lower)), load<__m256i>(upper), 1));
}

// On little-endian lanes the even bytes are the low halves of the words, so a value of 256 or more
// would be truncated, not saturated.
ZSU_INLINE u8v narrow(u16v lower, u16v upper) { return even_lanes(as<u8v>(lower), as<u8v>(upper)); }

ZSU_INLINE u16v mul_high(u16v a, u16v b) {
  return as<u16v>(_mm512_mulhi_epu16(as<__m512i>(a), as<__m512i>(b)));
}

template <int Even, int Odd>
ZSU_INLINE u16v dot_pairs(u8v v) {
  // The instruction saturates at 32767; with both weights at most 64 the largest sum is 2 * 255 *
  // 64 = 32640, so nothing is clipped.
  return as<u16v>(_mm512_maddubs_epi16(as<__m512i>(v), _mm512_set1_epi16(Odd << 8 | Even)));
}

ZSU_INLINE u64v sad(u8v a, u8v b) {
  return as<u64v>(_mm512_sad_epu8(as<__m512i>(a), as<__m512i>(b)));
}

template <class V>
ZSU_INLINE void store_stream(void* address, V v) {
  _mm512_stream_si512(static_cast<__m512i*>(address), as<__m512i>(v));
}

ZSU_INLINE void store_fence() { _mm_sfence(); }
constexpr bool kStreamingStores = true;

class ByteTable {
 public:
  ZSU_INLINE explicit ByteTable(const uint8_t* entries) : entries_{load<__m512i>(entries)} {}

  ZSU_INLINE u8v operator[](u8v index) const {
    // The permute reads just the low six bits of an index, so 64 would fetch entry 0; the mask
    // zeroes those lanes instead.
    const __mmask64 inside = _mm512_cmplt_epu8_mask(as<__m512i>(index), _mm512_set1_epi8(kBytes));
    return as<u8v>(_mm512_maskz_permutexvar_epi8(inside, as<__m512i>(index), entries_));
  }

 private:
  __m512i entries_;
};

}  // namespace avx512
}  // namespace zsu
