// Buffer descriptors: one piece of memory, named by a file descriptor, a CPU address or both.
//
// A descriptor does not own its memory, except where one of the allocating initialisers filled it:
// then the matching destroy releases it. A descriptor belongs to one thread at a time.
// Results are 0 for success and 1 for failure unless a function says otherwise; a null descriptor
// is refused without a message.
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

// The null descriptor: no fd (-1), no address, every other field 0. A null `desc` is ignored.
MCNR_API void buf_desc_nullify(buf_desc_t* desc);

// 1 for a null `desc`, or for one without fd, address and size (whatever its offset and cookie).
MCNR_API int buf_desc_is_null(const buf_desc_t* desc);

MCNR_API int buf_desc_init(buf_desc_t* desc, int32_t fd, void* ptr, uint32_t size, uint32_t offset,
                           uint64_t cookie);

// Copies everything but `mapped`, which is 0: a copy never owns its source's mapping. `src` may be
// `desc` itself. A null `src` leaves the null descriptor.
MCNR_API int buf_desc_init_from_desc(buf_desc_t* desc, const buf_desc_t* src);

// The allocating initialisers. A failed one leaves the null descriptor, which its destroy ignores.
// Contiguous buffers have no file descriptor. Each destroy leaves the null descriptor, and ignores
// a null `desc`; a contiguous buffer must not go to the heap destroy, nor the reverse.
MCNR_API int buf_desc_contig_alloc_init(buf_desc_t* desc, uint32_t size);
MCNR_API int buf_desc_contig_alloc_uncached_init(buf_desc_t* desc, uint32_t size);
MCNR_API void buf_desc_contig_alloc_destroy(buf_desc_t* desc);

// `alignment` is a power of two, or 0 for the heap's own alignment.
MCNR_API int buf_desc_heap_aligned_alloc_init(buf_desc_t* desc, uint32_t size, uint32_t alignment);
MCNR_API int buf_desc_heap_alloc_init(buf_desc_t* desc, uint32_t size);
// Serves both heap initialisers.
MCNR_API void buf_desc_heap_alloc_destroy(buf_desc_t* desc);

// Gives a buffer known only by its fd an address: maps `size` bytes from the start of the fd for
// reading and writing, whatever `offset` says, and sets `mapped`. A buffer without fd, or with an
// address already, is left as it is and succeeds. On failure `ptr` stays null.
MCNR_API int buf_desc_map(buf_desc_t* desc);

// Undoes what buf_desc_map did to this very descriptor; any other succeeds unchanged. Returns 0, 1
// when the platform cannot unmap, or the platform's error, which leaves the mapping in place.
MCNR_API int buf_desc_unmap(buf_desc_t* desc);

MCNR_END_DECLS
