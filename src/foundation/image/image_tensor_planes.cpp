/*
 * Lets code that walks planes through image_planes_intf_t work on a tensor or a tile alike. Each
 * interface pairs the object's address with four adapters, which cast the untyped context back and
 * forward to the object's own functions. It holds no copy of the object, so the tensor or tile
 * must stay alive and in place while the interface is used.
 */
#include "foundation/image/image_tensor_planes.h"

namespace mcnr {
namespace {

// All planes of a tensor or a tile share one descriptor: the scratch is filled at the start of a
// walk, and the caller's pointer stays on it.

void tensor_planes_intf_get_plane_desc(const void* ctx, uint32_t /*index*/,
                                       image_plane_desc_t* scratch,
                                       const image_plane_desc_t** /*desc_ptr*/, int prev_index) {
  // With prev_index -1, 0, 1 over three planes, only the first call writes the scratch. The walk
  // must therefore start below 0 and pass the same scratch throughout.
  if (prev_index < 0) image_tensor_get_plane_desc(static_cast<const image_tensor_t*>(ctx), scratch);
}
const uint8_t* tensor_planes_intf_get_const_plane_ptr(const void* ctx, uint32_t index) {
  return image_tensor_get_const_plane_ptr(static_cast<const image_tensor_t*>(ctx), index);
}
uint8_t* tensor_planes_intf_get_plane_ptr(void* ctx, uint32_t index) {
  return image_tensor_get_plane_ptr(static_cast<image_tensor_t*>(ctx), index);
}
uint32_t tensor_planes_intf_get_num_planes(const void* ctx) {
  return image_tensor_get_num_planes(static_cast<const image_tensor_t*>(ctx));
}

void tile_planes_intf_get_plane_desc(const void* ctx, uint32_t /*index*/,
                                     image_plane_desc_t* scratch,
                                     const image_plane_desc_t** /*desc_ptr*/, int prev_index) {
  if (prev_index < 0) {
    // The descriptor has the tile's width and height but the stride of the whole tensor, so a step
    // of one stride reaches the next tile row.
    image_tensor_tile_get_plane_desc(static_cast<const image_tensor_tile_t*>(ctx), scratch);
  }
}
// Null for an index at or beyond the plane count, and for a tile whose own pointer is null.
const uint8_t* tile_planes_intf_get_const_plane_ptr(const void* ctx, uint32_t index) {
  return image_tensor_tile_get_const_plane_ptr(static_cast<const image_tensor_tile_t*>(ctx), index);
}
uint8_t* tile_planes_intf_get_plane_ptr(void* ctx, uint32_t index) {
  return image_tensor_tile_get_plane_ptr(static_cast<image_tensor_tile_t*>(ctx), index);
}
uint32_t tile_planes_intf_get_num_planes(const void* ctx) {
  return image_tensor_tile_get_num_planes(static_cast<const image_tensor_tile_t*>(ctx));
}

}  // namespace

image_planes_intf_t tensor_planes_intf(image_tensor_t* tensor) {
  return {tensor, tensor_planes_intf_get_plane_desc, tensor_planes_intf_get_const_plane_ptr,
          tensor_planes_intf_get_plane_ptr, tensor_planes_intf_get_num_planes};
}

// image_tensor_tile_create stores this interface in the tile it points to, so a tile copied by
// assignment still refers to the original one.
image_planes_intf_t tile_planes_intf(image_tensor_tile_t* tile) {
  return {tile, tile_planes_intf_get_plane_desc, tile_planes_intf_get_const_plane_ptr,
          tile_planes_intf_get_plane_ptr, tile_planes_intf_get_num_planes};
}

}  // namespace mcnr
