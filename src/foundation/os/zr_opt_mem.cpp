// The C library's copies and fills are as fast as the host's vector units allow, so the routines
// are built on them; what remains here is the shape of a rectangle.
#include <mcnr/foundation/zr_opt_mem.h>

#include <cstring>

namespace {

bool is_one_run(uint32_t width, uint32_t stride) { return width == stride; }

size_t area(uint32_t width, uint32_t height) { return size_t{width} * height; }

}  // namespace

void* zr_opt_memcpy(void* dst, const void* src, size_t num) {
  if (num != 0) std::memcpy(dst, src, num);
  return dst;
}

void* zr_opt_memset(void* ptr, int value, size_t num) {
  if (num != 0) std::memset(ptr, value, num);
  return ptr;
}

void* zr_opt_memcpy_rect(void* dst, uint32_t width, uint32_t height, uint32_t dst_stride,
                         const void* src, uint32_t src_stride) {
  if (is_one_run(width, dst_stride) && is_one_run(width, src_stride)) {
    return zr_opt_memcpy(dst, src, area(width, height));
  }
  if (width == 0) return dst;
  auto* dst_row = static_cast<uint8_t*>(dst);
  const auto* src_row = static_cast<const uint8_t*>(src);
  for (uint32_t row = 0; row < height; ++row, dst_row += dst_stride, src_row += src_stride) {
    std::memcpy(dst_row, src_row, width);
  }
  return dst;
}

void* zr_opt_memset_rect(void* ptr, uint32_t width, uint32_t height, uint32_t stride, int value) {
  if (is_one_run(width, stride)) return zr_opt_memset(ptr, value, area(width, height));
  if (width == 0) return ptr;
  auto* row_start = static_cast<uint8_t*>(ptr);
  for (uint32_t row = 0; row < height; ++row, row_start += stride) {
    std::memset(row_start, value, width);
  }
  return ptr;
}
