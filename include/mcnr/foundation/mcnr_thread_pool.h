// The pool of worker threads that runs a stream's parallel work: at most 8 workers, all at the
// priority of the thread that made the pool, each running one function per execute with an
// argument of its own. One owner thread calls every function of a pool.
#pragma once

#include <mcnr/foundation/zr_thread_group.h>
#include <mcnr/platform/api.h>
#include <stddef.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

enum { MCNR_THREAD_POOL_MAX_THREADS = 8 };

// Any value but MCNR_THREAD_POOL_NO_BLOCK blocks.
enum { MCNR_THREAD_POOL_NO_BLOCK = 0, MCNR_THREAD_POOL_BLOCK = 1 };

// Lives inside its owner's record and holds nothing beyond what its group holds.
typedef struct mcnr_thread_pool_t {
  zr_thread_group_t group;
} mcnr_thread_pool_t;

// Worker i of an execute receives arg[i].
typedef struct mcnr_thread_pool_arg_desc_t {
  void* arg[MCNR_THREAD_POOL_MAX_THREADS];
} mcnr_thread_pool_arg_desc_t;

// Starts `num_threads` workers. `stack_size` is a multiple of 8 * num_threads. With a `stack` (an
// address that is a multiple of 8), its `stack_size` bytes are split evenly among them; without
// one, the pool allocates stacks of stack_size / num_threads bytes, or of 32 KiB when that is 0.
// Returns 0, 2 for a null pool, or 1 for any other failure, which is logged and leaves nothing
// behind.
MCNR_API int mcnr_thread_pool_init(mcnr_thread_pool_t* pool, uint32_t num_threads, void* stack,
                                   size_t stack_size);

// Runs func(arg_desc->arg[i]) on workers 0 to num_threads - 1 (func(NULL) without an arg_desc),
// and with MCNR_THREAD_POOL_BLOCK waits for them. After a NO_BLOCK execute the pool is busy until
// mcnr_thread_pool_wait: it refuses another execute, and the arguments must stay valid. Returns 0,
// 2 for a null pool, 1 for more threads than the pool has (logged) or for a busy pool.
MCNR_API int mcnr_thread_pool_execute(mcnr_thread_pool_t* pool, uint32_t num_threads,
                                      zr_thread_func_t func,
                                      const mcnr_thread_pool_arg_desc_t* arg_desc, int block);

// Waits for the workers of the last execute; returns at once when none is outstanding.
MCNR_API void mcnr_thread_pool_wait(mcnr_thread_pool_t* pool);

// Waits for running jobs, ends the workers and frees what the pool allocated.
MCNR_API void mcnr_thread_pool_destroy(mcnr_thread_pool_t* pool);

static inline uint32_t mcnr_thread_pool_get_num_threads(const mcnr_thread_pool_t* pool) {
  return zr_thread_group_get_num_threads(&pool->group);
}

MCNR_END_DECLS
