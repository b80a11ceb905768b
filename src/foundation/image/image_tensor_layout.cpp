/*
 * Turns a tensor descriptor into the byte offsets and sizes of its planes. tensor_layout settles
 * the stride first, as given or computed, because the top padding, the plane size and the extent
 * of the last plane are counted in strides. The helpers saturate instead of reporting an error, so
 * the steps run through unchecked and fits() judges the finished result once.
 */
#include "foundation/image/image_tensor_layout.h"

#include <algorithm>

namespace mcnr {
namespace {

uint64_t add(uint64_t a, uint64_t b) {
  uint64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? kTooLarge : sum;
}

// A factor of 0 gives 0 even when the other is kTooLarge. The overflow still shows, since
// tensor_layout keeps the stride and the plane offset themselves in its result, where fits()
// compares them.
uint64_t mul(uint64_t a, uint64_t b) {
  uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? kTooLarge : product;
}

// Up to a multiple of `unit`, which is not 0.
uint64_t round_up(uint64_t value, uint64_t unit) {
  // 100 in units of 64 leaves 36, so 28 are added to reach 128; 128 itself stays.
  const uint64_t rest = value % unit;
  return rest == 0 ? value : add(value, unit - rest);
}

// An alignment of 0 must not reach the modulo in round_up. A stride given in the descriptor
// bypasses this function and is taken as it is.
uint64_t computed_stride(const image_tensor_desc_t& desc) {
  const uint32_t alignment = desc.layout.stride_alignment;
  return alignment == 0 ? kTooLarge : round_up(tensor_min_stride(desc), alignment);
}

// Rows from the first sample of the last plane to its end.
uint64_t last_plane_rows(const image_tensor_desc_t& desc) {
  const image_tensor_layout_t& layout = desc.layout;
  return layout.num_scanlines ? layout.num_scanlines
                              : uint64_t{desc.shape.height} + layout.padding.bot;
}

uint64_t last_plane_extent(const image_tensor_desc_t& desc, uint64_t stride) {
  const uint64_t extent = mul(last_plane_rows(desc), stride);
  if (extent != 0) return extent;
  // A plane without rows still holds its right border.
  return tensor_byte_count(mul(tensor_plane_channels(desc), desc.layout.padding.right), desc.bpp);
}

}  // namespace

bool TensorLayout::fits() const {
  const uint64_t largest =
      std::max({padding_offset, plane_offset, stride, total_planes_size, plane_width});
  return largest <= UINT32_MAX;
}

uint32_t tensor_plane_channels(uint32_t depth, image_tensor_depth_layout_t depth_layout) {
  return depth_layout == IMAGE_TENSOR_DEPTH_LAYOUT_PLANAR ? 1 : depth;
}

uint32_t tensor_num_planes(uint32_t depth, image_tensor_depth_layout_t depth_layout) {
  if (depth == 0) return 0;
  return depth_layout == IMAGE_TENSOR_DEPTH_LAYOUT_PLANAR ? depth : 1;
}

uint64_t tensor_byte_count(uint64_t samples, const image_bpp_t& bpp) {
  if (bpp.denom == 0) return 0;
  const uint64_t bytes = mul(samples, bpp.num);
  // The division rounds down: 3 samples at 3/2 bytes give 9 / 2 = 4.
  return bpp.denom == 1 || bytes == kTooLarge ? bytes : bytes / bpp.denom;
}

uint64_t tensor_min_stride(const image_tensor_desc_t& desc) {
  const image_tensor_padding_t& padding = desc.layout.padding;
  // The right border of one row and the left border of the next share one gap, so the wider counts
  // once: width 100 with 8 left and 4 right takes 108 samples.
  const uint64_t samples = uint64_t{desc.shape.width} + std::max(padding.left, padding.right);
  return tensor_byte_count(mul(tensor_plane_channels(desc), samples), desc.bpp);
}

uint64_t tensor_min_scanlines(const image_tensor_desc_t& desc) {
  const image_tensor_padding_t& padding = desc.layout.padding;
  return uint64_t{desc.shape.height} + std::max(padding.top, padding.bot);
}

TensorLayout tensor_layout(const image_tensor_desc_t& desc) {
  const image_tensor_layout_t& layout = desc.layout;
  const uint32_t planes = tensor_num_planes(desc);
  const uint32_t channels = tensor_plane_channels(desc);

  TensorLayout result{};
  result.stride = layout.stride ? layout.stride : computed_stride(desc);
  result.plane_width = mul(channels, desc.shape.width);
  if (planes != 0) {
    const uint64_t left_bytes = tensor_byte_count(mul(channels, layout.padding.left), desc.bpp);
    result.padding_offset = add(left_bytes, mul(layout.padding.top, result.stride));
  }

  const uint64_t scanlines =
      layout.num_scanlines ? layout.num_scanlines : tensor_min_scanlines(desc);
  const uint64_t plane_size = mul(scanlines, result.stride);
  result.plane_offset =
      layout.plane_alignment == 0 ? kTooLarge : round_up(plane_size, layout.plane_alignment);

  // Without planes, `planes - 1` would wrap; the total stays 0 instead. Three planes of 1792 bytes
  // behind a padding offset of 516 end at 516 + 1792 + 2 x 1792 = 5892.
  if (planes != 0) {
    const uint64_t others = mul(planes - 1, result.plane_offset);
    result.total_planes_size =
        add(add(result.padding_offset, last_plane_extent(desc, result.stride)), others);
  }
  return result;
}

}  // namespace mcnr
