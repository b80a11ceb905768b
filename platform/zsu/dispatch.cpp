/*
 * Probes the CPU once, during static initialisation, and keeps the answer that select_kernel uses
 * as its table index.
 */
#include "zsu/dispatch.h"

namespace zsu {
namespace {

Backend detect_backend() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  // All five features are required; lacking one, the CPU falls through to the AVX2 test.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512vbmi")) {
    return Backend::kAvx512;
  }
  if (__builtin_cpu_supports("avx2")) return Backend::kAvx2;
#endif
  return Backend::kPortable;
}

const Backend best_backend = detect_backend();

}  // namespace

Backend zsu_get_backend() { return best_backend; }

}  // namespace zsu
