// Buffer descriptors: one piece of memory, named by a file descriptor, a CPU address or both.
//
// A descriptor does not own its memory, except where one of the allocating initialisers filled it:
// then the matching destroy releases it. A descriptor belongs to one thread at a time.
// Results are 0 for success and 1 for failure unless a function says otherwise.
#pragma once

#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

typedef struct buf_desc_t {
  int32_t fd;       // Negative when the buffer has no file descriptor.
  void* ptr;        // Null until the buffer has an address.
  uint32_t size;    // Bytes.
  uint32_t offset;  // Of the useful data from `ptr`; stored and copied, never applied here.
  uint64_t cookie;  // The owner's, stored and copied unchanged.
  int32_t mapped;   // 1 only while this very descriptor holds a mapping that buf_desc_map made.
} buf_desc_t;

MCNR_END_DECLS
