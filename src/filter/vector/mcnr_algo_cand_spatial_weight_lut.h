// The spatial weights of a block's candidates, which change where the motion field ends.
#pragma once

#include "filter/vector/records.h"

namespace mcnr::ZSU_BACKEND {

// A table of weight(sy, sx), where sy and sx are the eighths of the way from one block centre to
// the next.
template <class Weight>
constexpr PartWeights make_weights(Weight weight) {
  PartWeights table{};
  for (int sy = 0; sy < BLK_SIZE / kCellSize; ++sy) {
    for (int x = 0; x < BLK_SIZE; ++x) {
      table.shifted[sy][x] = weight(sy, x / kCellSize) << PartWeights::kShift;
    }
  }
  return table;
}

// Bilinear, by candidate and part: for the pixels that have all four candidates.
constexpr PartWeights CAND_WTS[kNumCandidates][kNumParts] = {
    {make_weights([](int sy, int sx) { return (8 - sy) * sx; }),
     make_weights([](int sy, int sx) { return (8 - sy) * (8 - sx); })},
    {make_weights([](int sy, int sx) { return sy * sx; }),
     make_weights([](int sy, int sx) { return sy * (8 - sx); })},
};

// Flat: for a candidate that is missing, one of two, and the only one.
constexpr PartWeights CAND_WTS_LUT_0 = make_weights([](int, int) { return 0; });
constexpr PartWeights CAND_WTS_LUT_32 = make_weights([](int, int) { return 32; });
constexpr PartWeights CAND_WTS_LUT_64 = make_weights([](int, int) { return 64; });

// Which of the field's rows and columns around a block lie outside it.
struct FieldEdges {
  bool top;     // The upper candidate's row.
  bool bottom;  // The central candidate's row.
  bool left;    // The column before the block's, which shares the own part.
  bool own;     // The block's column.
  bool right;   // The column after the block's, which shares the next part.
};

inline void set_cand_wts_luts(process_blk_ctx_t& ctx, const FieldEdges& edges) {
  const bool one_row = edges.top || edges.bottom;
  for (const int candidate : {kUpper, kCentral}) {
    CandidateRole& role = ctx.roles[candidate];
    role.exists = !edges.own && !(candidate == kUpper ? edges.top : edges.bottom);
    for (const int part : {kOwnPart, kNextPart}) {
      const bool one_column = part == kOwnPart ? edges.left : edges.right;
      role.wts_lut[part] = !role.exists            ? &CAND_WTS_LUT_0
                           : one_row && one_column ? &CAND_WTS_LUT_64
                           : one_row || one_column ? &CAND_WTS_LUT_32
                                                   : &CAND_WTS[candidate][part];
    }
  }
}

}  // namespace mcnr::ZSU_BACKEND
