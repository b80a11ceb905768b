// Adding a block's two candidates into the strip's accumulators.
//
// A pixel's blend factors add up to at most 64, so its sums fit in 16 bits.
#pragma once

#include "filter/vector/weigh.h"

namespace mcnr::ZSU_BACKEND {

// One candidate of the block under way.
struct Candidate {
  Position origin;  // Where its samples are read in the previous frame.
  const GaussianWeights* gaussian;
};

ZSU_INLINE int get_ring_column(int x) { return (x + HALF_BLK_SIZE) & (kRingWidth - 1); }

// The blend factors that the luma step leaves for the chroma step.
ZSU_INLINE uint8_t* get_chroma_bf(Scratch& scratch, int candidate, int chroma_row, int x) {
  return scratch.bf[kNumCandidates + candidate] + (chroma_row * kSpan + x) * sizeof(uint16_t);
}

// Takes in the contribution to column x of the span: it completes the own part, and starts the next.
ZSU_INLINE void update_acc(uint16_t* ring_row, int pos_x, int x, u16v contribution) {
  uint16_t* sums = ring_row + get_ring_column(pos_x + x / BLK_SIZE * BLK_SIZE) + x % BLK_SIZE;
  store(sums, x < BLK_SIZE ? load<u16v>(sums) + contribution : contribution);
}

// The first block's own part has no block before it to start it.
inline void clear_accum_bufs(Scratch& scratch) {
  constexpr size_t kPartSize = BLK_SIZE * sizeof(uint16_t);
  for (uint16_t* row : scratch.cand_y_sum) __builtin_memset(row, 0, kPartSize);
  for (uint16_t* row : scratch.cand_uv_sum) __builtin_memset(row, 0, kPartSize);
  for (uint16_t* row : scratch.tbf) __builtin_memset(row, 0, kPartSize);
}

inline void update_cand_y_sum_tbf(const process_blk_ctx_t& ctx, int pos_x, Candidate upper,
                                  Candidate central) {
  // Copies, which the compiler need not load again after each store.
  Scratch& scratch = *ctx.static_scratch;
  const ImagePlaneView prev = ctx.in_frame_prev.y;
  const CandidateRole role_u = ctx.roles[kUpper];
  const CandidateRole role_c = ctx.roles[kCentral];

  const auto update_row = [&](int row, bool has_chroma) ZSU_INLINE_LAMBDA {
    const uint8_t* prev_u = prev.at(upper.origin.x, upper.origin.y + row);
    const uint8_t* prev_c = prev.at(central.origin.x, central.origin.y + row);
    const uint8_t* gaussian_u = upper.gaussian->row(row);
    const uint8_t* gaussian_c = central.gaussian->row(row);

#pragma GCC unroll 8
    for (int x = 0; x < kSpan; x += kWordLanes) {
      const auto blend_factor = [&](const uint8_t* gaussian, const CandidateRole& role) {
        const uint16_t* spatial = role.wts_lut[x / BLK_SIZE]->shifted[row >> 2];
        return mul_high(load_widened(gaussian + x), load<u16v>(spatial + x % BLK_SIZE));
      };
      const u16v bf_u = blend_factor(gaussian_u, role_u);
      const u16v bf_c = blend_factor(gaussian_c, role_c);
      const u16v sum = bf_u * load_widened(prev_u + x) + bf_c * load_widened(prev_c + x);
      update_acc(scratch.cand_y_sum[row], pos_x, x, sum);
      update_acc(scratch.tbf[row], pos_x, x, bf_u + bf_c);
      if (has_chroma) {
        store(get_chroma_bf(scratch, kUpper, row >> 1, x), bf_u);
        store(get_chroma_bf(scratch, kCentral, row >> 1, x), bf_c);
      }
    }
  };

  for (int row = 0, rows = ctx.extent_y; row < rows; row += 2) {
    update_row(row, true);
    update_row(row + 1, false);
  }
}

// U and V both take the blend factor of the luma pixel at their top-left corner.
inline void update_cand_uv_sum_tbf(const process_blk_ctx_t& ctx, int pos_x, Position upper,
                                   Position central) {
  Scratch& scratch = *ctx.static_scratch;
  const ImagePlaneView prev = ctx.in_frame_prev.uv;

  for (int row = 0, rows = ctx.extent_y / 2; row < rows; ++row) {
#pragma GCC unroll 8
    for (int x = 0; x < kSpan; x += kWordLanes) {
      const auto weighted = [&](int candidate, Position origin) {
        return duplicate_even(load<u16v>(get_chroma_bf(scratch, candidate, row, x))) *
               load_widened(prev.at((origin.x & ~1) + x, (origin.y >> 1) + row));
      };
      update_acc(scratch.cand_uv_sum[row], pos_x, x,
                 weighted(kUpper, upper) + weighted(kCentral, central));
    }
  }
}

}  // namespace mcnr::ZSU_BACKEND
