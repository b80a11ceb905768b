// The luma step of a block: its two candidates' scores become blend factors, frame-SAD terms and
// weighted displaced luma, added into the strip's accumulators.
#pragma once

#include "filter/vector/compute_bf.h"
#include "filter/vector/mcnr_algo_cand_spatial_weight_lut.h"
#include "filter/vector/output.h"

namespace mcnr::ZSU_BACKEND {

constexpr int kWordLanes = kLanes<u16v>;
constexpr int kSpanWords = kSpan / kWordLanes;  // Vectors of words across a span,
constexpr int kPartWords = kSpanWords / 2;      // and across a part.
constexpr int kSpanBytes = kSpan / kBytes;      // Vectors of bytes across a span.

// One of the block's candidates.
struct Candidate {
  int pos_x;  // Where the block's origin is displaced to.
  int pos_y;
  uint8_t* bf;             // Its plane of frame-SAD terms, then of blend factors (compute_bf.h).
  uint8_t* gaussian;       // Its plane of Gaussian weights.
  const uint16_t* wts[2];  // Its spatial weights in the own and next part, from the strip's row 0.
  const uint8_t* prev;     // Its displaced luma, from row 0.
  ptrdiff_t prev_stride;
  bool in_field;                                // Whether its scores count in the frame SAD.
  alignas(64) u8v col_mask[kSpanBytes];         // With EDGE_X: the span's columns where both the
  alignas(64) u16v col_mask_words[kSpanWords];  // pixel and its displaced pixel lie in the frame.
};

// What the next block reads (block.h), from row 0 of the strip: the first byte of its span in its
// candidates' displaced planes, and the byte of the current frame's planes whose line is asked for.
struct Lookahead {
  const uint8_t* cand_y[kNumCandidates];
  const uint8_t* cand_uv[kNumCandidates];
  int cands;  // Those of different places: 1 when both candidates displace the span alike.
  ptrdiff_t cand_y_stride;
  ptrdiff_t cand_uv_stride;
  const uint8_t* curr_y;
  ptrdiff_t curr_y_stride;
  const uint8_t* curr_uv;  // Its chroma rows, one every second luma row.
  ptrdiff_t curr_uv_stride;
};

// The lines of a span from `first` on.
ZSU_INLINE void prefetch_span(const uint8_t* first) {
  prefetch(first);
  prefetch(first + kSpan - 1);
}

// Luma row t's share.
ZSU_INLINE void prefetch_row(const Lookahead& ahead, int t) {
  for (int c = 0; c < ahead.cands; ++c) prefetch_span(ahead.cand_y[c] + t * ahead.cand_y_stride);
  prefetch(ahead.curr_y + t * ahead.curr_y_stride);
  if (t % 2 == 0) prefetch(ahead.curr_uv + t / 2 * ahead.curr_uv_stride);
}

// The blend factors of row t, a word per pixel, where the luma step leaves them.
ZSU_INLINE uint16_t* get_bf_words(uint8_t* bf, int t) {
  return reinterpret_cast<uint16_t*>(bf + t * kBfRowBytes);
}
static_assert(kSpan * sizeof(uint16_t) == kBfRowBytes);

// Whether the candidate's row t lies inside the frame.
ZSU_INLINE bool get_row_inside(const Candidate& cand, int t, int height) {
  return static_cast<unsigned>(cand.pos_y + t) < static_cast<unsigned>(height);
}

// Row t of the candidates of `group`, which share one vector and so their displaced luma, scores
// and Gaussian weights: only their spatial weights differ. Adds their weighted displaced luma and
// blend factors to `sum` and `total`, and each one's frame-SAD terms to `frame_sad`; leaves the
// blend factors, summed over the group, in the first one's plane if `keep`. Summed before they
// weigh the luma, the factors give the same words as each weighing it in turn, as products and
// sums of 16-bit lanes wrap alike.
template <bool EDGE_X, int N>
ZSU_INLINE void update_cand_row(const Candidate* const (&group)[N], int t, bool keep, u16v* sum,
                                u16v* total, u64v& frame_sad) {
  const Candidate& cand = *group[0];
  const uint8_t* term_row = cand.bf + t * kBfRowBytes;
  const uint8_t* gaussian_row = cand.gaussian + t * kGaussianRowBytes;
  u8v terms[kSpanBytes];
  for (int v = 0; v < kSpanBytes; ++v) terms[v] = load<u8v>(term_row + v * kBytes);

  // The strip's rows start at a multiple of 4 sub-positions, which then grow by one every 4 rows.
  const int sub_row = (t / kCellSize) * BLK_SIZE;
  const uint16_t* wts[N][2];
  for (int k = 0; k < N; ++k) {
    wts[k][0] = group[k]->wts[0] + sub_row;
    wts[k][1] = group[k]->wts[1] + sub_row;
  }
  const uint8_t* prev = cand.prev + t * cand.prev_stride;
  uint16_t* factors = get_bf_words(cand.bf, t);

  for (int v = 0; v < kSpanBytes; ++v) {
    u8v counted = terms[v];
    if constexpr (EDGE_X) counted &= cand.col_mask[v];
    const u64v counted_sum = sad(counted, u8v{});
    for (const Candidate* member : group) {
      if (member->in_field) frame_sad += counted_sum;
    }

    // Twice the Gaussian weight times the spatial weight shifted by 9, in the upper half. The
    // weights are widened as they are loaded, which needs no shuffle across the vector.
    for (int half = 0; half < 2; ++half) {
      const int w = v * 2 + half;
      const int part = w / kPartWords;
      const u16v gaussian = load_widened(gaussian_row + w * kWordLanes);
      u16v factor{};
      for (int k = 0; k < N; ++k) {
        factor +=
            mul_high(gaussian, load<u16v>(wts[k][part] + (w - part * kPartWords) * kWordLanes));
      }
      if constexpr (EDGE_X) factor &= cand.col_mask_words[w];
      if (keep) store(factors + w * kWordLanes, factor);
      sum[w] += factor * load_widened(prev + w * kWordLanes);
      total[w] += factor;
    }
  }
}

// Adds the block's contributions to the own part of an accumulator row, which they complete.
ZSU_INLINE void update_generic_acc_curr_cand(uint16_t* acc, const u16v* contribution, int own) {
  for (int w = 0; w < kPartWords; ++w) {
    uint16_t* words = acc + own + w * kWordLanes;
    store(words, load<u16v>(words) + contribution[w]);
  }
}

// Starts the next part of an accumulator row with the block's contributions, over the sums of the
// columns 128 to the left, which a window has finished.
ZSU_INLINE void update_generic_acc_next_cand(uint16_t* acc, const u16v* contribution, int next) {
  for (int w = 0; w < kPartWords; ++w) {
    store(acc + next + w * kWordLanes, contribution[kPartWords + w]);
  }
}

// With SHARED, both candidates have one vector: they are weighed as one, with the scores and
// planes of the upper one, which also takes the summed blend factors for the chroma step.
template <bool EDGE_Y, bool EDGE_X, bool SHARED, blk_compute_out_t COMPUTE_OUT>
ZSU_INLINE void update_cand_y_sum_tbf(process_blk_ctx_t& ctx, int pos_x, int out_begin, int out_end,
                                      const Candidate (&cands)[kNumCandidates],
                                      const Lookahead& ahead) {
  // Locals, which the stores into the scratch cannot change.
  Scratch& scratch = *ctx.static_scratch;
  const int height = static_cast<int>(ctx.in_frame_curr.y.height_);
  const int extent_y = ctx.extent_y;
  const int own = get_ring_column(pos_x);
  const int next = get_ring_column(pos_x + BLK_SIZE);

  const out_plane_t plane = get_out_plane_y(ctx);
  u64v frame_sad{};
  for (int t = 0; t < extent_y; ++t) {
    prefetch_row(ahead, t);
    // Blend factors are kept for the chroma step, which reads those of even rows.
    const bool keep = t % 2 == 0;
    u16v sum[kSpanWords] = {};
    u16v total[kSpanWords] = {};
    for (int c = 0; c < (SHARED ? 1 : kNumCandidates); ++c) {
      const Candidate& cand = cands[c];
      if (EDGE_Y && !get_row_inside(cand, t, height)) {
        if (keep) __builtin_memset(get_bf_words(cand.bf, t), 0, kBfRowBytes);
        continue;
      }
      if constexpr (SHARED) {
        update_cand_row<EDGE_X>({&cands[kUpper], &cands[kCentral]}, t, keep, sum, total, frame_sad);
      } else {
        update_cand_row<EDGE_X>({&cand}, t, keep, sum, total, frame_sad);
      }
    }

    update_generic_acc_curr_cand(scratch.cand_y_sum[t], sum, own);
    update_generic_acc_curr_cand(scratch.tbf[t], total, own);
    if constexpr (COMPUTE_OUT != BLK_COMPUTE_NONE) {
      compute_out_generic<false>(plane, scratch.cand_y_sum[t], scratch.tbf[t], t, out_begin,
                                 out_end);
    }
    update_generic_acc_next_cand(scratch.cand_y_sum[t], sum, next);
    update_generic_acc_next_cand(scratch.tbf[t], total, next);
  }

  // A block adds less than 2^32 to each 64-bit lane, so their upper words stay 0.
  store(scratch.curr_frame_sad, load<u32v>(scratch.curr_frame_sad) + as<u32v>(frame_sad));
}

}  // namespace mcnr::ZSU_BACKEND
