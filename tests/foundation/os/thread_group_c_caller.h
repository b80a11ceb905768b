// Thread group calls made from C, with any int where the interface takes an enumeration.
#pragma once

#include <mcnr/foundation/zr_thread_group.h>

MCNR_BEGIN_DECLS

int c_caller_thread_group_init(zr_thread_group_t* group, zr_thread_group_attr_t* attr,
                               int stack_alloc);
int c_caller_thread_group_execute(zr_thread_group_t* group, uint32_t num_threads, int block);

MCNR_END_DECLS
