// Which blocks a move walks, and the limits a request keeps to so that all of them lie in the
// frame.
#include <algorithm>
#include <cstdint>

#include "foundation/dma/dma_transfer_walk.h"
#include "foundation/os/align.h"

namespace mcnr::dma {
namespace {

// Where a block starts and how far it reaches along one axis.
struct Span {
  int64_t start;
  int64_t length;
};

// Along one axis: block `index` of `size`-long blocks, `extra` longer unless it is the last one,
// which reaches the end of the frame (`shorten_last`) or keeps the common length.
Span span(int64_t index, int64_t last, int64_t size, int64_t extra, int64_t frame,
          bool shorten_last) {
  const int64_t start = index * size;
  if (index == last && shorten_last) return {start, frame - start};
  return {start, size + extra};
}

t_StDmaWrapper_Roi roi(Span x, Span y) {
  return {.u16X = static_cast<uint16_t>(x.start),
          .u16Y = static_cast<uint16_t>(y.start),
          .u16W = static_cast<uint16_t>(x.length),
          .u16H = static_cast<uint16_t>(y.length)};
}

t_StDmaWrapper_Roi block(const WalkGeometry& walk, int64_t k, Overlaps extra) {
  const int64_t rows = walk.end_row - walk.first_row;
  const int64_t column = k / rows;
  const int64_t row = walk.first_row + k % rows;
  // The first block keeps its full size even when it is also the last of its column or row.
  const bool shorten = k != 0;
  return roi(span(column, walk.columns - 1, walk.block_width, extra.x, walk.frame_width, shorten),
             span(row, walk.end_row - 1, walk.block_height, extra.y, walk.frame_height,
                  shorten && !walk.top_half));
}

bool fits_16_bits(int64_t value) { return value > 0 && value <= UINT16_MAX; }

}  // namespace

WalkGeometry walk_geometry(const t_StDmaTransfer_MoveParm& parm) {
  WalkGeometry walk{.block_width = parm.nRoiWalkWidth,
                    .block_height = parm.nRoiWalkHeight,
                    .frame_width = parm.nFrameWidth,
                    .frame_height = parm.nFrameHeight,
                    .columns = 0,
                    .first_row = 0,
                    .end_row = 0,
                    .top_half = parm.nFramePortion == DMA_FRAME_PORTION_TOP_HALF};
  if (walk.block_width <= 0 || walk.block_height <= 0) return walk;

  const int64_t h = walk.block_height;
  const int64_t half_rows = div_ceil(walk.frame_height / 2, h);
  walk.columns = div_ceil(walk.frame_width, walk.block_width);
  walk.end_row = div_ceil(walk.frame_height, h);
  if (parm.nFramePortion == DMA_FRAME_PORTION_TOP_HALF) walk.end_row = half_rows + 1;
  if (parm.nFramePortion == DMA_FRAME_PORTION_BOTTOM_HALF) walk.first_row = half_rows - 1;
  return walk;
}

t_StDmaWrapper_Roi read_block(const WalkGeometry& walk, int64_t k, Overlaps overlaps) {
  return block(walk, k, overlaps);
}

t_StDmaWrapper_Roi write_block(const WalkGeometry& walk, int64_t k) {
  return block(walk, k, Overlaps{});
}

bool move_within_limits(const t_StDmaTransfer_MoveParm& parm) {
  if (parm.nSrc != 1 || parm.nDst != 1) return false;
  if (!fits_16_bits(parm.nFrameWidth) || !fits_16_bits(parm.nFrameHeight)) return false;
  if (!fits_16_bits(parm.nRoiWalkWidth) || !fits_16_bits(parm.nRoiWalkHeight)) return false;
  if (parm.nStride <= 0 || !fits_16_bits(align_up(int64_t{parm.nStride}, kL2StrideAlignment))) {
    return false;
  }
  const int64_t x_overlap = parm.nRoiWalk_xOverlap;
  const int64_t y_overlap = parm.nRoiWalk_yOverlap;
  if (x_overlap < 0 || y_overlap < 0) return false;

  const WalkGeometry walk = walk_geometry(parm);
  if (walk.first_row < 0 || walk.end_row <= walk.first_row) return false;

  // Every block read ends inside the frame: the first one, which is never shortened, and those
  // before the last column and row, which carry the overlaps. A top-half walk does not shorten its
  // last row either.
  const int64_t w = walk.block_width;
  const int64_t h = walk.block_height;
  const int64_t last_column_width = walk.frame_width - (walk.columns - 1) * w;
  const int64_t walk_end = walk.top_half ? walk.end_row * h + y_overlap : walk.frame_height;
  const int64_t last_row_height =
      std::min(walk.end_row * h, walk.frame_height) - (walk.end_row - 1) * h;
  const bool first_block_inside = w + x_overlap <= walk.frame_width &&
                                  (walk.first_row + 1) * h + y_overlap <= walk.frame_height;
  const bool overlaps_inside = x_overlap <= last_column_width && y_overlap <= last_row_height;
  return first_block_inside && overlaps_inside && walk_end <= walk.frame_height;
}

}  // namespace mcnr::dma
