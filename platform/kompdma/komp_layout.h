// The KOMP layout, shared by what sizes frames, what moves them and what reads their luma.
//
// Each plane starts with a header and is cut into tiles 32 bytes wide and 8 luma rows high: a luma
// tile is 32 x 8 bytes, a chroma tile 16 pairs x 4 chroma rows. After the header come one stored
// size per tile and room for every tile at its raw size, so that a tile which does not compress is
// stored as it is and a frame of pure noise fits as well as any other. Tiles go row by row.
#pragma once

#include <cstdint>

namespace kompdma {

constexpr uint32_t kTileWidth = 32;    // Bytes of a tile row, in both planes.
constexpr uint32_t kTileLumaRows = 8;  // Luma rows a tile covers, in both planes.
constexpr uint32_t kLumaRowsPerChromaRow = 2;
constexpr uint32_t kPlaneHeaderBytes = 64;
constexpr uint32_t kTileSizeBytes = 4;  // The stored size of one tile, a 32-bit word.

// Frames whose width and height are multiples of these fill whole tiles.
constexpr uint16_t kWidthAlignment = kTileWidth;
constexpr uint16_t kHeightAlignment = kTileLumaRows;

enum class Plane : uint8_t { kLuma, kChroma };

constexpr uint32_t tile_rows(Plane plane) {
  return plane == Plane::kLuma ? kTileLumaRows : kTileLumaRows / kLumaRowsPerChromaRow;
}

constexpr uint32_t tile_bytes(Plane plane) { return kTileWidth * tile_rows(plane); }

struct TileGrid {
  uint32_t tiles_x;
  uint32_t tiles_y;
};

// The tiles of a frame of `width` pixels and `height` luma rows; the same for both planes.
constexpr TileGrid tile_grid(uint32_t width, uint32_t height) {
  return {(width + kTileWidth - 1) / kTileWidth, (height + kTileLumaRows - 1) / kTileLumaRows};
}

// The bytes of a plane whose tiles hold at most `tile_bytes` each. Counted in 64 bits: a frame at
// the largest 16-bit sizes takes more than 32 bits hold.
constexpr uint64_t plane_bytes(TileGrid grid, uint32_t tile_bytes) {
  return kPlaneHeaderBytes + uint64_t{grid.tiles_x} * grid.tiles_y * (kTileSizeBytes + tile_bytes);
}

constexpr uint64_t plane_bytes(TileGrid grid, Plane plane) {
  return plane_bytes(grid, tile_bytes(plane));
}

}  // namespace kompdma
