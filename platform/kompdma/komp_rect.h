// Rectangles of a KOMP plane, decoded to rows or encoded from them. The engines and the luma
// reader go through these, so that the layout is known in one place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "komp_plane.h"

namespace kompdma {

// A rectangle of a plane, in bytes and plane rows.
struct PlaneRect {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t rows;
};

// Counts tiles by their stored size, as the engines report them.
class TileCounts {
 public:
  static constexpr int kCounters = 8;

  void add(uint32_t stored);
  void copy_to(uint32_t* counters) const { std::copy_n(counters_, kCounters, counters); }
  void clear() { *this = {}; }

 private:
  uint32_t counters_[kCounters]{};
};

// Decodes `rect` of the plane into rows, row r of the rectangle at row_of(r). Returns false at the
// first tile that does not decode; the rows are then partly written.
template <class RowOf>
bool decode_rect(const KompPlane& plane, PlaneRect rect, RowOf row_of, TileCounts* counts) {
  const uint32_t tile_rows = plane.rows_per_tile();
  const uint32_t last_x = rect.x + rect.width;
  const uint32_t last_y = rect.y + rect.rows;
  for (uint32_t ty = rect.y / tile_rows; ty * tile_rows < last_y; ++ty) {
    const uint32_t top = ty * tile_rows;
    for (uint32_t tx = rect.x / kTileWidth; tx * kTileWidth < last_x; ++tx) {
      const uint32_t left = tx * kTileWidth;
      uint8_t* rows[kMaxTileRows];
      uint8_t local[kMaxTileRows][kTileWidth];
      const bool whole = left >= rect.x && left + kTileWidth <= last_x && top >= rect.y &&
                         top + tile_rows <= last_y;
      for (uint32_t k = 0; k < tile_rows; ++k) {
        rows[k] = whole ? row_of(top + k - rect.y) + (left - rect.x) : local[k];
      }
      if (!plane.decode(tx, ty, rows)) return false;
      if (counts) counts->add(plane.stored(tx, ty));
      if (whole) continue;

      const uint32_t x0 = std::max(left, rect.x);
      const uint32_t x1 = std::min(left + kTileWidth, last_x);
      for (uint32_t y = std::max(top, rect.y); y < std::min(top + tile_rows, last_y); ++y) {
        std::memcpy(row_of(y - rect.y) + (x0 - rect.x), local[y - top] + (x0 - left), x1 - x0);
      }
    }
  }
  return true;
}

// Encodes the whole tiles of `rect` from rows, row r of the rectangle at row_of(r). The rectangle
// starts on a tile and ends on one or at the plane's edge, `plane_width` bytes and `plane_rows`
// rows from its start; a tile across an edge repeats its last `unit` bytes and its last row.
template <class RowOf>
void encode_rect(const KompPlane& plane, PlaneRect rect, uint32_t plane_width, uint32_t plane_rows,
                 uint32_t unit, RowOf row_of, TileCounts* counts) {
  const uint32_t tile_rows = plane.rows_per_tile();
  for (uint32_t top = rect.y; top < rect.y + rect.rows; top += tile_rows) {
    const uint32_t valid_rows = std::min(tile_rows, plane_rows - top);
    for (uint32_t left = rect.x; left < rect.x + rect.width; left += kTileWidth) {
      const uint32_t valid_width = std::min(kTileWidth, plane_width - left);
      const uint8_t* rows[kMaxTileRows];
      uint8_t local[kMaxTileRows][kTileWidth];
      for (uint32_t k = 0; k < tile_rows; ++k) {
        const uint8_t* row = row_of(std::min(k, valid_rows - 1) + top - rect.y) + (left - rect.x);
        if (valid_width == kTileWidth) {
          rows[k] = row;
          continue;
        }
        std::memcpy(local[k], row, valid_width);
        for (uint32_t x = valid_width; x < kTileWidth; ++x) local[k][x] = local[k][x - unit];
        rows[k] = local[k];
      }
      const uint32_t stored = plane.encode(left / kTileWidth, top / tile_rows, rows);
      if (counts) counts->add(stored);
    }
  }
}

}  // namespace kompdma
