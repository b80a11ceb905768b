#pragma once

#include <atomic>
#include <string_view>

namespace mcnr::test {

// While it lives, one call of a fallible function fails: an allocation (heap_watch.cpp) or a
// platform call (interpose.h). Only one Fault lives at a time.
class Fault {
 public:
  static constexpr std::string_view kAnyFunction{};

  // Lets `calls_before` calls of `function` through and fails the next.
  explicit Fault(std::string_view function, int calls_before = 0);
  Fault(const Fault&) = delete;
  Fault& operator=(const Fault&) = delete;
  ~Fault();

  // The function that was made to fail; empty while none was.
  std::string_view struck() const;

  // For the wrappers: counts a call, and tells whether it is the one to fail.
  static bool strikes(const char* function);

 private:
  std::string_view function_;
  std::atomic<int> calls_before_;
  std::atomic<const char*> struck_{""};
};

}  // namespace mcnr::test
