// A fixed set of worker threads, made once and reused for every parallel step: an execute hands a
// function and its argument to each of the first n workers and returns at once or when all of them
// are done. Hand-over runs through two semaphores per worker, so a step makes no call to the system
// unless a thread has to sleep.
//
// One owner thread calls init, execute, wait and destroy, never two at once. A job's writes are
// seen by the owner after the wait. Functions with an int result return 0 or 1 unless they say
// otherwise.
#pragma once

#include <mcnr/foundation/zr_os.h>
#include <mcnr/platform/api.h>
#include <stddef.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

enum { ZR_THREAD_GROUP_DEFAULT_STACK_SIZE = 32768, ZR_THREAD_GROUP_STACK_ALIGNMENT = 8 };

typedef enum zr_thread_group_stack_alloc_t {
  ZR_THREAD_GROUP_STACK_NO_ALLOC = 0,  // stacks as the attributes give them
  ZR_THREAD_GROUP_STACK_ALLOC = 1,     // one allocation of the group, carved into the stacks
  ZR_THREAD_GROUP_STACK_ALLOC_MAX = 2,
} zr_thread_group_stack_alloc_t;

typedef enum zr_thread_group_block_t {
  ZR_THREAD_GROUP_NO_BLOCK = 0,  // execute returns at once
  ZR_THREAD_GROUP_BLOCK = 1,     // execute waits for the workers
  ZR_THREAD_GROUP_BLOCK_MAX = 2,
} zr_thread_group_block_t;

typedef enum zr_thread_group_cmd_t {
  ZR_THREAD_GROUP_CMD_PROCESS = 0,
  ZR_THREAD_GROUP_CMD_EXIT = 1,
  ZR_THREAD_GROUP_CMD_MAX = 2,
} zr_thread_group_cmd_t;

// Attributes: one thread attribute per worker.

typedef struct zr_thread_group_impl_attr_t {
  zr_thread_attr_t* thread_attr;  // heap array, owned by the record
  uint32_t num_threads;
} zr_thread_group_attr_t;

// Gives every worker the default attribute. A failed allocation leaves a record that may only be
// destroyed.
MCNR_API int zr_thread_group_attr_init(zr_thread_group_attr_t* attr, uint32_t num_threads);

// Returns 0, also for a null record.
MCNR_API int zr_thread_group_attr_destroy(zr_thread_group_attr_t* attr);

MCNR_API int zr_thread_group_attr_set_joint_priority_default(zr_thread_group_attr_t* attr);
MCNR_API int zr_thread_group_attr_set_joint_priority(zr_thread_group_attr_t* attr, int prio);

// The calling thread's priority for every worker. Fails when the system cannot tell it.
MCNR_API int zr_thread_group_attr_set_joint_priority_self(zr_thread_group_attr_t* attr);

// Splits one stack evenly: worker i gets stack_size / num_threads bytes from
// stack_addr_p + i * that size. The address must be a multiple of 8 and the size of 8 *
// num_threads.
MCNR_API int zr_thread_group_attr_set_joint_stack(zr_thread_group_attr_t* attr, void* stack_addr_p,
                                                  size_t stack_size);

// As zr_thread_group_attr_set_joint_stack, for the sizes only.
MCNR_API int zr_thread_group_attr_set_joint_stack_size(zr_thread_group_attr_t* attr,
                                                       size_t stack_size);

// The attribute of worker `index`, null for an index beyond the workers.
static inline zr_thread_attr_t* zr_thread_group_impl_attr_at(zr_thread_group_attr_t* attr,
                                                             uint32_t index) {
  return attr && attr->thread_attr && index < attr->num_threads ? &attr->thread_attr[index] : NULL;
}

static inline int zr_thread_group_attr_set_priority(zr_thread_group_attr_t* attr, uint32_t index,
                                                    int prio) {
  zr_thread_attr_t* worker = zr_thread_group_impl_attr_at(attr, index);
  if (!worker) return 1;
  worker->prio = prio;
  return 0;
}

static inline int zr_thread_group_attr_set_priority_default(zr_thread_group_attr_t* attr,
                                                            uint32_t index) {
  return zr_thread_group_attr_set_priority(attr, index, 0);
}

// Fails when the system cannot tell the calling thread's priority.
static inline int zr_thread_group_attr_set_priority_self(zr_thread_group_attr_t* attr,
                                                         uint32_t index) {
  const int prio = nuko_thread_get_priority(nuko_thread_get_id());
  return prio == -1 ? 1 : zr_thread_group_attr_set_priority(attr, index, prio);
}

static inline int zr_thread_group_attr_set_stack(zr_thread_group_attr_t* attr, uint32_t index,
                                                 void* stack_addr, size_t stack_size) {
  zr_thread_attr_t* worker = zr_thread_group_impl_attr_at(attr, index);
  if (!worker) return 1;
  worker->stack_addr = stack_addr;
  worker->stack_size = stack_size;
  return 0;
}

static inline int zr_thread_group_attr_set_stack_size(zr_thread_group_attr_t* attr, uint32_t index,
                                                      size_t stack_size) {
  zr_thread_attr_t* worker = zr_thread_group_impl_attr_at(attr, index);
  if (!worker) return 1;
  worker->stack_size = stack_size;
  return 0;
}

static inline int zr_thread_group_attr_get_stack_size(zr_thread_group_attr_t* attr, uint32_t index,
                                                      size_t* stack_size_out) {
  zr_thread_attr_t* worker = zr_thread_group_impl_attr_at(attr, index);
  if (!worker || !stack_size_out) return 1;
  *stack_size_out = worker->stack_size;
  return 0;
}

// The group

typedef struct zr_thread_group_exec_func_desc_t {
  zr_thread_func_t func;  // null for a job that does nothing
  void* arg;
} zr_thread_group_exec_func_desc_t;

// What a worker thread is given: its command, its job and its semaphores.
typedef struct zr_thread_group_impl_arg_t {
  int cmd;  // a zr_thread_group_cmd_t
  zr_fsem_t* cmd_ready;
  zr_fsem_t* cmd_done;
  zr_thread_group_exec_func_desc_t exec_func_desc;
  int id;
} zr_thread_group_impl_arg_t;

typedef struct zr_thread_group_impl_thread_ctx_t {
  zr_thread_t worker;
  zr_thread_group_impl_arg_t arg;
  zr_fsem_t cmd_ready;  // posted by the owner to start a command
  zr_fsem_t cmd_done;   // posted by the worker after every command
} zr_thread_group_impl_thread_ctx_t;

typedef struct zr_thread_group_impl_t {
  zr_thread_group_impl_thread_ctx_t* thread_ctx;  // heap array, owned by the group
  uint32_t num_threads;
  void* stack;                // the group's own allocation of stacks, or null
  uint32_t num_threads_exec;  // workers handed a job by the last execute
  int busy;                   // from an execute until its wait
} zr_thread_group_t;

// Creates the workers, which then wait for jobs. Fills in the stack sizes, stack addresses and
// detach states of `attr`, which may be destroyed afterwards. With ZR_THREAD_GROUP_STACK_ALLOC a
// worker whose stack size is 0 gets ZR_THREAD_GROUP_DEFAULT_STACK_SIZE bytes; every size must be a
// multiple of 8. Returns 0, 1, or the system's error; a failure leaves nothing behind, and `attr`
// as it was.
MCNR_API int zr_thread_group_init(zr_thread_group_t* group, zr_thread_group_attr_t* attr,
                                  zr_thread_group_stack_alloc_t stack_alloc);

// Runs job i on worker i for i below `num_threads`; a null array runs nothing, but the workers
// still report done. Refused (1) for more jobs than workers, a `block` that is neither value, and
// while the group is busy, that is from a NO_BLOCK execute until the wait. The jobs are copied
// before the call returns.
MCNR_API int zr_thread_group_execute(zr_thread_group_t* group,
                                     const zr_thread_group_exec_func_desc_t* exec_func_desc_arr,
                                     uint32_t num_threads, zr_thread_group_block_t block);

// Waits for the workers of the last execute, if the group is busy. A null group is ignored.
MCNR_API void zr_thread_group_wait(zr_thread_group_t* group);

// Waits, ends and joins every worker and frees what the group holds. A null group is ignored.
MCNR_API void zr_thread_group_destroy(zr_thread_group_t* group);

static inline uint32_t zr_thread_group_get_num_threads(const zr_thread_group_t* group) {
  return group->num_threads;
}

MCNR_END_DECLS
