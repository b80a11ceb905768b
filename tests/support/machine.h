// Running the libraries as on another machine.
#pragma once

#include <mcnr/platform/nuko.h>

#include <array>

#include "support/interpose.h"
#include "zsu/dispatch.h"

namespace mcnr::test {

inline constexpr std::array kBackends{zsu::Backend::kPortable, zsu::Backend::kAvx2,
                                      zsu::Backend::kAvx512};

constexpr const char* backend_name(zsu::Backend backend) {
  return std::array{"portable", "avx2", "avx512"}[static_cast<int>(backend)];
}

inline bool cpu_has(zsu::Backend backend) {
  return backend <= Intercept<zsu::zsu_get_backend>::real();
}

// While it lives, kernels run on the given back end, which the CPU must have.
struct UseBackend : Intercept<zsu::zsu_get_backend> {
  explicit UseBackend(zsu::Backend backend) : Intercept{[backend] { return backend; }} {}
};

// While it lives, the platform reports so many vector units, and streams start so many workers.
struct UseUnits : Intercept<nuko_zsu_get_units> {
  explicit UseUnits(int units) : Intercept{[units] { return units << 8 | units; }} {}
};

}  // namespace mcnr::test
