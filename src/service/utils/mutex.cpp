// Mutexes whose caller-owned state word keeps them from being used before init or after destroy.
#include <mcnr/platform/plx.h>
#include <mcnr/service/vpp_svc_utils.h>

#include <atomic>

#include "service/utils/log.h"

namespace {

using mcnr::kUtilsErrorBit;
using mcnr::kUtilsErrorLevel;
using mcnr::kUtilsTraceBit;
using mcnr::kUtilsTraceLevel;

std::atomic_ref<uint32_t> word_of(uint32_t* state_p) { return std::atomic_ref{*state_p}; }

uint32_t read(uint32_t* state_p) { return word_of(state_p).load(); }

// One step of the state word; false when it held something else.
bool step(uint32_t* state_p, uint32_t from, uint32_t to) {
  return word_of(state_p).compare_exchange_strong(from, to);
}

// An init or a destroy: the word goes from `from` through MUTEX_STATUS_TRANSITION to `to` around
// the RTOS call.
struct Change {
  const char* name;
  const char* from_name;
  uint32_t from;
  uint32_t to;
  int (*rtos)(nuko_mutex_t* mutex);
};

constexpr Change kInit{"mutex_init", "MUTEX_STATUS_UNINIT", MUTEX_STATUS_UNINIT, MUTEX_STATUS_READY,
                       nuko_mutex_init};
constexpr Change kDestroy{"mutex_destroy", "MUTEX_STATUS_READY", MUTEX_STATUS_READY,
                          MUTEX_STATUS_UNINIT, nuko_mutex_destroy};

int run(const Change& change, nuko_mutex_t* mutex_p, uint32_t* state_p) {
  if (!step(state_p, change.from, MUTEX_STATUS_TRANSITION)) {
    UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel, "%s() state is not %s %d\n", change.name,
              change.from_name, read(state_p));
    return PLX_EFAILED;
  }
  change.rtos(mutex_p);
  if (!step(state_p, MUTEX_STATUS_TRANSITION, change.to)) {
    UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel, "%s() invalid state %d\n", change.name,
              read(state_p));
    return PLX_EFAILED;
  }
  return PLX_SUCCESS;
}

int change(const Change& change, nuko_mutex_t* mutex_p, uint32_t* state_p) {
  if (!mutex_p || !state_p) return PLX_EFAILED;
  UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel, "Entering %s(), status %d...\n", change.name,
            read(state_p));
  const int ret = run(change, mutex_p, state_p);
  UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel, "Exiting %s()... with retval %d\n", change.name, ret);
  return ret;
}

// A lock or an unlock waits out an init or destroy under way, and goes ahead only when the mutex
// is then ready.
int use(const char* name, int (*rtos)(nuko_mutex_t* mutex), nuko_mutex_t* mutex_p,
        uint32_t* state_p) {
  if (!mutex_p || !state_p) return PLX_EFAILED;
  uint32_t state = read(state_p);
  while (state == MUTEX_STATUS_TRANSITION) state = read(state_p);
  if (state != MUTEX_STATUS_READY) {
    UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel, "%s() state is not MUTEX_STATUS_READY %d\n", name,
              state);
    return PLX_EFAILED;
  }
  rtos(mutex_p);
  return PLX_SUCCESS;
}

}  // namespace

int mutex_init(nuko_mutex_t* mutex_p, uint32_t* state_p) { return change(kInit, mutex_p, state_p); }

int mutex_destroy(nuko_mutex_t* mutex_p, uint32_t* state_p) {
  return change(kDestroy, mutex_p, state_p);
}

int mutex_lock(nuko_mutex_t* mutex_p, uint32_t* state_p) {
  return use(__func__, nuko_mutex_lock, mutex_p, state_p);
}

int mutex_unlock(nuko_mutex_t* mutex_p, uint32_t* state_p) {
  return use(__func__, nuko_mutex_unlock, mutex_p, state_p);
}
