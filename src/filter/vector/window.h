// The quarter-size windows that a block's candidates are scored on.
//
// A pixel at a phase of its cell other than 0 is displaced into the next cell sooner than the
// others, so each candidate is scored against the displaced window in up to two pairings across
// and two down: as it lies, and moved on by one cell. Both windows are therefore read from the
// cell row and column before their first centre on: 11 rows and 19 columns for the current frame,
// one more of each for the displaced one.
#pragma once

#include <algorithm>

#include "filter/vector/records.h"
#include "zsu/vector.h"

namespace mcnr::ZSU_BACKEND {

using namespace zsu;

constexpr int kCentreRows = BLK_SIZE / kCellSize + 1;  // Rows of cells that 32 rows touch,
constexpr int kCentres = kSpan / kCellSize + 1;        // and columns that 64 columns touch.
constexpr int kWindowRows = kCentreRows + 3;           // With the neighbours and the pairing.
constexpr int kWindowColumns = kCentres + 3;

// Centre values are computed in whole vectors of 16-bit lanes, this many a row.
constexpr int kCentreLanes = 32;
static_assert(kCentres <= kCentreLanes && kCentreLanes % kLanes<u16v> == 0);

// How far a full-size coordinate lies into its cell (p & 3), and the cell of a multiple of 4.
ZSU_INLINE int get_ds_alignment(int pos) { return pos & (kCellSize - 1); }
ZSU_INLINE int get_ds_cell(int pos) { return pos >> 2; }

// Whether a pixel at `phase` of its cell uses the second pairing of a window displaced by a vector
// of `alignment`: its displaced cell lies one further than the cell of the pixel at phase 0.
constexpr int get_pairing(int phase, int alignment) {
  return (phase + alignment + 2) / kCellSize - (phase + 2) / kCellSize;
}

ZSU_INLINE int clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

// One window: where its rows are, and the cell of its first row and column.
struct ds_window_t {
  const uint8_t* rows[kWindowRows];
  int row0;
  int col0;
};

// Locates the window whose first centre is the cell of (pos_x, pos_y) rounded down to a multiple
// of 4: the vector's phase is left to the pairings. Rows are read from the window's first column
// for kCentreLanes bytes, and a byte more in the previous frame's window, whose second pairing
// starts a cell further on. Without EDGE the window lies inside the plane. With EDGE it may lie
// anywhere: its rows outside the plane are read from the nearest row inside, and a window wholly
// left or right of the plane from just beside it. Those cells never count, and the padding that the
// memory queries ask for (13 rows above and below, 33 columns or more on the right) holds every
// byte read.
template <bool EDGE>
ZSU_INLINE ds_window_t load_ds_wx32_from_addr(const DsView& ds, int pos_y, int pos_x) {
  ds_window_t window;
  window.row0 = get_ds_cell(pos_y) - 1;
  window.col0 = get_ds_cell(pos_x) - 1;
  int col = window.col0;
  if constexpr (EDGE) col = clamp(col, -kWindowColumns, static_cast<int>(ds.width_));
  for (int j = 0; j < kWindowRows; ++j) {
    int row = window.row0 + j;
    if constexpr (EDGE) row = std::min(std::max(row, 0), static_cast<int>(ds.height_) - 1);
    window.rows[j] = ds.at(col, row);
  }
  return window;
}

// The current frame's side of a block, shared by its two candidates, and what turns a score into
// a frame-SAD term and a Gaussian weight.
struct bf_ctx_t {
  ds_window_t curr_ds;
  int pos_x;
  int pos_y;
  int height_ds;
  int width_ds;
  uint8_t sad_thresh;
  const uint8_t* gaussian_lut_s;
};

ZSU_INLINE bf_ctx_t load_curr_ds_wx32(const process_blk_ctx_t& ctx, int pos_x, bool edge) {
  const DsView& curr_ds = ctx.in_frame_curr_ds;
  return {edge ? load_ds_wx32_from_addr<true>(curr_ds, ctx.pos_y, pos_x)
               : load_ds_wx32_from_addr<false>(curr_ds, ctx.pos_y, pos_x),
          pos_x,
          ctx.pos_y,
          static_cast<int>(curr_ds.height_),
          static_cast<int>(curr_ds.width_),
          ctx.sad_thresh,
          ctx.static_scratch->gaussian_lut_s};
}

}  // namespace mcnr::ZSU_BACKEND
