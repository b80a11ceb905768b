// The layout of a tensor descriptor (see image_tensor.h), worked out in 64 bits.
//
// The arithmetic saturates: a sum or product that leaves 64 bits becomes kTooLarge. A value that
// saturated stays beyond 32 bits through every later step, the one division by a 32-bit bpp
// denominator included, so "fits 32 bits" is decided exactly.
#pragma once

#include <mcnr/foundation/image_tensor.h>

#include <cstdint>

namespace mcnr {

constexpr uint64_t kTooLarge = UINT64_MAX;

struct TensorLayout {
  uint64_t padding_offset;     // From the start of the layout to the first sample.
  uint64_t plane_offset;       // From one plane's first sample to the next.
  uint64_t stride;             // Bytes per row.
  uint64_t total_planes_size;  // From the start of the layout to the end of the last plane.
  uint64_t plane_width;        // Samples in a row of a plane.

  // Whether every quantity fits 32 bits, as the tensor's records hold them.
  bool fits() const;
};

// Channels per plane: depth for packed channels, 1 for planar ones.
uint32_t tensor_plane_channels(uint32_t depth, image_tensor_depth_layout_t depth_layout);
// depth for planar channels, 1 for packed ones, 0 without channels.
uint32_t tensor_num_planes(uint32_t depth, image_tensor_depth_layout_t depth_layout);

inline uint32_t tensor_plane_channels(const image_tensor_desc_t& desc) {
  return tensor_plane_channels(desc.shape.depth, desc.layout.depth_layout);
}
inline uint32_t tensor_num_planes(const image_tensor_desc_t& desc) {
  return tensor_num_planes(desc.shape.depth, desc.layout.depth_layout);
}

// bytes(n) = n x num / denom, 0 when denom is 0.
uint64_t tensor_byte_count(uint64_t samples, const image_bpp_t& bpp);

// The least stride and plane height that hold a row and a plane with their padding.
uint64_t tensor_min_stride(const image_tensor_desc_t& desc);
uint64_t tensor_min_scanlines(const image_tensor_desc_t& desc);

// An alignment of 0 gives a layout that does not fit.
TensorLayout tensor_layout(const image_tensor_desc_t& desc);

}  // namespace mcnr
