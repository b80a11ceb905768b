// Writing a pass's results as vector and statistics records, in the order of ofe.h.
#pragma once

#include <mcnr/platform/ofe.h>

#include <cstdint>

#include "ofe/grid.h"
#include "ofe/search.h"

namespace ofe {

struct RecordBuffers {
  uint8_t* vectors;
  uint8_t* stats;  // Null without statistics.
};

// The records of blocks bx0 to bx1 - 1 of block row `by` in its line pairs, from that row's
// results.
void write_block_row(const Grid& grid, const BlockResult* row, int by, int bx0, int bx1,
                     const RecordBuffers& out);

// The records after the last line pair, to the end of the buffers' sizes for the grid.
void write_tail(const Grid& grid, const RecordBuffers& out);

}  // namespace ofe
