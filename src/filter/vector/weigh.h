// From a candidate's SADs to its Gaussian weights and its share of the frame SAD.
#pragma once

#include "filter/vector/score.h"

namespace mcnr::ZSU_BACKEND {

constexpr int kSadRows = 2 * kCellRows;

// Which row of SADs each row of the strip has.
struct RowMap {
  static constexpr int kNoRow = kSadRows;  // For a row that is displaced out of the frame.

  uint8_t sad_row[BLK_SIZE];
  uint8_t uses[kSadRows + 1];  // The rows of the strip that have each.
};

ZSU_INLINE constexpr RowMap make_row_map(int alignment_y, Range valid_rows) {
  RowMap map{};
  for (int row = 0; row < BLK_SIZE; ++row) {
    const int pixel = row + kCellSize / 2;
    const int pairing = get_pairing(pixel % kCellSize, alignment_y);
    map.sad_row[row] =
        valid_rows.contains(row) ? pairing * kCellRows + pixel / kCellSize : RowMap::kNoRow;
    ++map.uses[map.sad_row[row]];
  }
  return map;
}

constexpr RowMap kInteriorRowMaps[kCellSize] = {
    make_row_map(0, {0, BLK_SIZE}), make_row_map(1, {0, BLK_SIZE}),
    make_row_map(2, {0, BLK_SIZE}), make_row_map(3, {0, BLK_SIZE})};

// A candidate's doubled Gaussian weights over the span: 0 where it is displaced out of the frame.
struct GaussianWeights {
  alignas(64) uint8_t rows[kSadRows + 1][kSpan];
  RowMap map;

  ZSU_INLINE const uint8_t* row(int strip_row) const { return rows[map.sad_row[strip_row]]; }
};

// Returns lanes that add up to the candidate's share of the frame SAD.
template <bool EDGE_Y, bool EDGE_X>
ZSU_INLINE u32v weigh_candidate(const process_blk_ctx_t& ctx, int pos_x, Position displaced,
                                const uint8_t* bf, GaussianWeights& weights) {
  const ImagePlaneView& frame = ctx.in_frame_curr.y;
  const int alignment_y = get_ds_alignment(displaced.y);
  const Range valid_rows = Range::inside(ctx.pos_y, displaced.y, frame.height_, ctx.extent_y);
  const Range valid_columns = Range::inside(pos_x, displaced.x, frame.width_, kSpan);
  weights.map = EDGE_Y ? make_row_map(alignment_y, valid_rows) : kInteriorRowMaps[alignment_y];
  if constexpr (EDGE_Y) __builtin_memset(weights.rows[RowMap::kNoRow], 0, kSpan);

  const ByteTable gaussian{ctx.static_scratch->gaussian_lut_s};
  const u8v sad_thresh = splat<u8v>(ctx.sad_thresh);
  u32v frame_sad{};
  for (int x = 0; x < kSpan; x += kBytes) {
    const u8v valid = EDGE_X ? valid_columns.mask(iota<i8v>() + static_cast<int8_t>(x)) : ~u8v{};
    for (int pairing = 0; pairing <= (alignment_y != 0); ++pairing) {
      for (int cell_row = 0; cell_row < kCellRows; ++cell_row) {
        const int row = pairing * kCellRows + cell_row;
        const u8v sads = load<u8v>(bf + get_sad_row_offset(pairing, cell_row) + x);
        store(&weights.rows[row][x], gaussian[sads] & valid);

        const u8v noise = sads <= sad_thresh ? sads & valid : u8v{};
        frame_sad += as<u32v>(as<u16v>(sad(noise, u8v{})) * weights.map.uses[row]);
      }
    }
  }
  return frame_sad;
}

}  // namespace mcnr::ZSU_BACKEND
