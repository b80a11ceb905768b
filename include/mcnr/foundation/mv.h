// Motion-vector fields: one small vector per block of a frame, in rows with a stride.
//
// No locks and no shared state: a field is written by one thread at a time, and any number may
// read it meanwhile.
#pragma once

#include <mcnr/platform/api.h>
#include <stddef.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// A displacement in whole pixels of the full-resolution frame. Two bytes, `x` first.
typedef struct mv_t {
  int8_t x;
  int8_t y;
} mv_t;

// Vector (i, j), column i of row j, is ptr[i + j * elem_stride]. The field does not own its
// vectors.
typedef struct mv_field_t {
  uint32_t width;        // Vectors per row.
  uint32_t height;       // Rows.
  uint32_t elem_stride;  // Vectors from the start of one row to the next; at least `width`.
  mv_t* ptr;
} mv_field_t;

static inline void mv_field_init(mv_field_t* mv_field, uint32_t width, uint32_t height,
                                 uint32_t elem_stride, mv_t* ptr) {
  mv_field->width = width;
  mv_field->height = height;
  mv_field->elem_stride = elem_stride;
  mv_field->ptr = ptr;
}

// The bytes of whole rows, the padding after `width` included; UINT32_MAX where they do not fit 32
// bits.
static inline uint32_t mv_field_get_req_size(uint32_t width, uint32_t height,
                                             uint32_t elem_stride) {
  (void)width;
  const uint64_t bytes = (uint64_t)height * elem_stride * sizeof(mv_t);
  return bytes > UINT32_MAX ? UINT32_MAX : (uint32_t)bytes;
}

static inline uint32_t mv_field_get_size(const mv_field_t* mv_field) {
  return mv_field_get_req_size(mv_field->width, mv_field->height, mv_field->elem_stride);
}

// Vector (i, j), which must lie in the field.
static inline const mv_t* mv_field_const_at(const mv_field_t* mv_field, uint32_t i, uint32_t j) {
  return mv_field->ptr + i + (size_t)j * mv_field->elem_stride;
}

// Zeroes all mv_field_get_size bytes, the padding of the rows included. A null field is ignored.
MCNR_API void mv_field_clear(mv_field_t* mv_field);

// Copies the rectangle that the two fields have in common, each at its own stride; `dst` keeps its
// other vectors. Nothing happens when either is null.
MCNR_API void mv_field_copy_to(const mv_field_t* src, mv_field_t* dst);

// Checksums for comparing runs: the sums of the `x` components, of the `y` components, and of both,
// over the field's width and height (not its padding). The field must not be null.
MCNR_API int64_t mv_field_x_get_crc(const mv_field_t* mv_field);
MCNR_API int64_t mv_field_y_get_crc(const mv_field_t* mv_field);
MCNR_API int64_t mv_field_get_crc(const mv_field_t* mv_field);

MCNR_END_DECLS
