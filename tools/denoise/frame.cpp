/*
 * Converts frames between planar I420 and the padded NV12 layout, and allocates the memory that
 * holds them. Both conversions find the chroma by skipping a whole luma plane on either side, so
 * the pointers must be to the start of a frame even when only chroma is converted.
 */
#include "denoise/frame.h"

#include <cstdlib>
#include <cstring>

namespace mcnr::denoise {
namespace {

constexpr uint32_t kRowAlignment = 128;
constexpr size_t kPage = 4096;

// Rounds up to a multiple: a width of 328 gives a stride of 384, while 1920 is 15 * 128 and stays.
constexpr size_t align_up(size_t value, size_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Copies `width` bytes per row, never the stride, which leaves the padding alone.
void copy_rows(const uint8_t* from, size_t from_stride, uint8_t* to, size_t to_stride, size_t width,
               int rows) {
  for (int y = 0; y < rows; ++y) std::memcpy(to + y * to_stride, from + y * from_stride, width);
}

}  // namespace

Nv12Layout nv12_layout(int width, int height) {
  return {width, height, static_cast<uint32_t>(align_up(width, kRowAlignment))};
}

// aligned_alloc wants a size that is a multiple of the alignment, hence the rounding; size() still
// reports what was asked for, or 0 if the allocation failed. bytes_ must stay declared before
// size_, whose initializer reads it.
AlignedBytes::AlignedBytes(size_t size)
    : bytes_{static_cast<uint8_t*>(std::aligned_alloc(kPage, align_up(size, kPage)))},
      size_{bytes_ ? size : 0} {}

void AlignedBytes::Free::operator()(uint8_t* bytes) const { std::free(bytes); }

void i420_to_nv12(const uint8_t* i420, const Nv12Layout& layout, uint8_t* nv12, Planes planes) {
  const int half_width = layout.width / 2, half_height = layout.height / 2;
  // For 328x200, U starts at byte 65600 and V, after 164 * 100 bytes more, at 82000.
  const uint8_t* u = i420 + size_t(layout.width) * layout.height;
  const uint8_t* v = u + size_t(half_width) * half_height;
  if (planes == Planes::kAll) {
    copy_rows(i420, layout.width, nv12, layout.stride, layout.width, layout.height);
  }
  uint8_t* uv = nv12 + layout.luma_bytes();
  for (int y = 0; y < half_height; ++y, u += half_width, v += half_width, uv += layout.stride) {
    for (int x = 0; x < half_width; ++x) {
      uv[2 * x] = u[x];
      uv[2 * x + 1] = v[x];
    }
  }
}

void nv12_to_i420(const uint8_t* nv12, const Nv12Layout& layout, uint8_t* i420, Planes planes) {
  const int half_width = layout.width / 2, half_height = layout.height / 2;
  uint8_t* u = i420 + size_t(layout.width) * layout.height;
  uint8_t* v = u + size_t(half_width) * half_height;
  if (planes == Planes::kAll) {
    copy_rows(nv12, layout.stride, i420, layout.width, layout.width, layout.height);
  }
  const uint8_t* uv = nv12 + layout.luma_bytes();
  for (int y = 0; y < half_height; ++y, u += half_width, v += half_width, uv += layout.stride) {
    for (int x = 0; x < half_width; ++x) {
      u[x] = uv[2 * x];
      v[x] = uv[2 * x + 1];
    }
  }
}

}  // namespace mcnr::denoise
