#include <mcnr/platform/nuko.h>
#include <sched.h>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kMaxUnits = 8;
constexpr int kUnitFieldBits = 8;

int count_units() {
  cpu_set_t cpus;
  // The call fails only where the machine has more CPUs than the set can name.
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return kMaxUnits;
  return std::min(CPU_COUNT(&cpus), kMaxUnits);
}

// Counted once: scratch sizes follow from it, and must not change under a caller.
const int num_units = count_units();

// The units that the process has reserved, 0 for none.
std::atomic<unsigned int> reserved;

}  // namespace

int nuko_zsu_get_units() { return num_units << kUnitFieldBits | num_units; }

int nuko_zsu_reserve(unsigned int num_units_wanted) {
  if (num_units_wanted == 0 || num_units_wanted > static_cast<unsigned int>(num_units)) {
    return NUKO_ZSU_RESERVE_INVALID;
  }
  unsigned int none = 0;
  if (!reserved.compare_exchange_strong(none, num_units_wanted)) return NUKO_ZSU_RESERVE_HELD;
  return static_cast<int>(num_units_wanted);
}

int nuko_zsu_cancel_reserve() {
  reserved.store(0);
  return NUKO_EOK;
}
