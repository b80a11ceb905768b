#include <mcnr/foundation/image_tensor.h>

#include "foundation/image/image_tensor_layout.h"
#include "foundation/image/image_tensor_planes.h"
#include "foundation/os/log.h"

using namespace mcnr;

namespace {

// Whether the rectangle lies within the picture, its columns starting and ending on whole bytes as
// the tensor's width must: the first sample's offset and the row bytes of a fraction of a byte per
// sample would be rounded down. The sums are taken in 64 bits so that a corner near the 32-bit
// limit does not wrap back inside.
bool tile_fits(const image_tensor_desc_t& tensor, const image_tensor_tile_desc_t& desc) {
  const image_tensor_shape_t& shape = tensor.shape;
  const uint32_t denom = tensor.bpp.denom;
  return denom != 0 && desc.corner.x % denom == 0 && desc.width % denom == 0 &&
         uint64_t{desc.corner.x} + desc.width <= shape.width &&
         uint64_t{desc.corner.y} + desc.height <= shape.height;
}

// The corner lies within the tensor's picture, whose layout fits 32 bits: so does its offset.
uint8_t* tile_first_sample(const image_tensor_t& tensor, const image_tensor_coord_t& corner) {
  if (!tensor.ptr) return nullptr;
  const uint32_t channels = tensor_plane_channels(tensor.desc);
  const uint64_t column_bytes = tensor_byte_count(uint64_t{channels} * corner.x, tensor.desc.bpp);
  return tensor.ptr + uint64_t{corner.y} * tensor.stride + column_bytes;
}

}  // namespace

int image_tensor_tile_create(image_tensor_tile_t* tile, const image_tensor_t* tensor,
                             const image_tensor_tile_desc_t* desc) {
  if (!tile || !tensor || !desc) {
    return ZR_FAIL(1, "%s: Received NULL args\n", "image_tensor_tile_create");
  }
  const image_tensor_shape_t& shape = tensor->desc.shape;
  if (!tile_fits(tensor->desc, *desc)) {
    return ZR_FAIL(1, "%s: Invalid tile desciptor (%u, %u) %ux%u for tensor shape %ux%u\n",
                   "image_tensor_tile_create", desc->corner.x, desc->corner.y, desc->width,
                   desc->height, shape.width, shape.height);
  }
  tile->corner = desc->corner;
  tile->shape = {.height = desc->height, .width = desc->width, .depth = shape.depth};
  tile->bpp = tensor->desc.bpp;
  tile->depth_layout = tensor->desc.layout.depth_layout;
  tile->ptr = tile_first_sample(*tensor, desc->corner);
  tile->plane_offset = tensor->plane_offset;
  tile->stride = tensor->stride;
  tile->planes_intf = tile_planes_intf(tile);
  return 0;
}

int image_tensor_to_tile(const image_tensor_t* tensor, image_tensor_tile_t* tile) {
  if (!tensor || !tile) return ZR_FAIL(1, "%s: Received NULL args\n", "image_tensor_to_tile");
  const image_tensor_tile_desc_t whole{
      .corner = {0, 0}, .width = tensor->desc.shape.width, .height = tensor->desc.shape.height};
  return image_tensor_tile_create(tile, tensor, &whole);
}

void image_tensor_tile_get_plane_desc(const image_tensor_tile_t* tile,
                                      image_plane_desc_t* plane_desc) {
  if (!tile || !plane_desc) {
    ZR_LOG_ERROR("%s: Received Null args\n", "image_tensor_tile_get_plane_desc");
    return;
  }
  *plane_desc = {
      .width = tensor_plane_channels(tile->shape.depth, tile->depth_layout) * tile->shape.width,
      .height = tile->shape.height,
      .bpp = tile->bpp,
      .stride = tile->stride,
      .num_scanlines = tile->shape.height,
  };
}

uint32_t image_tensor_tile_get_num_planes(const image_tensor_tile_t* tile) {
  return tile ? tensor_num_planes(tile->shape.depth, tile->depth_layout) : 0;
}

const uint8_t* image_tensor_tile_get_const_plane_ptr(const image_tensor_tile_t* tile,
                                                     uint32_t index) {
  if (!tile || index >= image_tensor_tile_get_num_planes(tile)) return nullptr;
  return tensor_plane_ptr(tile->ptr, tile->plane_offset, index);
}

uint8_t* image_tensor_tile_get_plane_ptr(image_tensor_tile_t* tile, uint32_t index) {
  if (!tile || index >= image_tensor_tile_get_num_planes(tile)) return nullptr;
  return tensor_plane_ptr(tile->ptr, tile->plane_offset, index);
}
