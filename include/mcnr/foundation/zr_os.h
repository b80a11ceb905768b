// The operating system as the library uses it: threads, a counting semaphore over a futex, the
// cycle counter and the count of vector units. Any thread may call these; a thread is joined by
// one thread, once.
#pragma once

#include <mcnr/foundation/zr_atomic.h>
#include <mcnr/platform/api.h>
#include <mcnr/platform/nuko.h>
#include <stddef.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// Threads

enum { ZR_THREAD_NAME_SIZE = NUKO_THREAD_NAME_SIZE };
enum { ZR_THREAD_DETACHED = NUKO_THREAD_DETACHED, ZR_THREAD_JOINABLE = NUKO_THREAD_JOINABLE };

typedef nuko_thread_t zr_thread_t;
typedef void (*zr_thread_func_t)(void* arg);

// Every field left at its default value keeps the operating system's default.
typedef struct zr_thread_impl_attr_default_t {
  int prio;                        // 0 for the default
  char name[ZR_THREAD_NAME_SIZE];  // empty for the default; cut to 15 characters
  void* stack_addr;                // null for none
  size_t stack_size;               // 0 for none
  int detach_state;                // ZR_THREAD_DETACHED or ZR_THREAD_JOINABLE in its low 16 bits;
                                   // else the default
} zr_thread_attr_t;

// The default priority, no name, no stack, joinable.
MCNR_API void zr_thread_attr_init(zr_thread_attr_t* attr);

// Starts start_func(arg) on a new thread, whose handle goes to `thread`. `attr` may be null for a
// joinable thread with the system's defaults. Returns 0 or the system's error.
MCNR_API int zr_thread_impl_create(zr_thread_t* thread, const zr_thread_attr_t* attr,
                                   zr_thread_func_t start_func, void* arg);

// Waits for a joinable thread to end; `status` may be null. Returns 0.
MCNR_API int zr_thread_impl_join(zr_thread_t thread, int* status);

static inline int zr_thread_create(zr_thread_t* thread, const zr_thread_attr_t* attr,
                                   zr_thread_func_t start_func, void* arg) {
  return zr_thread_impl_create(thread, attr, start_func, arg);
}

static inline int zr_thread_join(zr_thread_t thread, int* status) {
  return zr_thread_impl_join(thread, status);
}

// A thread on a stack of its own, which its join frees.
enum { ZR_THREADX_DEFAULT_STACK_SIZE = 32768, ZR_THREADX_STACK_ALIGNMENT = 8 };

typedef struct zr_threadx_impl_t {
  zr_thread_t thread;
  void* stack;  // null while the record holds no stack
} zr_threadx_impl_t;

// As zr_thread_impl_create, on a stack of attr->stack_size bytes (a multiple of 8; 0 for the
// default size) from the heap, whose address and size are written into `attr` when one is given.
// The thread must be joinable: its `detach_state` exactly ZR_THREAD_JOINABLE, higher bits clear.
// Returns 0, -1 for any other attribute, 1 when the stack cannot be allocated or is not a multiple
// of 8, or the system's error. A failure leaves no stack behind, and `attr` as it was.
MCNR_API int zr_threadx_impl_create(zr_threadx_impl_t* thread, zr_thread_attr_t* attr,
                                    zr_thread_func_t start_func, void* arg);

// Waits for the thread, then frees its stack. Returns 0, or the system's error, which leaves the
// stack to the thread that may still run on it.
MCNR_API int zr_threadx_impl_join(zr_threadx_impl_t* thread, int* status);

// Semaphore
//
// A count that a down takes one from, waiting until there is one, and an up adds one to. Any thread
// may up or down; an up publishes the writes made before it to the thread whose down takes it. A
// down that finds the count at 0 spins for some microseconds, then sleeps on the count's futex.
// Fits in two words, and needs no more than zr_fsem_init.

typedef struct zr_fsem_impl_t {
  zr_atomic_uint32_t sem;          // the count, and the futex word
  zr_atomic_uint32_t num_waiters;  // threads in the sleeping phase of a down
} zr_fsem_t;

// The slow path of a down. Returns 0 once it has taken one.
MCNR_API int zr_fsem_impl_down_main_(zr_fsem_t* fsem);

static inline void zr_fsem_init(zr_fsem_t* fsem, uint32_t val) {
  zr_atomic_impl_zentara_xchg32(&fsem->sem, val);
  zr_atomic_impl_zentara_xchg32(&fsem->num_waiters, 0u);
}

// Takes one if the count is not 0. Returns whether it did.
static inline int zr_fsem_impl_try_down(zr_fsem_t* fsem) {
  return zr_atomic_impl_zentara_fetch_add_unless32(&fsem->sem, -1, 0) != 0;
}

// Tries made before the slow path, which a hand-over between running threads seldom needs.
enum { ZR_FSEM_INLINE_TRIES = 2 };

static inline void zr_fsem_down(zr_fsem_t* fsem) {
  for (int i = 0; i < ZR_FSEM_INLINE_TRIES; ++i) {
    if (zr_fsem_impl_try_down(fsem)) return;
  }
  zr_fsem_impl_down_main_(fsem);
}

// Without a sleeper this makes no call to the system.
static inline void zr_fsem_up(zr_fsem_t* fsem) {
  zr_atomic_impl_zentara_fetch_inc32(&fsem->sem);
  if (zr_atomic_impl_zentara_load32(&fsem->num_waiters) != 0) {
    nuko_futex_wake((void*)&fsem->sem.atomic_, 1);
  }
}

// Clock and vector units

// A debug word of the vector units, kept for callers that set it: it is 0, and nothing in the
// library reads it.
MCNR_API extern int ZSU_DEBUG;

// The processor's cycle counter, for timing lines.
static inline uint64_t zr_clock_get_val(void) { return nuko_get_core_pcycles(); }

// The vector units that work on vectors of the given size, 0 for a mode the processor lacks.
static inline uint32_t zr_zsu_get_num_units(nuko_zsu_mode_t mode) {
  const uint32_t units = (uint32_t)nuko_zsu_get_units();
  switch (mode) {
    case NUKO_ZSU_MODE_64B:
      return units & 0xff;
    case NUKO_ZSU_MODE_128B:
      return units >> 8 & 0xff;
  }
  return 0;
}

MCNR_END_DECLS
