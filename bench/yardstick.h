// Times mean little from one machine to the next, so benchmarks report theirs as multiples of what
// the same run takes to copy a frame.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>

namespace mcnr::bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kFrameBytes = kWidth * kHeight * 3 / 2;

// Frames to cycle through so that each has left the cache when its turn comes again.
constexpr int kUncachedFrames = 48;

// The seconds that one memcpy of a 1920x1080 frame takes when neither side is in the cache.
double frame_copy_seconds();

// Runs the benchmark's loop over work(0), work(1), ... and reports the median time of a call as the
// counter "copies", which a busy machine disturbs less than the mean. Returns that time in seconds.
double measure_in_copies(benchmark::State& state, const std::function<void(int)>& work);

}  // namespace mcnr::bench
