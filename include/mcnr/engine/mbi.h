// Motion block information (MBI): a buffer of per-block records that describe a frame's motion
// relative to the frame before it. Nothing here owns the records.
//
// No locks and no shared state: an object is made and changed by one thread at a time, and any
// number of threads may read it meanwhile. Functions with a result return 0, or 1 for a null
// argument and for the reason given. None logs.
#pragma once

#include <mcnr/foundation/buf_desc.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// The builders are in mbi_fmt_def.h.
typedef struct mbi_fmt_desc_t {
  int32_t fmt;         // An MBI_FMT code.
  uint32_t mv_width;   // Vectors per row.
  uint32_t mv_height;  // Rows of vectors.
  uint32_t mbi_size;   // Bytes per frame.
} mbi_fmt_desc_t;

typedef struct mbi_base_t {
  mbi_fmt_desc_t fmt_desc;
  buf_desc_t* buf_desc;
} mbi_base_t;

// `base` points at the object's own descriptor, so make another one with mbi_init, not by copying.
typedef struct mbi_t {
  mbi_base_t base;
  buf_desc_t buf_desc;
} mbi_t;

// Keeps the pointer `buf_desc`, which must outlive `base`. Refuses a buffer below `mbi_size`.
MCNR_API int mbi_base_init(mbi_base_t* base, const mbi_fmt_desc_t* fmt_desc, buf_desc_t* buf_desc);
MCNR_API void mbi_base_destroy(mbi_base_t* base);

// Copies the records, as many bytes as the smaller format has; nothing when `src` is `dst`.
// Refuses a buffer without an address when there is something to copy.
MCNR_API int mbi_base_copy_to(const mbi_base_t* src, mbi_base_t* dst);

// Keeps a copy of `buf_desc`, which does not own its mapping. Refuses a buffer below `mbi_size`.
// After a failure the object must not be used.
MCNR_API int mbi_init(mbi_t* mbi, const mbi_fmt_desc_t* fmt_desc, const buf_desc_t* buf_desc);
MCNR_API void mbi_destroy(mbi_t* mbi);

// The address by which the records are known: that of the object's own descriptor.
static inline void* mbi_get_ptr(const mbi_t* mbi) { return mbi->buf_desc.ptr; }

static inline void mbi_fmt_desc_set_fmt(mbi_fmt_desc_t* desc, int32_t fmt) { desc->fmt = fmt; }

static inline void mbi_fmt_desc_set_mv_width(mbi_fmt_desc_t* desc, uint32_t mv_width) {
  desc->mv_width = mv_width;
}

static inline void mbi_fmt_desc_set_mv_height(mbi_fmt_desc_t* desc, uint32_t mv_height) {
  desc->mv_height = mv_height;
}

MCNR_END_DECLS
