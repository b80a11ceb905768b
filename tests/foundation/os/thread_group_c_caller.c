// Calls as a C caller may make them, with enumerations that hold values beyond their enumerators:
// C converts any int to an enumeration, where a C++ caller could not pass one without undefined
// behaviour of its own.
#include "thread_group_c_caller.h"

int c_caller_thread_group_init(zr_thread_group_t* group, zr_thread_group_attr_t* attr,
                               int stack_alloc) {
  return zr_thread_group_init(group, attr, (zr_thread_group_stack_alloc_t)stack_alloc);
}

int c_caller_thread_group_execute(zr_thread_group_t* group, uint32_t num_threads, int block) {
  return zr_thread_group_execute(group, NULL, num_threads, (zr_thread_group_block_t)block);
}
