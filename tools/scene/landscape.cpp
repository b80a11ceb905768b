#include "scene/landscape.h"

#include <array>
#include <cstring>
#include <vector>

#include "scene/paint.h"

namespace mcnr::scene {
namespace {

// The landscape is one square tile, painted once, whose opposite edges meet.
constexpr int kTileSize = 1024;

// A square of values that repeats in all directions. Its size is a power of two.
class Field {
 public:
  explicit Field(int size) : size_{size}, values_(size * size) {}

  int size() const { return size_; }
  int16_t& operator()(int x, int y) { return values_[index(x, y)]; }
  int operator()(int x, int y) const { return values_[index(x, y)]; }

 private:
  int index(int x, int y) const { return (y & (size_ - 1)) * size_ + (x & (size_ - 1)); }

  int size_;
  std::vector<int16_t> values_;
};

// Interpolates `coarse` to twice its size and adds random detail of up to `roughness`.
Field refine(const Field& coarse, int roughness) {
  Field fine{2 * coarse.size()};
  for (int y = 0; y < fine.size(); ++y) {
    const int y0 = y / 2, y1 = y0 + (y % 2 ? 1 : -1);
    for (int x = 0; x < fine.size(); ++x) {
      const int x0 = x / 2, x1 = x0 + (x % 2 ? 1 : -1);
      const int smooth =
          9 * coarse(x0, y0) + 3 * (coarse(x1, y0) + coarse(x0, y1)) + coarse(x1, y1);
      const auto detail = static_cast<int8_t>(hash(fine.size() + y, x));
      fine(x, y) = smooth / 16 + detail * roughness / 128;
    }
  }
  return fine;
}

Field make_heights() {
  constexpr int kRoughness[] = {0, 5000, 6500, 4200, 2300, 1200, 640, 340, 150, 36};
  static_assert(1 << std::size(kRoughness) == kTileSize);
  Field heights{1};
  for (const int roughness : kRoughness) heights = refine(heights, roughness);
  return heights;
}

constexpr int kWaterLevel = 300;

Rgb colour_at_height(int height) {
  struct Band {
    int height;
    Rgb colour;
  };
  static constexpr Band kBands[] = {
      {INT16_MIN, {14, 48, 104}},             // Deep water
      {kWaterLevel - 3500, {20, 72, 132}},    //
      {kWaterLevel - 900, {36, 128, 168}},    // Shallows
      {kWaterLevel - 60, {112, 200, 200}},    //
      {kWaterLevel, {232, 218, 168}},         // Beach
      {kWaterLevel + 250, {214, 198, 142}},   //
      {kWaterLevel + 600, {134, 168, 82}},    // Meadow
      {kWaterLevel + 3000, {62, 118, 62}},    // Forest
      {kWaterLevel + 4800, {112, 118, 78}},   //
      {kWaterLevel + 6800, {146, 132, 116}},  // Rock
      {kWaterLevel + 7800, {226, 228, 234}},  // Snow
      {INT16_MAX, {226, 228, 234}},
  };
  const Band* below = kBands;
  while (below[1].height < height) ++below;
  const Band* above = below + 1;
  return mix(below->colour, above->colour,
             (height - below->height) * kOne / (above->height - below->height));
}

// The sun is to the upper left. The relief shows faintly through water, so no part is flat.
Rgb colour_at(const Field& heights, int x, int y) {
  const int height = heights(x, y);
  const int slope = heights(x + 1, y + 1) - heights(x - 1, y - 1);
  const int light = height < kWaterLevel ? slope / 14 : slope / 6;
  return lit(colour_at_height(height), kOne + std::max(light, -kOne * 2 / 3));
}

// Rows of NV12. A frame may start at an odd position, so there is chroma for each of the four
// places in a 2x2 block: chroma[x % 2] has the pair for the block at (x, y) in row y.
struct Tile {
  using Plane = std::array<std::array<uint8_t, kTileSize>, kTileSize>;

  Tile() {
    const Field heights = make_heights();
    for (int y = 0; y < kTileSize; ++y) {
      for (int x = 0; x < kTileSize; ++x) {
        const Rgb colour = colour_at(heights, x, y);
        luma[y][x] = colour.luma();
        chroma[x % 2][y][x & ~1] = colour.cb();
        chroma[x % 2][y][x | 1] = colour.cr();
      }
    }
  }

  Plane luma;
  Plane chroma[2];
};

void copy_repeating(uint8_t* row, int width, const uint8_t* tile_row, int start) {
  for (int done = 0; done < width; start = 0) {
    const int count = std::min(width - done, kTileSize - start);
    std::memcpy(row + done, tile_row + start, count);
    done += count;
  }
}

}  // namespace

void draw_landscape(const Frame& frame, int64_t left, int64_t top) {
  static const Tile tile;
  const int x = left & (kTileSize - 1);
  for (int row = 0; row < frame.height; ++row) {
    const int y = (top + row) & (kTileSize - 1);
    copy_repeating(frame.luma + row * frame.stride, frame.width, tile.luma[y].data(), x);
    if (row % 2 != 0) continue;
    copy_repeating(frame.chroma + row / 2 * frame.stride, frame.width, tile.chroma[x % 2][y].data(),
                   x & ~1);
  }
}

}  // namespace mcnr::scene
