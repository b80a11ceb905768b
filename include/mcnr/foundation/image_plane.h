// Fill, copy, compare and checksum of image planes.
//
// Single-plane operations (image_plane_) take a plane descriptor and the plane's address; the
// multi-plane ones (image_planes_) take planes interfaces (image.h) and a range of planes, or all
// planes (_all), and apply the single-plane operation to each plane in turn.
//
// Plain forms work on the visible bytes: `height` rows of the byte width, `stride` apart. The
// _clobber forms work on `height` whole rows in one run, row padding included, but for the last
// row's padding when no reserved row follows it (as in a tile, whose rows lie in a larger picture
// that may end there); rows from `height` up to `num_scanlines` are never touched. `compare` asks
// for equal geometry, `compare_common` compares the rectangle that two planes have in common.
//
// Results: 0 for success (for a compare: equal), 1 for a failure, 2 from a compare that found a
// difference or whose geometry or plane counts do not match. A null descriptor, plane address,
// planes interface or checksum pointer fails with 1 and the line "%s: Received Null args\n"; a
// range of planes outside the interface fails with 1 and a line, and touches nothing. A walk over
// several planes stops at the first plane that does not give 0 and returns its result; the planes
// before it stay done. Source and destination must not overlap, except when they are the same
// memory with the same descriptor, which copies and reads nothing.
//
// No locks and no shared state: threads may work at once on planes that do not overlap.
#pragma once

#include <mcnr/foundation/image.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// Where two planes first differ. A compare resets it to i 0, j 0, plane_index -1 before anything
// else (image_planes_compare_common_all excepted), and it may be null.
typedef struct image_plane_mismatch_info_t {
  int32_t i;            // The first row that differs, from the top of the compared rectangle.
  int32_t j;            // The last byte offset at which that row differs.
  int32_t plane_index;  // 0 in a single-plane compare that found a difference; in a multi-plane
                        // compare the source index of the plane where it stopped; else -1.
} image_plane_mismatch_info_t;

static inline int image_bpp_eq(const image_bpp_t* a, const image_bpp_t* b) {
  return a->num == b->num && a->denom == b->denom;
}
// Equal visible geometry: width, height and bpp.
static inline int image_plane_desc_active_eq(const image_plane_desc_t* a,
                                             const image_plane_desc_t* b) {
  return a->width == b->width && a->height == b->height && image_bpp_eq(&a->bpp, &b->bpp);
}
// All six fields equal.
static inline int image_plane_desc_eq(const image_plane_desc_t* a, const image_plane_desc_t* b) {
  return image_plane_desc_active_eq(a, b) && a->stride == b->stride &&
         a->num_scanlines == b->num_scanlines;
}

// Single planes

// Sets the visible bytes to the low byte of `val`.
MCNR_API int image_plane_fill(const image_plane_desc_t* plane_desc, uint8_t* plane_ptr, int val);

// Sets `height` whole rows to the low byte of `val`, in one run (see above).
MCNR_API int image_plane_fill_clobber(const image_plane_desc_t* plane_desc, uint8_t* plane_ptr,
                                      int val);

// Copies the visible rectangle common to both planes: the smaller byte width, the smaller height.
MCNR_API int image_plane_copy_to(const image_plane_desc_t* src_plane_desc,
                                 const uint8_t* src_plane_ptr,
                                 const image_plane_desc_t* dst_plane_desc, uint8_t* dst_plane_ptr);

// Copies the smaller height of whole rows in one run (see above). The byte widths must be equal,
// then the strides, else it fails with 1 and a line; widths, bpp and scanlines may differ.
MCNR_API int image_plane_copy_to_clobber(const image_plane_desc_t* src_plane_desc,
                                         const uint8_t* src_plane_ptr,
                                         const image_plane_desc_t* dst_plane_desc,
                                         uint8_t* dst_plane_ptr);

// Compares two planes of equal width, height and bpp (2 at once otherwise, `info` as reset);
// strides and scanlines may differ.
MCNR_API int image_plane_compare(const image_plane_desc_t* src_plane_desc,
                                 const uint8_t* src_plane_ptr,
                                 const image_plane_desc_t* dst_plane_desc,
                                 const uint8_t* dst_plane_ptr, image_plane_mismatch_info_t* info);

// Compares the rectangle of the smaller byte width and the smaller height.
MCNR_API int image_plane_compare_common(const image_plane_desc_t* src_plane_desc,
                                        const uint8_t* src_plane_ptr,
                                        const image_plane_desc_t* dst_plane_desc,
                                        const uint8_t* dst_plane_ptr,
                                        image_plane_mismatch_info_t* info);

// Stores through `crc_ptr` the sum of the visible bytes, each 0 to 255, in 64 bits: a plain sum,
// not a cyclic redundancy check.
MCNR_API int image_plane_get_crc(const image_plane_desc_t* plane_desc, const uint8_t* plane_ptr,
                                 uint64_t* crc_ptr);

// Ranges of planes
//
// A range is valid when `start` is not negative and start + num_planes does not exceed the plane
// count (read from the interface at the call); an empty range is valid for every start from 0 to
// the count. Operations on two interfaces pair source plane src_start + k with destination plane
// dst_start + k. The _all forms take every plane; those on two interfaces take the smaller count,
// except image_planes_compare_all, which returns 2 when the counts differ.

MCNR_API int image_planes_fill(image_planes_intf_t* planes_intf, zr_index_t plane_start,
                               zr_extent_t num_planes, int val);
MCNR_API int image_planes_fill_all(image_planes_intf_t* planes_intf, int val);
MCNR_API int image_planes_fill_clobber(image_planes_intf_t* planes_intf, zr_index_t plane_start,
                                       zr_extent_t num_planes, int val);
MCNR_API int image_planes_fill_clobber_all(image_planes_intf_t* planes_intf, int val);

// image_planes_copy_to_all is declared in image.h.
MCNR_API int image_planes_copy_to(const image_planes_intf_t* src_planes_intf, zr_index_t src_start,
                                  image_planes_intf_t* dst_planes_intf, zr_index_t dst_start,
                                  zr_extent_t num_planes);
MCNR_API int image_planes_copy_to_clobber(const image_planes_intf_t* src_planes_intf,
                                          zr_index_t src_start,
                                          image_planes_intf_t* dst_planes_intf,
                                          zr_index_t dst_start, zr_extent_t num_planes);
MCNR_API int image_planes_copy_to_clobber_all(const image_planes_intf_t* src_planes_intf,
                                              image_planes_intf_t* dst_planes_intf);

// After a walk in which every plane was equal `info` reads i 0, j 0, plane_index -1. The walk stops
// at the first plane that is not equal or fails, and `info` then holds that plane's source index
// and that plane's i and j.
MCNR_API int image_planes_compare(const image_planes_intf_t* src_planes_intf, zr_index_t src_start,
                                  const image_planes_intf_t* dst_planes_intf, zr_index_t dst_start,
                                  zr_extent_t num_planes, image_plane_mismatch_info_t* info);
MCNR_API int image_planes_compare_all(const image_planes_intf_t* src_planes_intf,
                                      const image_planes_intf_t* dst_planes_intf,
                                      image_plane_mismatch_info_t* info);
MCNR_API int image_planes_compare_common(const image_planes_intf_t* src_planes_intf,
                                         zr_index_t src_start,
                                         const image_planes_intf_t* dst_planes_intf,
                                         zr_index_t dst_start, zr_extent_t num_planes,
                                         image_plane_mismatch_info_t* info);
// Leaves `info` as the caller had it when an interface is null or there is no common plane.
MCNR_API int image_planes_compare_common_all(const image_planes_intf_t* src_planes_intf,
                                             const image_planes_intf_t* dst_planes_intf,
                                             image_plane_mismatch_info_t* info);

// Stores the sum of the planes' sums, wrapping in 64 bits; 0 for no planes. Nothing is stored when
// a plane fails.
MCNR_API int image_planes_get_crc(const image_planes_intf_t* planes_intf, zr_index_t plane_start,
                                  zr_extent_t num_planes, uint64_t* crc);
MCNR_API int image_planes_get_crc_all(const image_planes_intf_t* planes_intf, uint64_t* crc);

MCNR_END_DECLS
