// The integer that a caller's enumeration holds. A C caller may store any value in one, and C++
// leaves reading a value beyond the enumerators' range as the enumeration undefined: what a caller
// gives is read as the integer it is, and only then compared with the enumerators.
#pragma once

#include <cstring>
#include <type_traits>

namespace mcnr {

template <class Enum>
int enum_code(const Enum& value) {
  static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(int));
  int code;
  std::memcpy(&code, &value, sizeof code);
  return code;
}

// The enumerator that `code` names among those from `first` up to `none`, which lie side by side;
// `none`, which stands for a code that names nothing, where it names none of them.
template <class Enum>
Enum named_or_none(int code, Enum first, Enum none) {
  return code >= first && code < none ? static_cast<Enum>(code) : none;
}

}  // namespace mcnr
