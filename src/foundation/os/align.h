// Rounding to multiples of any positive unit. Values are not negative, and the caller's type must
// hold the result.
#pragma once

#include <cstdint>
#include <type_traits>

namespace mcnr {

template <class T>
constexpr T div_ceil(T value, std::type_identity_t<T> unit) {
  return value / unit + (value % unit != 0);
}

template <class T>
constexpr T align_up(T value, std::type_identity_t<T> unit) {
  return div_ceil(value, unit) * unit;
}

template <class T>
constexpr T align_down(T value, std::type_identity_t<T> unit) {
  return value - value % unit;
}

inline bool is_aligned(const void* address, uintptr_t unit) {
  return reinterpret_cast<uintptr_t>(address) % unit == 0;
}

}  // namespace mcnr
