/*
 * Runs a thread on a stack allocated here and frees that stack when the thread is joined. Create
 * hands the stack to the thread record only after the thread has started; until then a guard frees
 * it on every early return. Each successful create therefore needs a join, or the stack leaks.
 */
#include <malloc.h>
#include <mcnr/foundation/zr_os.h>

#include <cstdlib>

#include "foundation/os/align.h"
#include "foundation/os/scope_guard.h"

namespace {

zr_thread_attr_t default_attr() {
  return {.stack_size = ZR_THREADX_DEFAULT_STACK_SIZE, .detach_state = ZR_THREAD_JOINABLE};
}

}  // namespace

int zr_threadx_impl_create(zr_threadx_impl_t* thread, zr_thread_attr_t* attr,
                           zr_thread_func_t start_func, void* arg) {
  constexpr int kDetached = -1;
  constexpr int kNoStack = 1;
  // Cleared first, so that a failed create leaves no stale stack pointer in the record.
  thread->stack = nullptr;
  zr_thread_attr_t own_attr = default_attr();
  if (!attr) attr = &own_attr;
  // A detached thread could not be joined, and join is where the stack is freed.
  if (attr->detach_state != ZR_THREAD_JOINABLE) return kDetached;

  const size_t size = attr->stack_size ? attr->stack_size : size_t{ZR_THREADX_DEFAULT_STACK_SIZE};
  if (size % ZR_THREADX_STACK_ALIGNMENT) return kNoStack;
  void* stack = memalign(ZR_THREADX_STACK_ALIGNMENT, size);
  if (!stack) return kNoStack;
  mcnr::ScopeGuard free_stack{[&] { std::free(stack); }};
  if (!mcnr::is_aligned(stack, ZR_THREADX_STACK_ALIGNMENT)) return kNoStack;

  // The caller's attribute learns of the stack only once a thread runs on it, so that a failure
  // leaves it naming no freed memory.
  zr_thread_attr_t stacked = *attr;
  // Replaces any stack address that the caller had put in the attribute.
  stacked.stack_addr = stack;
  stacked.stack_size = size;
  if (int ret = zr_thread_impl_create(&thread->thread, &stacked, start_func, arg)) return ret;
  free_stack.dismiss();
  thread->stack = stack;
  *attr = stacked;
  return 0;
}

int zr_threadx_impl_join(zr_threadx_impl_t* thread, int* status) {
  // The stack may go only once the thread has ended, so a failed join keeps it and its pointer.
  if (int ret = nuko_thread_join(thread->thread, status)) return ret;
  std::free(thread->stack);
  thread->stack = nullptr;
  return 0;
}
