// The clocks of the engine's timing lines: processor cycles and microseconds since a start.
#pragma once

#include <mcnr/foundation/zr_os.h>
#include <mcnr/platform/nuko.h>

#include <cstdint>

namespace mcnr {

// Microseconds of the system clock, which only moves forward.
inline uint64_t clock_us() { return nuko_timer_timetick_to_us(nuko_sysclock_get_hw_ticks()); }

class Stopwatch {
 public:
  uint64_t cycles() const { return zr_clock_get_val() - cycles_; }
  uint64_t us() const { return clock_us() - us_; }

 private:
  uint64_t cycles_ = zr_clock_get_val();
  uint64_t us_ = clock_us();
};

}  // namespace mcnr
