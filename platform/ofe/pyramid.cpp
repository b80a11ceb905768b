/*
 * Plans a pyramid's levels in one block of memory and fills their borders. The plan holds byte
 * offsets, so the block's size is known before it exists; pyramid_at then turns them into
 * addresses. Row borders come before the top and bottom ones, which copy whole strides, corners
 * included.
 */
#include "ofe/pyramid.h"

#include <cstring>

#include "ofe/grid.h"

namespace ofe {
namespace {

// Row kernels write whole vectors past a level's right edge, and read two of them past the edge
// of the level above.
constexpr int kVectorOverrun = 128;

Level level_layout(int width, int height, Vec limit, size_t offset) {
  Level level{.width = width, .height = height, .limit = limit};
  // A column more than the limit: the refinement of a coarse vector reads one beside its windows.
  level.border_x = align_up(limit.x + 1, kRowAlignment);
  level.border_y = limit.y;
  level.stride = align_up(level.border_x + width + limit.x + kVectorOverrun, kRowAlignment);
  const size_t origin = offset + level.border_y * level.stride + level.border_x;
  level.origin = reinterpret_cast<uint8_t*>(origin);
  return level;
}

size_t level_bytes(const Level& level) {
  // The added row is the extra one below the picture that fill_bottom_border writes.
  return static_cast<size_t>(level.stride) * (level.height + 2 * level.border_y + 1);
}

}  // namespace

PyramidLayout pyramid_layout(int width, int height, Vec range) {
  PyramidLayout layout{};
  for (int k = 0; k < kLevels; ++k) {
    const int scale = 1 << k;
    // Only level 1 fails this: its zero limit leaves no rows above and one below, yet align_up(1,
    // 64) still gives 64 columns on the left.
    const bool searched = k == 0 || k >= kRefinedLevel;
    const Vec limit = searched ? Vec{range.x >> k, range.y >> k} : Vec{0, 0};
    Level& level = layout.offsets.levels[k];
    // Sizes round up, so a partial last pixel is kept: a height of 1080 gives (1080 + 15) >> 4 =
    // 68 at level 4.
    level = level_layout((width + scale - 1) >> k, (height + scale - 1) >> k, limit, layout.bytes);
    layout.bytes += level_bytes(level);
  }
  return layout;
}

Pyramid pyramid_at(const PyramidLayout& layout, uint8_t* memory) {
  Pyramid pyramid = layout.offsets;
  for (Level& level : pyramid.levels) {
    level.origin = memory + reinterpret_cast<uintptr_t>(level.origin);
  }
  return pyramid;
}

void fill_row_border(const Level& level, int y) {
  uint8_t* row = level.row(y);
  const size_t right = level.stride - level.border_x - level.width;
  std::memset(row - level.border_x, row[0], level.border_x);
  std::memset(row + level.width, row[level.width - 1], right);
}

void fill_top_border(const Level& level) {
  uint8_t* first = level.row(0) - level.border_x;
  for (int y = 1; y <= level.border_y; ++y)
    std::memcpy(first - y * level.stride, first, level.stride);
}

void fill_bottom_border(const Level& level) {
  uint8_t* last = level.row(level.height - 1) - level.border_x;
  for (int y = 1; y <= level.border_y + 1; ++y) {
    std::memcpy(last + y * level.stride, last, level.stride);
  }
}

}  // namespace ofe
