/*
 * Validates a tensor description, places the tensor inside a buffer supplied by the caller, and
 * answers questions about its planes. The description queries work without a buffer, so a caller
 * can ask for a recommended size first and then initialise. Initialisation checks the buffer, the
 * description and any manual stride or scanline count, in that order, because the later steps
 * divide by values the earlier ones have tested. The tensor then keeps its first sample's address,
 * plane offset and stride, from which the plane getters work out addresses.
 */
#include <mcnr/foundation/image_tensor.h>
#include <mcnr/foundation/zr_opt_mem.h>

#include <bit>
#include <optional>

#include "foundation/image/image_tensor_layout.h"
#include "foundation/image/image_tensor_planes.h"
#include "foundation/os/log.h"

using namespace mcnr;

namespace {

// For the log lines, which print 32-bit values.
uint32_t clamp32(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : value; }

int check_tensor_buf_valid(const image_tensor_buf_t& buf) {
  // A null pointer is accepted with size 0, so that a tensor without bytes can be set up on an
  // empty buffer.
  if (!buf.ptr && buf.size != 0) {
    return ZR_FAIL(1, "%s: Received NULL buffer pointer\n", "check_tensor_buf_valid");
  }
  return 0;
}

int check_tensor_desc_valid(const image_tensor_desc_t& desc) {
  constexpr const char* kName = "check_tensor_desc_valid";
  const image_tensor_layout_t& layout = desc.layout;
  // False for 0 as well as for values such as 48, so the later modulo by an alignment never
  // divides by zero.
  if (!std::has_single_bit(layout.stride_alignment)) {
    return ZR_FAIL(1, "%s: Invalid stride alignment %u\n", kName, layout.stride_alignment);
  }
  if (!std::has_single_bit(layout.plane_alignment)) {
    return ZR_FAIL(1, "%s: Invalid plane alignment %u\n", kName, layout.plane_alignment);
  }
  // The zero test must come first to protect the modulo. A width of 10 with denom 4 leaves a
  // remainder of 2 and is refused.
  if (desc.bpp.denom == 0 || desc.shape.width % desc.bpp.denom != 0) {
    return ZR_FAIL(1, "%s: Invalid bpp denom %u for width %u\n", kName, desc.bpp.denom,
                   desc.shape.width);
  }
  if (layout.depth_layout >= IMAGE_TENSOR_DEPTH_LAYOUT_MAX) {
    return ZR_FAIL(1, "%s: Invalid depth layout %u\n", kName, unsigned{layout.depth_layout});
  }
  return 0;
}

int check_manual_stride_valid(const image_tensor_desc_t& desc) {
  constexpr const char* kName = "check_manual_stride_valid";
  const uint32_t stride = desc.layout.stride;
  // Zero means no manual stride was given, so neither test applies.
  if (stride == 0) return 0;
  if (stride % desc.layout.stride_alignment != 0) {
    return ZR_FAIL(1, "%s: Input stride %u must be aligned to stride alignment %u\n", kName, stride,
                   desc.layout.stride_alignment);
  }
  // Kept in 64 bits for the comparison; only the logged value is clamped.
  const uint64_t needed = tensor_min_stride(desc);
  if (stride < needed) {
    return ZR_FAIL(1,
                   "%s: Input stride %u too small to support min required plane byte extent: %u\n",
                   kName, stride, clamp32(needed));
  }
  return 0;
}

int check_manual_scanlines_valid(const image_tensor_desc_t& desc) {
  const uint32_t scanlines = desc.layout.num_scanlines;
  const uint64_t needed = tensor_min_scanlines(desc);
  // As with the stride, 0 means that no manual value was given.
  if (scanlines != 0 && scanlines < needed) {
    return ZR_FAIL(
        1, "%s: Input scanlines %u too small to support min required plane vertical extent: %u\n",
        "check_manual_scanlines_valid", scanlines, clamp32(needed));
  }
  return 0;
}

// The first sample, aligned to the plane alignment, with the layout's start and end inside the
// buffer; nothing when they do not fit. A layout without bytes fits an empty buffer, whose pointer
// may be null.
std::optional<uint8_t*> place_first_sample(const image_tensor_desc_t& desc,
                                           const TensorLayout& layout,
                                           const image_tensor_buf_t& buf) {
  if (!layout.fits()) return std::nullopt;
  const uint64_t alignment = desc.layout.plane_alignment;
  const uintptr_t unaligned = reinterpret_cast<uintptr_t>(buf.ptr) + layout.padding_offset;
  // Bytes to skip to reach the next aligned address. With alignment 256 and a remainder of 64 it
  // is 192; with remainder 0 the outer modulo turns 256 into 0, so an aligned start loses nothing.
  const uint64_t slack = (alignment - unaligned % alignment) % alignment;
  if (slack + layout.total_planes_size > buf.size) return std::nullopt;
  // An engaged optional holding null, unlike nullopt: the empty layout was placed. Returning here
  // also avoids arithmetic on a null pointer.
  if (!buf.ptr) return nullptr;
  return static_cast<uint8_t*>(buf.ptr) + layout.padding_offset + slack;
}

int set_tensor_ptr(image_tensor_t& tensor, const image_tensor_desc_t& desc,
                   const image_tensor_buf_t& buf) {
  const TensorLayout layout = tensor_layout(desc);
  const std::optional<uint8_t*> first = place_first_sample(desc, layout, buf);
  // Tests whether a place was found, not whether the address is null, since null is valid for an
  // empty tensor.
  if (!first) {
    return ZR_FAIL(1, "%s: Buffer %p with size %u too small to hold tensor\n", "set_tensor_ptr",
                   buf.ptr, buf.size);
  }
  tensor.ptr = *first;
  tensor.plane_offset = layout.plane_offset;
  tensor.stride = layout.stride;
  return 0;
}

}  // namespace

uint32_t image_tensor_desc_get_num_planes(const image_tensor_desc_t* desc) {
  return desc ? tensor_num_planes(*desc) : 0;
}

uint32_t image_tensor_desc_get_stride(const image_tensor_desc_t* desc) {
  if (!desc) return 0;
  const TensorLayout layout = tensor_layout(*desc);
  // 0 stands for both a null description and a layout that does not fit.
  return layout.fits() ? layout.stride : 0;
}

uint32_t image_tensor_desc_get_recommended_buf_size(const image_tensor_desc_t* desc) {
  if (!desc) return 0;
  const TensorLayout layout = tensor_layout(*desc);
  if (!layout.fits()) return 0;
  // The added alignment covers the slack that place_first_sample may skip, at most plane_alignment
  // - 1 bytes, so the size works wherever the buffer starts. A sum above UINT32_MAX gives 0.
  const uint64_t size = layout.total_planes_size + desc->layout.plane_alignment;
  return size <= UINT32_MAX ? size : 0;
}

void image_tensor_desc_get_plane_desc(const image_tensor_desc_t* desc,
                                      image_plane_desc_t* plane_desc) {
  if (!desc || !plane_desc) {
    ZR_LOG_ERROR("%s: Received Null args\n", "image_tensor_desc_get_plane_desc");
    return;
  }
  // A count of 0 falls back to the shape's height below. The plane's width counts channels too: 3
  // channels per plane at width 640 give 1920.
  const uint32_t scanlines = desc->layout.num_scanlines;
  *plane_desc = {
      .width = tensor_plane_channels(*desc) * desc->shape.width,
      .height = desc->shape.height,
      .bpp = desc->bpp,
      .stride = image_tensor_desc_get_stride(desc),
      .num_scanlines = scanlines ? scanlines : desc->shape.height,
  };
}

int image_tensor_init(image_tensor_t* tensor, const image_tensor_desc_t* desc,
                      const image_tensor_buf_t* buf) {
  if (!tensor || !desc || !buf) return ZR_FAIL(1, "%s: Received NULL args\n", "image_tensor_init");
  if (int ret = check_tensor_buf_valid(*buf)) return ret;
  if (int ret = check_tensor_desc_valid(*desc)) return ret;
  if (int ret = check_manual_stride_valid(*desc)) return ret;
  if (int ret = check_manual_scanlines_valid(*desc)) return ret;
  // The last step that can fail, and it writes to the tensor only on success, so a failed call
  // leaves the tensor as it was.
  if (int ret = set_tensor_ptr(*tensor, *desc, *buf)) return ret;

  tensor->planes_intf = tensor_planes_intf(tensor);
  tensor->desc = *desc;
  tensor->buf = *buf;
  return 0;
}

// Nothing to release: initialisation only records the caller's buffer, which the caller still
// owns.
void image_tensor_destroy(image_tensor_t* /*tensor*/) {}

const uint8_t* image_tensor_get_const_plane_ptr(const image_tensor_t* tensor, uint32_t index) {
  // Null covers both a missing tensor and an index past the last plane.
  if (!tensor || index >= image_tensor_get_num_planes(tensor)) return nullptr;
  return tensor_plane_ptr(tensor->ptr, tensor->plane_offset, index);
}

uint8_t* image_tensor_get_plane_ptr(image_tensor_t* tensor, uint32_t index) {
  if (!tensor || index >= image_tensor_get_num_planes(tensor)) return nullptr;
  return tensor_plane_ptr(tensor->ptr, tensor->plane_offset, index);
}

void image_tensor_mem_fill(image_tensor_t* tensor, int val) {
  // Covers the whole buffer, including alignment slack and padding, not just the planes' samples.
  if (tensor && tensor->buf.ptr) zr_opt_memset(tensor->buf.ptr, val, tensor->buf.size);
}
