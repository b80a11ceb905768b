// One plane of a KOMP frame in memory: its header, its tiles' stored sizes and their slots.
#pragma once

#include <cstdint>
#include <cstring>

#include "komp_layout.h"
#include "tile_codec.h"

namespace kompdma {

class KompPlane {
 public:
  KompPlane(uint8_t* start, Plane plane, TileGrid grid)
      : start_{start}, plane_{plane}, grid_{grid} {}

  uint32_t rows_per_tile() const { return tile_rows(plane_); }

  // Whether the plane starts with the header of its kind and grid.
  bool has_header() const;
  void write_header() const;

  // The stored size of tile (x, y), and its slot.
  uint32_t stored(uint32_t x, uint32_t y) const {
    uint32_t size;
    std::memcpy(&size, start_ + kPlaneHeaderBytes + index(x, y) * kTileSizeBytes, sizeof size);
    return size;
  }
  uint8_t* slot(uint32_t x, uint32_t y) const {
    return start_ + kPlaneHeaderBytes + uint64_t{tiles()} * kTileSizeBytes +
           index(x, y) * tile_bytes(plane_);
  }

  bool decode(uint32_t x, uint32_t y, uint8_t* const* rows) const {
    return decode_tile(slot(x, y), stored(x, y), rows_per_tile(), rows);
  }
  // Returns the stored size.
  uint32_t encode(uint32_t x, uint32_t y, const uint8_t* const* rows) const {
    const uint32_t size = encode_tile(rows, rows_per_tile(), slot(x, y));
    std::memcpy(start_ + kPlaneHeaderBytes + index(x, y) * kTileSizeBytes, &size, sizeof size);
    return size;
  }

 private:
  uint64_t tiles() const { return uint64_t{grid_.tiles_x} * grid_.tiles_y; }
  uint64_t index(uint32_t x, uint32_t y) const { return uint64_t{y} * grid_.tiles_x + x; }

  uint8_t* start_;
  Plane plane_;
  TileGrid grid_;
};

}  // namespace kompdma
