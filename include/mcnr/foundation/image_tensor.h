// Tensor images and tiles.
//
// A tensor is a stack of equally shaped planes inside one caller buffer: `depth` channels of
// `height` x `width` samples, either packed (the channels of a pixel side by side in one plane) or
// planar (one plane per channel), with a padding border, and rows and planes aligned. A tile is a
// rectangle of a tensor that shares its memory. Both implement the planes interface (image.h), so
// the multi-plane operations of image_plane.h work on them; all their planes share one plane
// descriptor.
//
// Layout of a descriptor, with c = depth for packed and 1 for planar channels, and "bytes(n)" the
// byte count n x num / denom of n samples:
//   stride        the layout's `stride`, or bytes(c x (width + max(left, right))) rounded up to
//                 `stride_alignment`: the right border of a row and the left border of the next
//                 are the same memory;
//   scanlines     the layout's `num_scanlines`, or height + max(top, bot): likewise the bottom
//                 border of a plane and the top border of the next share rows;
//   plane offset  scanlines x stride rounded up to `plane_alignment`;
//   first sample  bytes(c x left) + top x stride after the start of the layout, which is placed so
//                 that the first sample is aligned to `plane_alignment`.
// Sample (x, y) of channel k is in plane k (planar) or at sample x x depth + k of plane 0 (packed),
// at ptr + plane x plane_offset + y x stride + bytes(its sample index).
//
// A layout has to fit 32 bits: every size above, the plane width c x width and the total planes
// size. One that does not is refused as a buffer too small to hold it.
//
// Neither tensors nor tiles own memory; both point into themselves (the planes interface's `ctx`),
// so they must not be moved or copied byte-wise once made. A tensor is valid from a successful
// init as long as its buffer lives, and so are its tiles. No locks: the rules of images hold.
#pragma once

#include <mcnr/foundation/image.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

typedef struct image_tensor_shape_t {
  uint32_t height;
  uint32_t width;
  uint32_t depth;  // Channels.
} image_tensor_shape_t;

typedef struct image_tensor_padding_t {
  uint32_t left;   // Samples.
  uint32_t top;    // Rows.
  uint32_t right;  // Samples.
  uint32_t bot;    // Rows.
} image_tensor_padding_t;

// How the channels of a pixel lie: one of the values below.
typedef uint8_t image_tensor_depth_layout_t;
enum {
  IMAGE_TENSOR_DEPTH_LAYOUT_PACKED = 0,  // Side by side in one plane.
  IMAGE_TENSOR_DEPTH_LAYOUT_PLANAR = 1,  // One plane per channel.
  IMAGE_TENSOR_DEPTH_LAYOUT_MAX = 2,
};

typedef struct image_tensor_layout_t {
  image_tensor_padding_t padding;
  image_tensor_depth_layout_t depth_layout;
  uint32_t stride_alignment;  // Bytes, a power of two.
  uint32_t plane_alignment;   // Bytes, a power of two.
  uint32_t stride;            // Bytes per row; 0 to have it computed.
  uint32_t num_scanlines;     // Rows per plane, padding included; 0 to have it computed.
} image_tensor_layout_t;

typedef struct image_tensor_desc_t {
  image_tensor_shape_t shape;
  image_bpp_t bpp;  // Bytes per sample.
  image_tensor_layout_t layout;
} image_tensor_desc_t;

typedef struct image_tensor_buf_t {
  void* ptr;
  uint32_t size;  // Bytes.
} image_tensor_buf_t;

typedef struct image_tensor_t {
  image_tensor_desc_t desc;  // Copies of what init was given.
  image_tensor_buf_t buf;
  uint8_t* ptr;                     // First sample of plane 0, after the top and left padding.
  uint32_t plane_offset;            // Bytes from the first sample of a plane to that of the next.
  uint32_t stride;                  // Bytes per row.
  image_planes_intf_t planes_intf;  // ctx is the tensor.
} image_tensor_t;

typedef struct image_tensor_coord_t {
  uint32_t x;
  uint32_t y;
} image_tensor_coord_t;

typedef struct image_tensor_tile_desc_t {
  image_tensor_coord_t corner;  // Top left, in samples and rows of the tensor's picture.
  uint32_t width;
  uint32_t height;
} image_tensor_tile_desc_t;

typedef struct image_tensor_tile_t {
  image_tensor_coord_t corner;
  image_tensor_shape_t shape;  // The tile's height and width, the tensor's depth.
  image_bpp_t bpp;
  image_tensor_depth_layout_t depth_layout;
  uint8_t* ptr;                     // First sample of the tile in plane 0.
  uint32_t plane_offset;            // The tensor's.
  uint32_t stride;                  // The tensor's.
  image_planes_intf_t planes_intf;  // ctx is the tile.
} image_tensor_tile_t;

// Descriptor queries: each gives 0 for a null descriptor, and so do the stride and the buffer size
// for a layout that does not fit 32 bits.

// depth for planar channels, 1 for packed ones, 0 without channels.
MCNR_API uint32_t image_tensor_desc_get_num_planes(const image_tensor_desc_t* desc);
MCNR_API uint32_t image_tensor_desc_get_stride(const image_tensor_desc_t* desc);
// The planes' extent plus `plane_alignment`: always enough, wherever the buffer starts.
MCNR_API uint32_t image_tensor_desc_get_recommended_buf_size(const image_tensor_desc_t* desc);
// The descriptor that every plane shares: c x width samples of `height` rows (the padding is not
// part of it) at the stride, num_scanlines the layout's when set, else `height`. Logs a null
// argument and writes nothing then.
MCNR_API void image_tensor_desc_get_plane_desc(const image_tensor_desc_t* desc,
                                               image_plane_desc_t* plane_desc);

// Lays the tensor out in the buffer. Returns 0, or 1 with an error line for a null argument, a
// null buffer pointer with a non-zero size (a null buffer of size 0 holds a tensor without
// planes), an alignment that is not a power of two, a bpp whose denom is 0 or does not divide the
// width, a depth layout out of range, a given stride that is not aligned or too small, given
// scanlines too few, or a buffer too small to hold the tensor. Nothing is written on a failure.
MCNR_API int image_tensor_init(image_tensor_t* tensor, const image_tensor_desc_t* desc,
                               const image_tensor_buf_t* buf);
// Does nothing: a tensor holds nothing to release.
MCNR_API void image_tensor_destroy(image_tensor_t* tensor);

// First sample of plane `index`; null for a null tensor or an index not below the plane count.
MCNR_API const uint8_t* image_tensor_get_const_plane_ptr(const image_tensor_t* tensor,
                                                         uint32_t index);
MCNR_API uint8_t* image_tensor_get_plane_ptr(image_tensor_t* tensor, uint32_t index);
// Sets the whole buffer, padding and alignment slack included, to the low byte of `val`; nothing
// for a null tensor.
MCNR_API void image_tensor_mem_fill(image_tensor_t* tensor, int val);

static inline void image_tensor_get_plane_desc(const image_tensor_t* tensor,
                                               image_plane_desc_t* plane_desc) {
  image_tensor_desc_get_plane_desc(tensor ? &tensor->desc : NULL, plane_desc);
}
static inline uint32_t image_tensor_get_num_planes(const image_tensor_t* tensor) {
  return image_tensor_desc_get_num_planes(tensor ? &tensor->desc : NULL);
}

// Tiles

// A tile of the rectangle `desc`, which must lie within the tensor's picture, with its corner's x
// and its width multiples of the bpp's denom, as the tensor's width is. Returns 0, or 1 with an
// error line for a null argument or a rectangle that breaks those rules.
MCNR_API int image_tensor_tile_create(image_tensor_tile_t* tile, const image_tensor_t* tensor,
                                      const image_tensor_tile_desc_t* desc);
// A tile of the whole picture. Returns 0, or 1 with an error line for a null argument.
MCNR_API int image_tensor_to_tile(const image_tensor_t* tensor, image_tensor_tile_t* tile);

// c x tile width samples of tile height rows at the tensor's bpp and stride, num_scanlines the
// tile's height. Logs a null argument and writes nothing then.
MCNR_API void image_tensor_tile_get_plane_desc(const image_tensor_tile_t* tile,
                                               image_plane_desc_t* plane_desc);
// As for the tensor; 0 for a null tile.
MCNR_API uint32_t image_tensor_tile_get_num_planes(const image_tensor_tile_t* tile);
// The tile's first sample in plane `index`; null for a null tile or an index not below the plane
// count.
MCNR_API const uint8_t* image_tensor_tile_get_const_plane_ptr(const image_tensor_tile_t* tile,
                                                              uint32_t index);
MCNR_API uint8_t* image_tensor_tile_get_plane_ptr(image_tensor_tile_t* tile, uint32_t index);

MCNR_END_DECLS
