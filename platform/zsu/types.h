// The vector types of the back end being compiled, and the operations that the compiler's vector
// extensions express well on all of them. Kernels include "zsu/vector.h".
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#ifndef ZSU_BACKEND
#error "Vector code is compiled through zsu_add_kernels()"
#endif

#define ZSU_INLINE inline __attribute__((always_inline))

namespace zsu {
inline namespace ZSU_BACKEND {

#if defined(ZSU_BUILD_AVX512)
constexpr int kBytes = 64;
#elif defined(ZSU_BUILD_AVX2)
constexpr int kBytes = 32;
#else
constexpr int kBytes = 16;
#endif

// Arithmetic, shifts, comparisons, `?:` and `[]` work lane by lane. Arithmetic on unsigned lanes
// wraps, and a comparison gives lanes of all ones or all zeros.
using u8v = uint8_t __attribute__((vector_size(kBytes)));
using i8v = int8_t __attribute__((vector_size(kBytes)));
using u16v = uint16_t __attribute__((vector_size(kBytes)));
using i16v = int16_t __attribute__((vector_size(kBytes)));
using u32v = uint32_t __attribute__((vector_size(kBytes)));
using i32v = int32_t __attribute__((vector_size(kBytes)));
using u64v = uint64_t __attribute__((vector_size(kBytes)));

template <class V>
using Lane = std::remove_cvref_t<decltype(std::declval<V>()[0])>;

template <class V>
constexpr int kLanes = sizeof(V) / sizeof(Lane<V>);

// The same bits as another type of vector.
template <class To, class From>
ZSU_INLINE To as(From v) {
  return __builtin_bit_cast(To, v);
}

// Loads and stores need no alignment.
template <class V>
ZSU_INLINE V load(const void* address) {
  V v;
  __builtin_memcpy(&v, address, sizeof v);
  return v;
}

template <class V>
ZSU_INLINE void store(void* address, V v) {
  __builtin_memcpy(address, &v, sizeof v);
}

template <class V>
ZSU_INLINE V splat(Lane<V> value) {
  return V{} + value;
}

template <class V>
ZSU_INLINE V min(V a, V b) {
  return a < b ? a : b;
}

template <class V>
ZSU_INLINE V max(V a, V b) {
  return a < b ? b : a;
}

template <class V>
ZSU_INLINE V abs_diff(V a, V b) {
  return max(a, b) - min(a, b);
}

// The sum of the lanes, in the width of a lane.
template <class V>
ZSU_INLINE Lane<V> reduce_add(V v) {
  Lane<V> sum = 0;
  for (int i = 0; i < kLanes<V>; ++i) sum += v[i];
  return sum;
}

// The least of the lanes.
template <class V>
ZSU_INLINE Lane<V> reduce_min(V v) {
  Lane<V> least = v[0];
  for (int i = 1; i < kLanes<V>; ++i) least = v[i] < least ? v[i] : least;
  return least;
}

namespace detail {

template <class V, class Source, int... I>
ZSU_INLINE V shuffle(V a, V b, Source /*source*/, std::integer_sequence<int, I...> /*lanes*/) {
  return __builtin_shufflevector(a, b, Source{}(I)...);
}

template <class V, int... I>
ZSU_INLINE V iota(std::integer_sequence<int, I...> /*lanes*/) {
  return V{I...};
}

}  // namespace detail

// 0, 1, 2, ...
template <class V>
ZSU_INLINE V iota() {
  return detail::iota<V>(std::make_integer_sequence<int, kLanes<V>>{});
}

// Lane i of the result is lane source(i) of `a` followed by `b`. `source` captures nothing.
template <class V, class Source>
ZSU_INLINE V shuffle(V a, V b, Source source) {
  return detail::shuffle(a, b, source, std::make_integer_sequence<int, kLanes<V>>{});
}

// a0 b0 a1 b1 ... from the lower and from the upper halves.
template <class V>
ZSU_INLINE V zip_lower(V a, V b) {
  return shuffle(a, b, [](int i) { return i / 2 + i % 2 * kLanes<V>; });
}

template <class V>
ZSU_INLINE V zip_upper(V a, V b) {
  return shuffle(a, b, [](int i) { return (kLanes<V> + i) / 2 + i % 2 * kLanes<V>; });
}

// a0 a2 ... b0 b2 ... and a1 a3 ... b1 b3 ...
template <class V>
ZSU_INLINE V even_lanes(V a, V b) {
  return shuffle(a, b, [](int i) { return 2 * i; });
}

template <class V>
ZSU_INLINE V odd_lanes(V a, V b) {
  return shuffle(a, b, [](int i) { return 2 * i + 1; });
}

// v0 v0 v2 v2 ...
template <class V>
ZSU_INLINE V duplicate_even(V v) {
  return shuffle(v, v, [](int i) { return i & ~1; });
}

// Asks for the cache line at `address` to be brought into the L2 cache. Never faults. A function
// that does nothing but ask for lines looks to the compiler free of effects, and its calls are
// dropped: such a function must be ZSU_INLINE.
ZSU_INLINE void prefetch(const void* address) { __builtin_prefetch(address, 0, 2); }

// The same for a line that is about to be written, so that the write need not wait for it.
ZSU_INLINE void prefetch_for_write(const void* address) { __builtin_prefetch(address, 1, 2); }

}  // namespace ZSU_BACKEND
}  // namespace zsu
