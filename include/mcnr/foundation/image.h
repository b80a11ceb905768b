// Images: a format descriptor bound to one buffer, its planes back to back from the buffer's start,
// plane i after the stride x num_scanlines bytes of the planes before it.
//
// An image owns no memory. It holds copies of its two descriptors and points into itself, so an
// initialised image must not be moved or copied byte-wise. It may be read by several threads at
// once; it is initialised, mapped and destroyed by its owner alone.
#pragma once

#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/platform/api.h>
#include <stddef.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// The planes interface
//
// How the multi-plane operations reach the planes of an image, a tensor or a tile without knowing
// which it is. Each slot takes `ctx` first.
//
// The walk protocol of get_plane_desc_: a walk visits planes in increasing index order and keeps
// one scratch descriptor. Before each call it points `*desc_ptr` at that scratch and passes the
// index of its previous call, -1 on the first. After the call `*desc_ptr` designates a descriptor
// valid for plane `index` until the next call: either one that the implementation keeps, or the
// scratch, which the implementation fills whenever the content changes. Indices are checked by the
// caller.
typedef struct image_planes_intf_t {
  void* ctx;
  void (*get_plane_desc_)(const void* ctx, uint32_t index, image_plane_desc_t* scratch,
                          const image_plane_desc_t** desc_ptr, int prev_index);
  const uint8_t* (*get_const_plane_ptr_)(const void* ctx, uint32_t index);
  uint8_t* (*get_plane_ptr_)(void* ctx, uint32_t index);
  uint32_t (*get_num_planes_)(const void* ctx);
} image_planes_intf_t;

// A signed plane index and a plane count, as the multi-plane operations take them: distinct
// records passed by value, so that the two cannot be swapped unnoticed.
typedef struct zr_index_t {
  int val;
} zr_index_t;

typedef struct zr_extent_t {
  size_t val;
} zr_extent_t;

static inline void image_planes_intf_get_plane_desc(const image_planes_intf_t* planes_intf,
                                                    uint32_t index, image_plane_desc_t* plane_desc,
                                                    const image_plane_desc_t** plane_desc_ptr,
                                                    int prev_index) {
  planes_intf->get_plane_desc_(planes_intf->ctx, index, plane_desc, plane_desc_ptr, prev_index);
}
static inline const uint8_t* image_planes_intf_get_const_plane_ptr(
    const image_planes_intf_t* planes_intf, uint32_t index) {
  return planes_intf->get_const_plane_ptr_(planes_intf->ctx, index);
}
static inline uint8_t* image_planes_intf_get_plane_ptr(const image_planes_intf_t* planes_intf,
                                                       uint32_t index) {
  return planes_intf->get_plane_ptr_(planes_intf->ctx, index);
}
static inline uint32_t image_planes_intf_get_num_planes(const image_planes_intf_t* planes_intf) {
  return planes_intf->get_num_planes_(planes_intf->ctx);
}

// Images

typedef struct image_base_t {
  image_fmt_desc_t fmt_desc;                // The image's own copy.
  uint32_t plane_offset[IMAGE_MAX_PLANES];  // From the buffer's start; the first num_planes set.
  buf_desc_t* buf_desc;                     // The buffer in use: the copy in the image_t.
  image_planes_intf_t planes_intf;          // ctx is the image.
} image_base_t;

typedef struct image_t {
  image_base_t base;
  buf_desc_t buf_desc;  // The image's own copy of the caller's descriptor, `mapped` 0.
} image_t;

// Binds copies of the two descriptors, which may be the image's own; the caller's records need not
// outlive the call. Returns 0, or 1 for a null argument, more than IMAGE_MAX_PLANES planes, planes
// that do not fit the buffer's `size` (sizes counted without wrapping), or a plane whose
// `bpp.denom` is 0, whose row bytes exceed its stride or whose height exceeds its scanlines, all
// silently; and 1 with an error line for a buffer descriptor whose `offset` is not 0. After a
// failure the image must not be used.
MCNR_API int image_init(image_t* image, const image_fmt_desc_t* fmt_desc,
                        const buf_desc_t* buf_desc);

// Does nothing: an image holds nothing to release. Call it when done with an image all the same.
MCNR_API void image_destroy(image_t* image);

// The address of plane `index`: the buffer's pointer plus its offset plus the plane's offset. Null
// for a null image, a buffer without a pointer (not mapped yet) or an index not below num_planes.
MCNR_API uint8_t* image_get_plane_ptr(const image_t* image, uint32_t index);

// Sets the whole buffer, `size` bytes from its pointer, to the low byte of `val`; nothing for a
// null image. The buffer must have a pointer.
MCNR_API void image_mem_fill(image_t* image, int val);

static inline const buf_desc_t* image_get_const_buf_desc(const image_t* image) {
  return image->base.buf_desc;
}
static inline image_planes_intf_t* image_get_planes_intf(image_t* image) {
  return &image->base.planes_intf;
}
static inline const image_planes_intf_t* image_get_const_planes_intf(const image_t* image) {
  return &image->base.planes_intf;
}
// stride x num_scanlines of plane `index`, which must be below num_planes.
static inline uint32_t image_get_plane_size(const image_t* image, uint32_t index) {
  return image_plane_desc_get_size(&image->base.fmt_desc.plane_desc[index]);
}

// The frame copy: for every plane index below the smaller plane count, copies the rectangle of the
// smaller byte width and the smaller height, row by row at each side's stride. A plane that is the
// same memory with the same descriptor on both sides is left alone; nothing else of the
// destination changes. Returns 0, 1 with an error line for a null interface, or the failure of a
// plane copy (a plane without an address among them). The other plane operations are in
// image_plane.h.
MCNR_API int image_planes_copy_to_all(const image_planes_intf_t* src_planes_intf,
                                      image_planes_intf_t* dst_planes_intf);

// image_planes_copy_to_all over the planes of two images.
static inline int image_copy_to(const image_t* src, image_t* dst) {
  return image_planes_copy_to_all(image_get_const_planes_intf(src), image_get_planes_intf(dst));
}

MCNR_END_DECLS
