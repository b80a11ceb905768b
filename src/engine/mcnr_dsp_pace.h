// Whether a stream's call spreads its work over every vector unit or runs on the calling thread
// alone.
#pragma once

#include <cstdint>

namespace mcnr {

// A caller that leaves a stream for much longer than a frame takes, as a live source does between
// its frames, has time for each frame on one thread. Spread over every unit, a frame after such a
// pause costs about twice the CPU time of one on a single thread, the difference in the
// hand-overs: each wakes threads that slept through the pause, on processors that halted, into
// caches that other work has cleared. So a call runs alone when the caller was away, since the
// last call returned, for at least kMinAwayUs and for at least kSpare times what the last call
// would have taken alone: a caller that works on the same thread between its frames then loses at
// most a fifth of its frame rate. The calls of a stream that is fed as fast as it filters use
// every unit. Both ways give the same bytes.
//
// A trivial record, zeroed when a stream opens: a stream's first call uses every unit.
struct Pace {
  static constexpr uint64_t kMinAwayUs = 10'000;
  static constexpr uint64_t kSpare = 4;

  uint64_t returned_us;  // When the last call returned; 0 before the first.
  // What the last call would have taken alone: its time on its threads times their number, which
  // is its own time when it ran alone, and no less for one that spread, as its threads only shared
  // the work. So a call alone that something held up does not keep the stream spread for long.
  uint64_t alone_us;

  // Whether the call that starts at `now_us` runs alone.
  bool alone(uint64_t now_us) const {
    if (returned_us == 0 || now_us < returned_us) return false;
    const uint64_t away = now_us - returned_us;
    return away >= kMinAwayUs && away >= kSpare * alone_us;
  }

  // The call that started at `start_us` on `threads` threads returned at `now_us`.
  void returned(uint64_t start_us, uint64_t now_us, uint32_t threads) {
    returned_us = now_us;
    alone_us = (now_us - start_us) * threads;
  }
};

}  // namespace mcnr
