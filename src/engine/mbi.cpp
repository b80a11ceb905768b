// Motion-info descriptors and objects: a format descriptor bound to a buffer.
#include <mcnr/engine/mbi.h>
#include <mcnr/foundation/zr_opt_mem.h>

#include <algorithm>

namespace {

constexpr int kFailure = 1;

bool fits(const mbi_fmt_desc_t& fmt_desc, const buf_desc_t& buf_desc) {
  return fmt_desc.mbi_size <= buf_desc.size;
}

}  // namespace

// The format is copied but the buffer descriptor is kept by pointer, so it must outlive the base.
// A failed call leaves the base unchanged.
int mbi_base_init(mbi_base_t* base, const mbi_fmt_desc_t* fmt_desc, buf_desc_t* buf_desc) {
  if (!base || !fmt_desc || !buf_desc || !fits(*fmt_desc, *buf_desc)) return kFailure;
  base->fmt_desc = *fmt_desc;
  base->buf_desc = buf_desc;
  return 0;
}

void mbi_base_destroy(mbi_base_t* /*base*/) {}

int mbi_base_copy_to(const mbi_base_t* src, mbi_base_t* dst) {
  if (!src || !dst) return kFailure;
  if (src == dst) return 0;
  // With sizes of 768 and 512 bytes, 512 are copied: neither buffer is overrun.
  const uint32_t bytes = std::min(src->fmt_desc.mbi_size, dst->fmt_desc.mbi_size);
  // Tested before the pointers, so formats without data copy successfully even when there is no
  // memory behind them.
  if (bytes == 0) return 0;
  if (!src->buf_desc->ptr || !dst->buf_desc->ptr) return kFailure;
  zr_opt_memcpy(dst->buf_desc->ptr, src->buf_desc->ptr, bytes);
  return 0;
}

int mbi_init(mbi_t* mbi, const mbi_fmt_desc_t* fmt_desc, const buf_desc_t* buf_desc) {
  if (!mbi || !fmt_desc || !buf_desc) return kFailure;
  if (buf_desc_init_from_desc(&mbi->buf_desc, buf_desc) != 0) return kFailure;
  // The base points into this same object, so a bytewise copy of an mbi_t would still refer to the
  // original's descriptor.
  return mbi_base_init(&mbi->base, fmt_desc, &mbi->buf_desc);
}

void mbi_destroy(mbi_t* /*mbi*/) {}
