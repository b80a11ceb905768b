// The blocks of a move: which ones, in which order, and their rectangles on each side.
#pragma once

#include <mcnr/foundation/dma_transfer.h>

#include <cstdint>

#include "foundation/dma/dma_transfer_internal.h"

namespace mcnr::dma {

// The walk of one request: C block columns, and rows [first_row, end_row) in each.
struct WalkGeometry {
  int64_t block_width;   // w
  int64_t block_height;  // h
  int64_t frame_width;   // W
  int64_t frame_height;  // H
  int64_t columns;
  int64_t first_row;
  int64_t end_row;
  bool top_half;  // Its last row is not shortened.

  int64_t blocks() const { return columns * (end_row - first_row); }
};

WalkGeometry walk_geometry(const t_StDmaTransfer_MoveParm& parm);

// Block k of the walk (0 is column 0, row first_row; then down the column, then the next one), as
// the read side and the write side move it.
t_StDmaWrapper_Roi read_block(const WalkGeometry& walk, int64_t k, Overlaps overlaps);
t_StDmaWrapper_Roi write_block(const WalkGeometry& walk, int64_t k);

}  // namespace mcnr::dma
