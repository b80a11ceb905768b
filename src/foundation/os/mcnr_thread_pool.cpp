/*
 * Runs one function on several workers at once, on top of a thread group that the pool holds. Init
 * fills a temporary attribute record, starts the workers from it and destroys it; execute hands
 * out the jobs, wait collects them and destroy ends the workers. After an execute that does not
 * block, a wait must come before the next one, since a busy group refuses new jobs.
 */
#include <mcnr/foundation/mcnr_thread_pool.h>

#include "foundation/os/log.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kNullPool = 2;

// Stacks, then priorities, on an attribute that the caller destroys.
int set_up_workers(zr_thread_group_attr_t* attr, void* stack, size_t stack_size) {
  // Without a caller's stack a size of 0 is accepted too: the group then allocates its default
  // size for each worker.
  const int ret = stack ? zr_thread_group_attr_set_joint_stack(attr, stack, stack_size)
                        : zr_thread_group_attr_set_joint_stack_size(attr, stack_size);
  if (ret) return ZR_FAIL(ret, "Failed to set stack for thread group, ret: %d\n", ret);
  if (int ret_prio = zr_thread_group_attr_set_joint_priority_self(attr)) {
    return ZR_FAIL(ret_prio, "Failed to set priority self for thread group, ret: %d\n", ret_prio);
  }
  return kOk;
}

}  // namespace

int mcnr_thread_pool_init(mcnr_thread_pool_t* pool, uint32_t num_threads, void* stack,
                          size_t stack_size) {
  if (!pool) return kNullPool;
  pool->group = {};  // A pool that failed to start may still be destroyed.
  if (num_threads > MCNR_THREAD_POOL_MAX_THREADS) {
    return ZR_FAIL(kFailed, "Number of threads %d requested exceeds the max allowed %d.\n",
                   static_cast<int>(num_threads), MCNR_THREAD_POOL_MAX_THREADS);
  }
  zr_thread_group_attr_t attr;
  if (int ret = zr_thread_group_attr_init(&attr, num_threads)) {
    zr_thread_group_attr_destroy(&attr);
    return ZR_FAIL(kFailed, "Failed to create thread group attributes, ret: %d\n", ret);
  }
  int ret = set_up_workers(&attr, stack, stack_size);
  if (!ret) {
    const auto stack_alloc = stack ? ZR_THREAD_GROUP_STACK_NO_ALLOC : ZR_THREAD_GROUP_STACK_ALLOC;
    // The threads are made from copies of the attributes, so the record can go right after this
    // call. A caller's stack is never freed by the group and must outlive the workers.
    ret = zr_thread_group_init(&pool->group, &attr, stack_alloc);
    if (ret) ZR_LOG_ERROR("Failed to initialize thread group, ret: %d\n", ret);
  }
  zr_thread_group_attr_destroy(&attr);
  return ret ? kFailed : kOk;
}

int mcnr_thread_pool_execute(mcnr_thread_pool_t* pool, uint32_t num_threads, zr_thread_func_t func,
                             const mcnr_thread_pool_arg_desc_t* arg_desc, int block) {
  if (!pool) return kNullPool;
  const uint32_t num_workers = mcnr_thread_pool_get_num_threads(pool);
  if (num_threads > num_workers) {
    return ZR_FAIL(kFailed, "Thread worker pool can only execute using %d threads, received %d\n",
                   static_cast<int>(num_workers), static_cast<int>(num_threads));
  }
  zr_thread_group_exec_func_desc_t jobs[MCNR_THREAD_POOL_MAX_THREADS];
  for (uint32_t i = 0; i < num_threads; ++i) {
    // With 2 jobs on a pool of 4, workers 0 and 1 get arg[0] and arg[1], and the other two are not
    // woken.
    jobs[i] = {.func = func, .arg = arg_desc ? arg_desc->arg[i] : nullptr};
  }
  // The group copies each job into its worker's record, so this array may go out of scope while
  // the jobs still run.
  return zr_thread_group_execute(&pool->group, jobs, num_threads,
                                 block ? ZR_THREAD_GROUP_BLOCK : ZR_THREAD_GROUP_NO_BLOCK);
}

void mcnr_thread_pool_wait(mcnr_thread_pool_t* pool) {
  if (pool) zr_thread_group_wait(&pool->group);
}

void mcnr_thread_pool_destroy(mcnr_thread_pool_t* pool) {
  // Jobs under way are waited for first. The group is left empty, so a second destroy finds
  // nothing to end or free.
  if (pool) zr_thread_group_destroy(&pool->group);
}
