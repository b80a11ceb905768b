#include "foundation/image/image_roi_split_planes.h"

#include <mcnr/foundation/zr_opt_mem.h>

#include <algorithm>
#include <cstddef>

namespace mcnr {
namespace {

// The chroma line's row pattern is copied in pieces of this many bytes, so that its buffer does
// not grow with the picture: one piece covers a row of the widest frames the library filters.
// Even, so that every piece starts on a pair.
constexpr uint32_t kPatternBytes = 2048;
constexpr size_t kVectorBytes = 128;

template <class Byte>
Byte* at(Byte* plane, uint32_t stride, int64_t x, int64_t y) {
  return plane + static_cast<size_t>(y) * stride + static_cast<size_t>(x);
}

// The whole out-of-ROI plane, then the rectangle of the in-ROI plane over it.
void compose_in_roi_out_roi(const RoiPlanes& planes, uint32_t width, uint32_t rows,
                            const RoiRect& rect) {
  const RoiPlane& out = planes.out;
  const RoiSourcePlane& in_roi = planes.in_roi;
  zr_opt_memcpy_rect(out.ptr, width, rows, out.stride, planes.out_roi.ptr, planes.out_roi.stride);
  zr_opt_memcpy_rect(at(out.ptr, out.stride, rect.x, rect.y), rect.width, rect.height, out.stride,
                     at(in_roi.ptr, in_roi.stride, rect.x, rect.y), in_roi.stride);
}

void compose_in_roi_out_roi_y(const RoiPlanes& planes, RoiPicture picture, const RoiRect& rect) {
  compose_in_roi_out_roi(planes, picture.width, picture.height, rect);
}

// Chroma rows tl_y / 2 .. (br_y + 1) / 2 - 1: the even rectangle's rows, halved.
void compose_in_roi_out_roi_uv(const RoiPlanes& planes, RoiPicture picture, const RoiRect& rect) {
  const int64_t top = rect.y / 2;
  const int64_t bottom = (rect.y + rect.height) / 2;
  compose_in_roi_out_roi(planes, picture.width, picture.height / 2,
                         {rect.x, top, rect.width, bottom - top});
}

void draw_trans_line_y(uint8_t* out, uint32_t out_stride, uint32_t x, uint32_t y,
                       uint32_t line_width, uint32_t line_height, uint8_t trans_line_cy) {
  zr_opt_memset_rect(at(out, out_stride, x, y), line_width, line_height, out_stride, trans_line_cy);
}

// A bar in luma coordinates, all even: chroma rows y / 2 on, line_height / 2 of them, and bytes
// x .. x + line_width - 1 of each, which are the pairs of those luma columns.
void draw_trans_line_uv(uint8_t* out, uint32_t out_stride, uint32_t x, uint32_t y,
                        uint32_t line_width, uint32_t line_height, uint8_t trans_line_cu,
                        uint8_t trans_line_cv, bool is_nv21) {
  alignas(kVectorBytes) uint8_t pattern[kPatternBytes];
  const uint8_t first = is_nv21 ? trans_line_cv : trans_line_cu;
  const uint8_t second = is_nv21 ? trans_line_cu : trans_line_cv;
  for (uint32_t i = 0; i < kPatternBytes; i += 2) {
    pattern[i] = first;
    pattern[i + 1] = second;
  }
  for (uint32_t row = 0; row < line_height / 2; ++row) {
    uint8_t* const line = at(out, out_stride, x, y / 2 + row);
    for (uint32_t done = 0; done < line_width; done += kPatternBytes) {
      zr_opt_memcpy(line + done, pattern, std::min(kPatternBytes, line_width - done));
    }
  }
}

template <class DrawBar>
void draw_roi_boundary(const RoiGeometry& geometry, DrawBar draw_bar) {
  for (int i = 0; i < geometry.num_bars; ++i) {
    const RoiRect& bar = geometry.bars[i];
    draw_bar(static_cast<uint32_t>(bar.x), static_cast<uint32_t>(bar.y),
             static_cast<uint32_t>(bar.width), static_cast<uint32_t>(bar.height));
  }
}

void draw_roi_boundary_y(const RoiPlane& out, const RoiGeometry& geometry, uint8_t cy) {
  draw_roi_boundary(geometry, [&](uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    draw_trans_line_y(out.ptr, out.stride, x, y, width, height, cy);
  });
}

void draw_roi_boundary_uv(const RoiPlane& out, const RoiGeometry& geometry, uint8_t cu, uint8_t cv,
                          bool is_nv21) {
  draw_roi_boundary(geometry, [&](uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    draw_trans_line_uv(out.ptr, out.stride, x, y, width, height, cu, cv, is_nv21);
  });
}

}  // namespace

void image_roi_split_y(const RoiPlanes& planes, RoiPicture picture, const RoiGeometry& geometry,
                       uint8_t trans_line_cy) {
  compose_in_roi_out_roi_y(planes, picture, geometry.rect);
  draw_roi_boundary_y(planes.out, geometry, trans_line_cy);
}

void image_roi_split_uv(const RoiPlanes& planes, RoiPicture picture, const RoiGeometry& geometry,
                        uint8_t trans_line_cu, uint8_t trans_line_cv, bool is_nv21) {
  compose_in_roi_out_roi_uv(planes, picture, geometry.rect);
  draw_roi_boundary_uv(planes.out, geometry, trans_line_cu, trans_line_cv, is_nv21);
}

}  // namespace mcnr
