// The planes interfaces of tensors and tiles, whose planes all share one descriptor.
#pragma once

#include <mcnr/foundation/image_tensor.h>

#include <cstdint>

namespace mcnr {

image_planes_intf_t tensor_planes_intf(image_tensor_t* tensor);
image_planes_intf_t tile_planes_intf(image_tensor_tile_t* tile);

// Plane `index` of planes `plane_offset` apart from `first`; null when `first` is.
inline uint8_t* tensor_plane_ptr(uint8_t* first, uint32_t plane_offset, uint32_t index) {
  return first ? first + uint64_t{plane_offset} * index : nullptr;
}

}  // namespace mcnr
