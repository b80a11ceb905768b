// Copies and fills of memory and of strided rectangles, built on the C library's own. Each gives
// the bytes that the plain C routine of the same shape gives, writes nothing outside its
// destination and returns it. Source and destination must not overlap. They keep no state: any
// thread may call them, on memory that no other thread uses meanwhile.
#pragma once

#include <mcnr/platform/api.h>
#include <stddef.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

MCNR_API void* zr_opt_memcpy(void* dst, const void* src, size_t num);

// Sets `num` bytes to the low byte of `value`.
MCNR_API void* zr_opt_memset(void* ptr, int value, size_t num);

// Copies `height` rows of `width` bytes; row r goes from src + r * src_stride to
// dst + r * dst_stride.
MCNR_API void* zr_opt_memcpy_rect(void* dst, uint32_t width, uint32_t height, uint32_t dst_stride,
                                  const void* src, uint32_t src_stride);

// Sets `height` rows of `width` bytes, row r starting at ptr + r * stride, to the low byte of
// `value`.
MCNR_API void* zr_opt_memset_rect(void* ptr, uint32_t width, uint32_t height, uint32_t stride,
                                  int value);

MCNR_END_DECLS
