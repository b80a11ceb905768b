// The back end that a benchmark's first argument names, for the benchmarks that run the vector
// kernels once per back end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/machine.h"

namespace mcnr::bench {

// The values of the first argument: each names a back end by its place in test::kBackends.
inline const std::vector<int64_t> kBackendArgs{0, 1, 2};
static_assert(test::kBackends[0] == zsu::Backend::kPortable && test::kBackends.size() == 3);

// While it lives, the kernels run on the back end that the first argument names. One that the CPU
// lacks skips the benchmark, which then returns at once.
class BenchBackend {
 public:
  explicit BenchBackend(benchmark::State& state) : backend_{test::kBackends[state.range(0)]} {
    if (test::cpu_has(backend_)) {
      use_.emplace(backend_);
    } else {
      state.SkipWithError("This CPU lacks the back end");
    }
  }
  BenchBackend(const BenchBackend&) = delete;
  BenchBackend& operator=(const BenchBackend&) = delete;

  bool skipped() const { return !use_; }

  // Names the back end in the report, which the benchmark may do once its loop has ended.
  void label(benchmark::State& state) const { state.SetLabel(test::backend_name(backend_)); }

 private:
  zsu::Backend backend_;
  std::optional<test::UseBackend> use_;
};

}  // namespace mcnr::bench
