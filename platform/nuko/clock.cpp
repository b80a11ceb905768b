#include <mcnr/platform/nuko.h>

#include <chrono>

// A tick is a nanosecond.
uint64_t nuko_sysclock_get_hw_ticks() {
  return std::chrono::nanoseconds{std::chrono::steady_clock::now().time_since_epoch()}.count();
}

uint64_t nuko_timer_timetick_to_us(uint64_t ticks) { return ticks / 1000; }

uint64_t nuko_get_core_pcycles() {
#if defined(__x86_64__)
  return __builtin_ia32_rdtsc();
#else
  return nuko_sysclock_get_hw_ticks();  // Elsewhere a process may not read the cycle counter.
#endif
}
