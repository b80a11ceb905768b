// A wait for a hand-over that does not wait for workers that have not started.
#pragma once

#include <mcnr/foundation/mcnr_thread_pool.h>
#include <mcnr/foundation/zr_thread_group.h>

namespace mcnr {

// What zr_thread_group_wait does, after the calling thread has taken back, in index order, each
// job of the last execute that its worker has not started, and run it itself. Where threads
// outnumber cores, a worker woken for a job may wait for a core for longer than the job takes;
// the job then costs no such wait. For jobs that may run on any thread of their owner's, one
// after the other.
void help_and_wait(zr_thread_group_t* group);

// The same for the workers of a pool.
inline void help_and_wait(mcnr_thread_pool_t* pool) {
  if (pool) help_and_wait(&pool->group);
}

}  // namespace mcnr
