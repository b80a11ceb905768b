#include <malloc.h>
#include <mcnr/foundation/zr_thread_group.h>

#include <cstdlib>
#include <span>

#include "foundation/os/enum_code.h"
#include "foundation/os/help_and_wait.h"
#include "foundation/os/scope_guard.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

using Worker = zr_thread_group_impl_thread_ctx_t;

std::span<Worker> workers(const zr_thread_group_t& group, uint32_t count) {
  return {group.thread_ctx, count};
}

// Whether a caller's choice is one of the values from 0 up to `last`, read as the integer it holds.
template <class Enum>
bool is_choice(const Enum& choice, Enum last) {
  const int code = mcnr::enum_code(choice);
  return code >= 0 && code <= last;
}

// Carries out the command that a worker's record holds, and returns it.
int run_command(const zr_thread_group_impl_arg_t& arg) {
  const int cmd = arg.cmd;
  const zr_thread_group_exec_func_desc_t job = arg.exec_func_desc;
  if (cmd == ZR_THREAD_GROUP_CMD_PROCESS && job.func) job.func(job.arg);
  return cmd;
}

void zr_thread_group_worker(void* thread_args) {
  if (!thread_args) return;
  auto* arg = static_cast<zr_thread_group_impl_arg_t*>(thread_args);
  for (;;) {
    zr_fsem_down(arg->cmd_ready);
    const int cmd = run_command(*arg);
    zr_fsem_up(arg->cmd_done);
    if (cmd == ZR_THREAD_GROUP_CMD_EXIT) return;
  }
}

// Ends and joins the first `count` workers, one after the other.
void zr_thread_group_term_workers(zr_thread_group_t* group, uint32_t count) {
  for (Worker& worker : workers(*group, count)) {
    worker.arg.cmd = ZR_THREAD_GROUP_CMD_EXIT;
    zr_fsem_up(&worker.cmd_ready);
    zr_thread_impl_join(worker.worker, nullptr);
  }
}

// Leaves an empty group, which a destroy may meet again.
void release(zr_thread_group_t* group) {
  std::free(group->stack);
  std::free(group->thread_ctx);
  *group = {};
}

// The size of a worker's piece of the group's stacks: its own, or the default one.
size_t group_stack_size(const zr_thread_attr_t& attr) {
  return attr.stack_size ? attr.stack_size : size_t{ZR_THREAD_GROUP_DEFAULT_STACK_SIZE};
}

// Allocates the stacks of all workers in one block.
int zr_thread_group_alloc_stack(zr_thread_group_t* group, const zr_thread_group_attr_t& attr) {
  size_t total = 0;
  for (uint32_t i = 0; i < attr.num_threads; ++i) {
    const size_t size = group_stack_size(attr.thread_attr[i]);
    if (size % ZR_THREAD_GROUP_STACK_ALIGNMENT || __builtin_add_overflow(total, size, &total)) {
      return kFailed;
    }
  }
  if (total == 0) return kOk;
  group->stack = memalign(ZR_THREAD_GROUP_STACK_ALIGNMENT, total);
  return group->stack ? kOk : kFailed;
}

// The attribute that a worker's thread is made with: the caller's, joinable, and on the next piece
// of the group's stacks when it has them. The pieces keep the alignment of the block, as every
// size is a multiple of it.
zr_thread_attr_t worker_attr(const zr_thread_group_t& group, const zr_thread_attr_t& given,
                             uint8_t*& next_stack) {
  zr_thread_attr_t attr = given;
  attr.detach_state = ZR_THREAD_JOINABLE;
  if (group.stack) {
    attr.stack_size = group_stack_size(given);
    attr.stack_addr = next_stack;
    next_stack += attr.stack_size;
  }
  return attr;
}

// Writes into the caller's attributes those that the workers were made with.
void fill_in(const zr_thread_group_t& group, zr_thread_group_attr_t* attr) {
  auto* next_stack = static_cast<uint8_t*>(group.stack);
  for (uint32_t i = 0; i < group.num_threads; ++i) {
    attr->thread_attr[i] = worker_attr(group, attr->thread_attr[i], next_stack);
  }
}

// Starts worker i with `thread_attr`.
int start_worker(zr_thread_group_t* group, const zr_thread_attr_t& thread_attr, uint32_t i) {
  Worker& worker = group->thread_ctx[i];
  worker.arg = {.cmd = ZR_THREAD_GROUP_CMD_PROCESS,
                .cmd_ready = &worker.cmd_ready,
                .cmd_done = &worker.cmd_done,
                .exec_func_desc = {},
                .id = static_cast<int>(i)};
  return zr_thread_impl_create(&worker.worker, &thread_attr, zr_thread_group_worker, &worker.arg);
}

}  // namespace

int zr_thread_group_init(zr_thread_group_t* group, zr_thread_group_attr_t* attr,
                         zr_thread_group_stack_alloc_t stack_alloc) {
  if (!group || !attr || !is_choice(stack_alloc, ZR_THREAD_GROUP_STACK_ALLOC)) return kFailed;
  if (!attr->thread_attr && attr->num_threads != 0) return kFailed;
  const uint32_t count = attr->num_threads;
  // No workers, no array: what malloc(0) answers differs between C libraries.
  void* const array = count ? std::malloc(sizeof(Worker) * count) : nullptr;
  *group = {.thread_ctx = static_cast<Worker*>(array), .num_threads = count};
  mcnr::ScopeGuard undo_alloc{[&] { release(group); }};
  if (!group->thread_ctx && count != 0) return kFailed;

  if (stack_alloc == ZR_THREAD_GROUP_STACK_ALLOC && zr_thread_group_alloc_stack(group, *attr)) {
    return kFailed;
  }
  for (Worker& worker : workers(*group, count)) {
    zr_fsem_init(&worker.cmd_ready, 0);
    zr_fsem_init(&worker.cmd_done, 0);
  }
  // The caller's attributes are filled in only once every worker runs: a failure frees the stacks
  // that they would name.
  auto* next_stack = static_cast<uint8_t*>(group->stack);
  for (uint32_t i = 0; i < count; ++i) {
    const zr_thread_attr_t thread_attr = worker_attr(*group, attr->thread_attr[i], next_stack);
    if (int ret = start_worker(group, thread_attr, i)) {
      zr_thread_group_term_workers(group, i);
      return ret;
    }
  }
  fill_in(*group, attr);
  undo_alloc.dismiss();
  return kOk;
}

int zr_thread_group_execute(zr_thread_group_t* group,
                            const zr_thread_group_exec_func_desc_t* exec_func_desc_arr,
                            uint32_t num_threads, zr_thread_group_block_t block) {
  if (!group || !is_choice(block, ZR_THREAD_GROUP_BLOCK) || num_threads > group->num_threads ||
      group->busy) {
    return kFailed;
  }
  group->num_threads_exec = num_threads;
  for (uint32_t i = 0; i < num_threads; ++i) {
    Worker& worker = group->thread_ctx[i];
    worker.arg.cmd = ZR_THREAD_GROUP_CMD_PROCESS;
    worker.arg.exec_func_desc =
        exec_func_desc_arr ? exec_func_desc_arr[i] : zr_thread_group_exec_func_desc_t{};
    zr_fsem_up(&worker.cmd_ready);
  }
  group->busy = 1;
  if (block == ZR_THREAD_GROUP_BLOCK) zr_thread_group_wait(group);
  return kOk;
}

void zr_thread_group_wait(zr_thread_group_t* group) {
  if (!group || !group->busy) return;
  for (Worker& worker : workers(*group, group->num_threads_exec)) zr_fsem_down(&worker.cmd_done);
  group->busy = 0;
}

void mcnr::help_and_wait(zr_thread_group_t* group) {
  if (!group || !group->busy) return;
  for (Worker& worker : workers(*group, group->num_threads_exec)) {
    // A post still there has not reached the worker, which now will not see it.
    if (!zr_fsem_impl_try_down(&worker.cmd_ready)) continue;
    run_command(worker.arg);
    zr_fsem_up(&worker.cmd_done);  // As the worker would have, for the wait to take.
  }
  zr_thread_group_wait(group);
}

void zr_thread_group_destroy(zr_thread_group_t* group) {
  if (!group) return;
  zr_thread_group_wait(group);
  zr_thread_group_term_workers(group, group->num_threads);
  release(group);
}
