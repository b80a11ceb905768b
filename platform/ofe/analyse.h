// Building the pyramid of one frame, a band of rows at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ofe/grid.h"
#include "ofe/pyramid.h"
#include "zsu/dispatch.h"

namespace ofe {

// Rows `first_row` to `first_row` + `rows` - 1 of a frame's luma, `stride` apart from `base` on.
// Only the `width` pixels of each row are read: where the smoothing's whole vectors would reach
// past either edge, they read a copy of the row's ends with its edge pixels repeated.
struct LumaRows {
  const uint8_t* base;
  ptrdiff_t stride;
  int first_row;
  int rows;
  int width;
  int height;  // Of the frame.

  [[gnu::always_inline]] const uint8_t* row(int y) const { return base + (y - first_row) * stride; }
};

constexpr int kBandRows = 16;  // Rows of level 0 that one job builds.

// Level 0 reads so many luma rows above and below the rows it makes.
constexpr int kSmoothingReach = 2;

// Per thread: room for the horizontal sums of the luma rows that one row of level 0 reads, for
// one luma row with its edges repeated, and for the luma rows of one band with those around it.
constexpr int kRowSlack = 128;
constexpr int kEdgeBytes =
    64;  // Before and after the row with its edges, so that it stays aligned.
constexpr int kRowBufferAlignment = 128;
constexpr int row_buffer_bytes(int width) {
  return align_up(width + kRowSlack, kRowBufferAlignment);
}
constexpr int smoothing_scratch_bytes(int width) {
  constexpr int kSumRows = 2 * kSmoothingReach + 1;
  return kSumRows * static_cast<int>(sizeof(uint16_t)) * row_buffer_bytes(width) +
         row_buffer_bytes(width) + 2 * kEdgeBytes;
}
constexpr int band_scratch_bytes(int width) {
  return smoothing_scratch_bytes(width) +
         (kBandRows + 2 * kSmoothingReach) * row_buffer_bytes(width);
}

// Rows y0 to y1 - 1 of level 0: the luma under a 1-4-6-4-1 filter in both directions, whose
// edges repeat. `luma` holds the rows from y0 - kSmoothingReach to y1 + kSmoothingReach - 1 that
// lie in the frame. Leaves the borders to fill.
ZSU_DECLARE(void smooth_rows(const LumaRows& luma, const Level& out, int y0, int y1,
                             uint8_t* scratch))

// Rows y0 to y1 - 1 of a level from the one above it: the rounded mean of each 2x2 pixels.
ZSU_DECLARE(void halve_rows(const Level& in, const Level& out, int y0, int y1))

}  // namespace ofe
