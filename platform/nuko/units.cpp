#include <mcnr/platform/nuko.h>
#include <sched.h>

#include <algorithm>

namespace {

constexpr int kMaxUnits = 8;

int count_units() {
  cpu_set_t cpus;
  // The call fails only where the machine has more CPUs than the set can name.
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return kMaxUnits;
  return std::min(CPU_COUNT(&cpus), kMaxUnits);
}

// Counted once: scratch sizes follow from it, and must not change under a caller.
const int num_units = count_units();

}  // namespace

int nuko_zsu_get_units() { return num_units << 8 | num_units; }
