// The engine's picture of one frame: smoothed luma at full size and at four halvings, each level
// with borders that repeat its edge pixels far enough for every vector that the search tries. The
// search compares windows at full size and from the quarter size down; the half size only makes
// the quarter, and has the borders that its halving reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ofe {

constexpr int kLevels = 5;        // Full size, then a half, a quarter, an eighth and a sixteenth.
constexpr int kRefinedLevel = 2;  // The finest that the coarse step refines on.
// Every row of every level starts on a multiple of this many bytes, a cache line: the levels'
// memory starts on one, and their borders and strides are multiples of it.
constexpr int kRowAlignment = 64;

// A displacement, or the largest one allowed, in the pixels of one level.
struct Vec {
  int x;
  int y;

  friend bool operator==(Vec, Vec) = default;
};

struct Level {
  uint8_t* origin;  // Pixel (0, 0).
  ptrdiff_t stride;
  int width;
  int height;
  Vec limit;     // Searched vectors stay within +-limit, so reads stay within the borders.
  int border_x;  // Columns of border on the left; on the right there are more.
  int border_y;  // Rows above; one more below.

  // Inlined always: kernels of every instruction set call it, and must not share a copy.
  [[gnu::always_inline]] uint8_t* row(int y) const { return origin + y * stride; }
};

struct Pyramid {
  Level levels[kLevels];
};

// Where each level lies in one block of memory, and the block's size.
struct PyramidLayout {
  Pyramid offsets;  // Levels whose `origin` counts bytes from the start of the block.
  size_t bytes;
};

PyramidLayout pyramid_layout(int width, int height, Vec range);
Pyramid pyramid_at(const PyramidLayout& layout, uint8_t* memory);

// Repeat the edge pixels of a level into its borders: those of one row, and those above and below
// the picture, once all its rows are done.
void fill_row_border(const Level& level, int y);
void fill_top_border(const Level& level);
void fill_bottom_border(const Level& level);

}  // namespace ofe
