// Groups of buffer descriptors, built, mapped, unmapped and torn down as one.
//
// A group owns its array of descriptors, and the buffers only when an allocating constructor made
// them. It must be destroyed by the operation that matches its constructor. A group belongs to one
// thread at a time. Results are 0 for success and 1 for failure unless a function says otherwise; a
// null group is refused without a message. Every failed constructor leaves the null group (no
// array, no descriptors) and has released whatever it had acquired.
#pragma once

#include <mcnr/foundation/buf_desc.h>

MCNR_BEGIN_DECLS

typedef struct buf_desc_grp_t {
  buf_desc_t* desc;  // A heap array that the group owns.
  uint32_t num_desc;
} buf_desc_grp_t;

// What one buffer of a group needs.
typedef struct buf_desc_grp_alloc_req_t {
  uint32_t size;
} buf_desc_grp_alloc_req_t;

// Fills descriptor `index` and returns 0, or fails with any other value, leaving a descriptor that
// needs no destroy.
typedef int (*buf_desc_grp_init_buf_desc_cb)(buf_desc_t* desc, uint32_t index, void* cb_args);

// Releases what the init callback acquired for descriptor `index`.
typedef void (*buf_desc_grp_destroy_buf_desc_cb)(buf_desc_t* desc, uint32_t index, void* cb_args);

// Makes the group null without freeing its array. A null `desc_grp` is ignored.
MCNR_API void buf_desc_grp_nullify(buf_desc_grp_t* desc_grp);

// 1 for a null pointer or the null group, else 0.
MCNR_API int buf_desc_grp_is_null(const buf_desc_grp_t* desc_grp);

// The constructor that the others are made of: fills descriptors 0 to num_desc - 1 in order with
// `init_cb`. When one fails, `destroy_cb` (if not null) releases those before it, in order, and the
// callback's value is returned. No descriptors make the null group, and call no callback.
MCNR_API int buf_desc_grp_init_using_cb(buf_desc_grp_t* desc_grp, uint32_t num_desc,
                                        buf_desc_grp_init_buf_desc_cb init_cb,
                                        buf_desc_grp_destroy_buf_desc_cb destroy_cb, void* cb_args);

// Calls `destroy_cb` (if not null) on every descriptor in order, frees the array and makes the
// group null. A null group is ignored.
MCNR_API void buf_desc_grp_destroy_using_cb(buf_desc_grp_t* desc_grp,
                                            buf_desc_grp_destroy_buf_desc_cb destroy_cb,
                                            void* cb_args);

// Copies the first `num_desc` descriptors of `desc_arr` (buf_desc_init_from_desc: the copies are
// not mapped). The buffers stay the caller's and must outlive the group; destroy with
// buf_desc_grp_destroy.
MCNR_API int buf_desc_grp_init(buf_desc_grp_t* desc_grp, const buf_desc_t* desc_arr,
                               uint32_t num_desc);

// buf_desc_grp_init with the descriptors of `desc_grp_src`. A null source changes nothing.
MCNR_API int buf_desc_grp_init_from_desc_grp(buf_desc_grp_t* desc_grp,
                                             const buf_desc_grp_t* desc_grp_src);

// Frees the array of a copied group and makes it null; the buffers are not touched.
MCNR_API void buf_desc_grp_destroy(buf_desc_grp_t* desc_grp);

// One contiguous buffer for each of the `num_desc` requirements in `req`.
MCNR_API int buf_desc_grp_contig_alloc_init(buf_desc_grp_t* desc_grp,
                                            const buf_desc_grp_alloc_req_t* req, uint32_t num_desc);
MCNR_API void buf_desc_grp_contig_alloc_destroy(buf_desc_grp_t* desc_grp);

// One heap buffer for each requirement, the first at `alignment` (a power of two, or 0 for the
// heap's own), the second at the heap's own. Both are destroyed by buf_desc_grp_heap_alloc_destroy.
MCNR_API int buf_desc_grp_heap_aligned_alloc_init(buf_desc_grp_t* desc_grp, uint32_t alignment,
                                                  const buf_desc_grp_alloc_req_t* req,
                                                  uint32_t num_desc);
MCNR_API int buf_desc_grp_heap_alloc_init(buf_desc_grp_t* desc_grp,
                                          const buf_desc_grp_alloc_req_t* req, uint32_t num_desc);
MCNR_API void buf_desc_grp_heap_alloc_destroy(buf_desc_grp_t* desc_grp);

// The destroy callbacks of the allocating constructors. A null `desc` is ignored.
MCNR_API void destroy_contig_cb(buf_desc_t* desc, uint32_t index, void* cb_args);
MCNR_API void destroy_heap_cb(buf_desc_t* desc, uint32_t index, void* cb_args);

// Maps every descriptor in order (buf_desc_map). When one fails, those before it are unmapped
// again, in order and up to the first unmap that fails, and the mapping's error is returned.
MCNR_API int buf_desc_grp_map(buf_desc_grp_t* desc_grp);

// buf_desc_grp_unmap_range over the whole group.
MCNR_API int buf_desc_grp_unmap(buf_desc_grp_t* desc_grp);

// Unmaps descriptors `start` to `end` - 1 in order (buf_desc_unmap) and returns the first error at
// once, leaving the rest mapped for a later call. 0 when `start` >= `end`; 1 when `end` lies beyond
// the group.
MCNR_API int buf_desc_grp_unmap_range(buf_desc_grp_t* desc_grp, uint32_t start, uint32_t end);

MCNR_END_DECLS
