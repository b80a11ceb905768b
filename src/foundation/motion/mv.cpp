/*
 * Clears motion vector fields and copies between them; a null field makes either call do nothing.
 */
#include <mcnr/foundation/mv.h>
#include <mcnr/foundation/zr_opt_mem.h>

#include <algorithm>

static_assert(sizeof(mv_t) == 2 && offsetof(mv_t, x) == 0, "A vector is two bytes, x first");

namespace {

constexpr uint32_t kMvBytes = sizeof(mv_t);

}  // namespace

void mv_field_clear(mv_field_t* mv_field) {
  if (!mv_field) return;
  zr_opt_memset(mv_field->ptr, 0, mv_field_get_size(mv_field));
}

void mv_field_copy_to(const mv_field_t* src, mv_field_t* dst) {
  if (!src || !dst) return;
  // Only the common top-left rectangle is copied: 120x68 into 100x80 moves 100x68 vectors and
  // leaves the last 12 rows of `dst` alone.
  const uint32_t width = std::min(src->width, dst->width);
  const uint32_t height = std::min(src->height, dst->height);
  zr_opt_memcpy_rect(dst->ptr, width * kMvBytes, height, dst->elem_stride * kMvBytes, src->ptr,
                     src->elem_stride * kMvBytes);
}
