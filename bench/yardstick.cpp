/*
 * Times each call of a benchmark's work by itself and divides the median by that of a frame copy,
 * measured once per process and shared by later benchmarks.
 */
#include "yardstick.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace mcnr::bench {
namespace {

double seconds_of(const std::function<void(int)>& work, int index) {
  const auto start = std::chrono::steady_clock::now();
  work(index);
  return std::chrono::duration<double>{std::chrono::steady_clock::now() - start}.count();
}

// Needs at least one value; of an even count it takes the upper middle one, so index 192 of 384.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double measure_frame_copy() {
  constexpr int kCopies = 8 * kUncachedFrames;
  const std::vector<char> from(kUncachedFrames * kFrameBytes, 1);
  std::vector<char> to(from.size());
  const auto copy = [&](int index) {
    const size_t offset = index % kUncachedFrames * kFrameBytes;
    std::memcpy(&to[offset], &from[offset], kFrameBytes);
    benchmark::DoNotOptimize(to.data());
  };

  // Eight rounds over 48 frames give 384 times.
  std::vector<double> times(kCopies);
  for (int i = 0; i < kCopies; ++i) times[i] = seconds_of(copy, i);
  return median(times);
}

}  // namespace

double frame_copy_seconds() {
  static const double seconds = measure_frame_copy();
  return seconds;
}

double measure_in_copies(benchmark::State& state, const std::function<void(int)>& work) {
  // Fetched before the loop, so that the first call's copying stays out of the benchmark's own
  // timing.
  const double copy_seconds = frame_copy_seconds();
  std::vector<double> times;
  // The size before the push is the call's index: 0, 1, 2.
  for ([[maybe_unused]] auto _ : state) times.push_back(seconds_of(work, times.size()));

  const double seconds = median(times);
  state.counters["copies"] = seconds / copy_seconds;
  return seconds;
}

}  // namespace mcnr::bench
