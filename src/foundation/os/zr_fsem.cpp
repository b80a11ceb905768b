#include <mcnr/foundation/zr_os.h>

#include <algorithm>
#include <array>

namespace {

// The spin before a down sleeps: tries separated by pauses that grow, then 200 rounds of the
// longest. Pauses are counted in units of the vector processor's pause; each of them, of 255 units
// at most, is one pause of the host, which lasts some tens of nanoseconds, so the whole spin of 207
// host pauses lasts a few microseconds. That is long enough to catch a hand-over that follows at
// once between running threads, and short enough not to keep a core from the threads that have
// work, where threads outnumber cores. A post that comes later finds the waiter asleep, which costs
// a wake; the library's own waits run the jobs that no worker has started (help_and_wait.h), so a
// worker that wakes late does not hold them up. With a host pause for every 64 units, a spin of
// some tens of microseconds, one stream on eight cores spent a twentieth of its CPU time spinning
// here and filtered fewer frames a second.
constexpr std::array kEscalatingPauses{1, 3, 7, 15, 31, 63, 127};
constexpr int kLongPause = 255;
constexpr int kLongRounds = 200;
constexpr int kUnitsPerHostPause = 256;

void pause(int units) {
  const int steps = std::max(1, units / kUnitsPerHostPause);
  for (int step = 0; step < steps; ++step) nuko_pause();
}

bool spin_down(zr_fsem_t* fsem) {
  if (zr_fsem_impl_try_down(fsem)) return true;
  for (size_t i = 0; i + 1 < kEscalatingPauses.size(); ++i) {
    pause(kEscalatingPauses[i]);
    if (zr_fsem_impl_try_down(fsem)) return true;
  }
  pause(kEscalatingPauses.back());
  for (int round = 0; round < kLongRounds; ++round) {
    if (zr_fsem_impl_try_down(fsem)) return true;
    pause(kLongPause);
  }
  return zr_fsem_impl_try_down(fsem);
}

// An up that lands before the waiter is counted finds nobody to wake, but then the count is no
// longer 0 and the first wait returns at once: no post is lost.
void sleep_down(zr_fsem_t* fsem) {
  constexpr int kEmpty = 0;
  zr_atomic_impl_zentara_fetch_inc32(&fsem->num_waiters);
  do {
    nuko_futex_wait(const_cast<uint32_t*>(&fsem->sem.atomic_), kEmpty);
  } while (!zr_fsem_impl_try_down(fsem));
  zr_atomic_impl_zentara_fetch_dec32(&fsem->num_waiters);
}

}  // namespace

int zr_fsem_impl_down_main_(zr_fsem_t* fsem) {
  if (!spin_down(fsem)) sleep_down(fsem);
  return 0;
}
