// Stepping between the library and the platform, without a switch in either.
//
// The linker sends the calls of each function named in an INTERPOSE line (interpose_*.cpp) through
// a wrapper. There a test can watch or replace the call (Intercept) or make it fail (faults.h).
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "support/faults.h"

namespace mcnr::test {

// While it lives, calls of `Function` from any thread go to the handler, which may pass them on to
// `real`. Make and destroy it while no such call is under way.
template <auto& Function>
class Intercept {
 public:
  using Signature = std::remove_reference_t<decltype(Function)>;

  explicit Intercept(std::function<Signature> handler)
      : handler_{std::move(handler)}, outer_{std::exchange(innermost, this)} {}
  Intercept(const Intercept&) = delete;
  Intercept& operator=(const Intercept&) = delete;
  ~Intercept() { innermost = outer_; }

  static inline Signature* real;

  template <class... Args>
  static auto call(Args... args) {
    return innermost ? innermost->handler_(args...) : real(args...);
  }

 private:
  static inline const Intercept* innermost;
  std::function<Signature> handler_;
  const Intercept* outer_;
};

}  // namespace mcnr::test

// Lets tests intercept a function: INTERPOSE(close, int, (int fd), (fd))
#define INTERPOSE(name, Result, params, args) \
  INTERPOSED_FUNCTION(name, Result, params) { return mcnr::test::Intercept<name>::call args; }

// Lets them make it fail too, which returns `failure` in place of the call.
#define INTERPOSE_FALLIBLE(name, Result, params, args, failure) \
  INTERPOSED_FUNCTION(name, Result, params) {                   \
    if (mcnr::test::Fault::strikes(#name)) return failure;      \
    return mcnr::test::Intercept<name>::call args;              \
  }

// As INTERPOSE_FALLIBLE, for a function that lets go of something even when it reports a failure.
#define INTERPOSE_RELEASE(name, Result, params, args, failure)     \
  INTERPOSED_FUNCTION(name, Result, params) {                      \
    const Result result = mcnr::test::Intercept<name>::call args;  \
    return mcnr::test::Fault::strikes(#name) ? (failure) : result; \
  }

// The priority has `real` set before the libraries' own initialisers make a call.
#define INTERPOSED_FUNCTION(name, Result, params)               \
  extern "C" Result __real_##name params;                       \
  __attribute__((constructor(101))) static void find_##name() { \
    mcnr::test::Intercept<name>::real = __real_##name;          \
  }                                                             \
  extern "C" Result __wrap_##name params
