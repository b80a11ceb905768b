#include "komp_plane.h"

#include <array>

namespace kompdma {
namespace {

constexpr uint8_t kVersion = 1;

// "KOMP", the version, the plane, then the grid as two little-endian 16-bit counts; zeros after.
std::array<uint8_t, kPlaneHeaderBytes> header_of(Plane plane, TileGrid grid) {
  std::array<uint8_t, kPlaneHeaderBytes> header{'K', 'O',      'M',
                                                'P', kVersion, static_cast<uint8_t>(plane)};
  header[8] = grid.tiles_x & 0xff;
  header[9] = grid.tiles_x >> 8 & 0xff;
  header[10] = grid.tiles_y & 0xff;
  header[11] = grid.tiles_y >> 8 & 0xff;
  return header;
}

}  // namespace

bool KompPlane::has_header() const {
  const auto header = header_of(plane_, grid_);
  return std::memcmp(start_, header.data(), header.size()) == 0;
}

void KompPlane::write_header() const {
  const auto header = header_of(plane_, grid_);
  std::memcpy(start_, header.data(), header.size());
}

}  // namespace kompdma

#include "komp_rect.h"

namespace kompdma {
namespace {

constexpr uint32_t kCountUnit = 32;

// By stored size in 32-byte units, the counter that holds it: 64, 128, 192, 256, 32, 96, 160 bytes
// at counters 1 to 7; 224 bytes have no counter of their own and go to 256.
constexpr int kCounterOfUnits[] = {5, 5, 1, 6, 2, 7, 3, 4, 4};

}  // namespace

void TileCounts::add(uint32_t stored) {
  counters_[0] = 1;
  const uint32_t units = (stored + kCountUnit - 1) / kCountUnit;
  ++counters_[kCounterOfUnits[std::min<uint32_t>(units, std::size(kCounterOfUnits) - 1)]];
}

}  // namespace kompdma
