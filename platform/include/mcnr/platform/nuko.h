// The operating system's services: threads, futexes, memory regions, vector units and clocks.
// Every function may be called from any thread. An int result is NUKO_EOK or an error, unless its
// function says otherwise.
#pragma once

#include <mcnr/platform/api.h>
#include <stddef.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

enum { NUKO_EOK = 0, NUKO_EINVALID = 1, NUKO_EMEM = 2, NUKO_ENOTHREAD = 3 };

typedef uintptr_t nuko_addr_t;

// Threads

typedef unsigned int nuko_thread_t;

enum { NUKO_THREAD_NAME_SIZE = 16, NUKO_THREAD_DEFAULT_PRIORITY = 254 };
enum { NUKO_THREAD_DETACHED = 0, NUKO_THREAD_JOINABLE = 1 };

typedef struct nuko_thread_attr_t {
  char name[NUKO_THREAD_NAME_SIZE];
  int priority;  // Recorded and reported; Linux schedules all threads alike.
  void* stack_addr;
  size_t stack_size;
  int detach_state;
} nuko_thread_attr_t;

// No name, the default priority, no stack, detached.
MCNR_API void nuko_thread_attr_init(nuko_thread_attr_t* attr);

// Runs entry(arg) on a new thread. The caller's stack is accepted but not used: stacks sized for a
// DSP are too small for the C library.
MCNR_API int nuko_thread_create(nuko_thread_t* thread, const nuko_thread_attr_t* attr,
                                void (*entry)(void*), void* arg);

// Waits for a joinable thread to end, once. `status`, which may be null, receives 0.
MCNR_API int nuko_thread_join(nuko_thread_t thread, int* status);

MCNR_API nuko_thread_t nuko_thread_get_id(void);

// The priority of the calling thread or of one created here; -1 for any other.
MCNR_API int nuko_thread_get_priority(nuko_thread_t thread);

// Mutexes

// Not recursive. Caller-owned storage, which nuko_mutex_init prepares and which nothing else needs.
typedef struct nuko_mutex_t {
  uint32_t word;
  uint32_t unused_;
  uint64_t reserved_;
} nuko_mutex_t;

MCNR_API int nuko_mutex_init(nuko_mutex_t* mutex);
MCNR_API int nuko_mutex_destroy(nuko_mutex_t* mutex);
MCNR_API int nuko_mutex_lock(nuko_mutex_t* mutex);
MCNR_API int nuko_mutex_unlock(nuko_mutex_t* mutex);

// Futexes

// Sleeps while the 32-bit word at `address` equals `value`. May return early.
MCNR_API int nuko_futex_wait(void* address, int value);

// Wakes up to `count` threads that wait on `address` and returns how many it woke.
MCNR_API int nuko_futex_wake(void* address, int count);

// One step of a busy wait: some tens of nanoseconds in which the core is left to others.
MCNR_API void nuko_pause(void);

// Memory

typedef unsigned int nuko_mem_pool_t;
typedef struct nuko_mem_region* nuko_mem_region_t;

enum { NUKO_PERM_READ = 1, NUKO_PERM_WRITE = 2 };

typedef enum nuko_mem_cache_mode_t {
  NUKO_MEM_CACHE_WRITEBACK = 0,
  NUKO_MEM_CACHE_WRITETHROUGH_NONL2CACHEABLE = 1,
} nuko_mem_cache_mode_t;

typedef enum nuko_mem_cache_op_t {
  NUKO_MEM_CACHE_FLUSH = 0,
  NUKO_MEM_CACHE_FLUSH_INVALIDATE = 1,
} nuko_mem_cache_op_t;

typedef enum nuko_mem_cache_type_t { NUKO_MEM_DCACHE = 0 } nuko_mem_cache_type_t;

typedef struct nuko_mem_region_attr_t {
  nuko_mem_cache_mode_t cache_mode;  // Recorded and reported; a process cannot set it.
  unsigned int perms;
  void* virtaddr;
  size_t size;
} nuko_mem_region_attr_t;

// Finds a pool by name. The only one is "DEFAULT_PHYSPOOL".
MCNR_API int nuko_mem_pool_attach(const char* name, nuko_mem_pool_t* pool);

MCNR_API void nuko_mem_region_attr_init(nuko_mem_region_attr_t* attr);
MCNR_API void nuko_mem_region_attr_set_perms(nuko_mem_region_attr_t* attr, unsigned int perms);

static inline void nuko_mem_region_attr_set_cache_mode(nuko_mem_region_attr_t* attr,
                                                       nuko_mem_cache_mode_t mode) {
  attr->cache_mode = mode;
}

// Creates a zeroed region of `size` bytes, rounded up to whole pages.
MCNR_API int nuko_mem_region_create(nuko_mem_region_t* region, size_t size, nuko_mem_pool_t pool,
                                    const nuko_mem_region_attr_t* attr);
MCNR_API int nuko_mem_region_attr_get(nuko_mem_region_t region, nuko_mem_region_attr_t* attr);
MCNR_API int nuko_mem_region_delete(nuko_mem_region_t region);

// Makes the processor and the engines agree on a range of memory.
MCNR_API int nuko_mem_cache_clean(nuko_addr_t address, size_t size, nuko_mem_cache_op_t op,
                                  nuko_mem_cache_type_t type);

// The address by which the engines know the memory at `address`.
MCNR_API nuko_addr_t nuko_lookup_physaddr(nuko_addr_t address);

// Vector units

typedef enum nuko_zsu_mode_t { NUKO_ZSU_MODE_64B = 0, NUKO_ZSU_MODE_128B = 1 } nuko_zsu_mode_t;

// The units in 64-byte mode (bits 0 to 7) and in 128-byte mode (bits 8 to 15). Both are the CPUs
// that the process could run on when the library was loaded, at most 8.
MCNR_API int nuko_zsu_get_units(void);

enum {
  NUKO_ZSU_RESERVE_HELD = -2,     // The process holds a reservation already.
  NUKO_ZSU_RESERVE_INVALID = -3,  // Not between 1 and the number of units.
};

// Reserves `num_units` units for the process. Returns the number reserved, or one of the codes
// above. The units are the process's own CPUs, so only the process's own reservation can hold them.
MCNR_API int nuko_zsu_reserve(unsigned int num_units);

// Ends the process's reservation, if it holds one.
MCNR_API int nuko_zsu_cancel_reserve(void);

// Clocks

MCNR_API uint64_t nuko_get_core_pcycles(void);
MCNR_API uint64_t nuko_sysclock_get_hw_ticks(void);
MCNR_API uint64_t nuko_timer_timetick_to_us(uint64_t ticks);

MCNR_END_DECLS
