/*
 * Checks the caller's buffers and row range, views the start of the frame as its luma plane, and
 * has decode_rect write out the rows asked for.
 */
#include "komp_luma.h"

#include "komp_rect.h"

namespace kompdma {

bool read_komp_luma(const uint8_t* frame, size_t frame_bytes, uint16_t width, uint16_t height,
                    uint32_t first_row, uint32_t num_rows, uint8_t* out, size_t out_stride) {
  if (!frame || !out || width == 0 || out_stride < width) return false;
  // Testing first_row first keeps the subtraction from wrapping; zero rows at first_row == height
  // pass.
  if (first_row > height || num_rows > height - first_row) return false;
  const TileGrid grid = tile_grid(width, height);
  if (frame_bytes < plane_bytes(grid, Plane::kLuma)) return false;

  // Decoding only reads the plane.
  const KompPlane luma{const_cast<uint8_t*>(frame), Plane::kLuma, grid};
  if (!luma.has_header()) return false;
  const auto row_of = [&](uint32_t row) { return out + row * out_stride; };
  return decode_rect(luma, {0, first_row, width, num_rows}, row_of, nullptr);
}

}  // namespace kompdma
