// The integer that a caller's enumeration holds. A C caller may store any value in one, and C++
// leaves reading a value beyond the enumerators' range as the enumeration undefined: what callers
// give is read as the integer it is, and only then compared with the enumerators.
#pragma once

#include <cstring>
#include <type_traits>

namespace platform {

template <typename Enum>
int enum_value(const Enum& value) {
  static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(int));
  int code;
  std::memcpy(&code, &value, sizeof code);
  return code;
}

}  // namespace platform
