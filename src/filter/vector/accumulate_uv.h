// The chroma step of a block. Each U and V byte takes the blend factor, validity included, of the
// luma pixel at the top left of its pair, which the luma step left in the candidates' planes.
#pragma once

#include "filter/vector/accumulate_y.h"

namespace mcnr::ZSU_BACKEND {

// The chroma row of a block displaced to (x, y), from its first pair on: the displaced pixel x of
// row 2i has its pair at byte x & ~1 of chroma row (y + 2i) >> 1.
template <class Plane>
ZSU_INLINE const uint8_t* get_displaced_uv(const Plane& plane, int x, int y) {
  return plane.row(y >> 1) + (x & ~1);
}

// Chroma row i of one candidate, weighted, added to `sum`. `prev` is its displaced chroma row.
ZSU_INLINE void update_cand_uv_row(const Candidate& cand, const uint8_t* prev, int i, u16v* sum) {
  const uint16_t* factors = get_bf_words(cand.bf, 2 * i);
  for (int w = 0; w < kSpanWords; ++w) {
    const u16v factor = duplicate_even(load<u16v>(factors + w * kWordLanes));
    sum[w] += factor * load_widened(prev + w * kWordLanes);
  }
}

// With SHARED, the upper candidate's plane holds the blend factors of both (accumulate_y.h).
template <bool EDGE_Y, bool SHARED, blk_compute_out_t COMPUTE_OUT>
ZSU_INLINE void update_cand_uv_sum_tbf(process_blk_ctx_t& ctx, int pos_x, int out_begin,
                                       int out_end, const Candidate (&cands)[kNumCandidates],
                                       const Lookahead& ahead) {
  Scratch& scratch = *ctx.static_scratch;
  const int height = static_cast<int>(ctx.in_frame_curr.y.height_);
  const int rows = ctx.extent_y / 2;
  const int own = get_ring_column(pos_x);
  const int next = get_ring_column(pos_x + BLK_SIZE);
  const auto& prev = ctx.in_frame_prev.u;
  const uint8_t* prev_rows[kNumCandidates];
  for (int c = 0; c < kNumCandidates; ++c) {
    prev_rows[c] = get_displaced_uv(prev, cands[c].pos_x, cands[c].pos_y);
  }

  const out_plane_t plane = get_out_plane_uv(ctx);
  for (int i = 0; i < rows; ++i) {
    for (int c = 0; c < ahead.cands; ++c) {
      prefetch_span(ahead.cand_uv[c] + i * ahead.cand_uv_stride);
    }
    u16v sum[kSpanWords] = {};
    for (int c = 0; c < (SHARED ? 1 : kNumCandidates); ++c) {
      // A row outside the frame has no weight, and may lie outside the padding too.
      if (EDGE_Y && !get_row_inside(cands[c], 2 * i, height)) continue;
      update_cand_uv_row(cands[c], prev_rows[c] + i * ptrdiff_t{prev.stride_}, i, sum);
    }
    update_generic_acc_curr_cand(scratch.cand_uv_sum[i], sum, own);
    if constexpr (COMPUTE_OUT != BLK_COMPUTE_NONE) {
      compute_out_generic<true>(plane, scratch.cand_uv_sum[i], scratch.tbf[2 * i], i, out_begin,
                                out_end);
    }
    update_generic_acc_next_cand(scratch.cand_uv_sum[i], sum, next);
  }
}

}  // namespace mcnr::ZSU_BACKEND
