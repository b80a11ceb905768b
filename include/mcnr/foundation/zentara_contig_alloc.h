// Physically contiguous memory, from the operating system's default physical pool.
//
// Each allocation is one memory region of whole pages, readable and writable, written through and
// not cached in L2: a header page that records the region, then the caller's bytes. The allocator
// keeps no state, so any thread may call it.
#pragma once

#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// The module's start-up and shut-down hooks. Both return 0; there is nothing to do.
MCNR_API int contig_alloc_init(void);
MCNR_API int contig_alloc_deinit(void);

// The address of `size` usable bytes, or null: when the pool or the region cannot be had (with an
// error line), when the region's attributes cannot be read back, or when the region, header page
// included, would not fit in 32 bits.
MCNR_API void* contig_alloc(uint32_t size);

// Allocates as contig_alloc does: that memory is already kept out of the L2 cache.
MCNR_API void* contig_alloc_uncached(uint32_t size);

// Releases what contig_alloc returned. A null `addr` is ignored.
MCNR_API void contig_free(void* addr);

// -1 for every address: contiguous memory has no file descriptor.
MCNR_API int contig_alloc_to_fd(const void* addr);

MCNR_END_DECLS
