// The motion search, a row of 32x32 blocks at a time.
//
// Each block's vector comes in two steps. The coarse step searches the sixteenth-size level
// exhaustively with a window as wide as two blocks, and refines the result by one pixel on each
// finer level down to the quarter size, ranking on the rows of even index there. The fine step
// compares, at full size, a few predictors: no motion, the block's and its four neighbours' coarse
// vectors and the block's vector of the last pass; it then walks one pixel at a time while that
// lowers the cost, across or down first and diagonally when neither does. The cost of a vector is
// the SAD of the block's window, each of its 8x8 blocks counted up to a limit, so that a thing
// moving across part of the window does not outweigh the rest; a small penalty on the vector's
// length, which keeps noise on flat ground from choosing vectors at random; and one on each pixel
// of the window that lies beyond the picture, where the filter finds nothing to blend. The walk
// ranks vectors by the window's rows of even index alone, and the best two by that are compared
// whole at the end. Every step reads only the coarse results of the same pass and the vectors of
// the last one, so the result does not depend on the order of the rows.
//
// Its windows are 32 pixels wide and less: it is a narrow kernel (zsu/dispatch.h). Built for
// 64-byte vectors, with two rows of a window in each, it took a fifth longer.
#pragma once

#include <cstdint>

#include "ofe/grid.h"
#include "ofe/pyramid.h"
#include "zsu/dispatch.h"

namespace ofe {

struct BlockResult {
  Vec vector;
  uint32_t cost;
  uint16_t sad[kSubs];  // Of the block's 8x8 blocks at its vector, row after row.
  uint16_t zero_sad[kSubs];
};

struct SearchInput {
  const Pyramid* first;   // Searched for matches.
  const Pyramid* second;  // Whose blocks are matched.
  Grid grid;
  Vec range;
  const Vec* coarse;    // Per block, from the coarse step.
  const Vec* previous;  // Per block, the last pass's vectors, or null.
};

// The fine step of a block row is split into this many jobs of whole blocks: a row is a large
// job, and eight threads would otherwise wait at the end of the step on the last few rows.
constexpr int kFineJobsPerRow = 2;

// Coarse vectors, in full-size pixels, of block row `by`.
ZSU_DECLARE_NARROW(void search_coarse_row(const SearchInput& input, int by, Vec* coarse_row))

// Results of blocks bx0 to bx1 - 1 of block row `by`, in the row's results. Reads the coarse
// vectors of the rows above and below too. Returns the number of vectors compared at full size.
ZSU_DECLARE_NARROW(int search_fine_row(const SearchInput& input, int by, int bx0, int bx1,
                                       BlockResult* result_row))

}  // namespace ofe
