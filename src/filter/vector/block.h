// One step of the walk: a block's two candidates are scored, weighed and accumulated, and every
// second block and the last finish a window of output.
#pragma once

#include "filter/vector/accumulate_uv.h"

namespace mcnr::ZSU_BACKEND {

// The span's columns where both the pixel and its displaced pixel lie in the frame, as masks.
ZSU_INLINE void compute_col_masks(Candidate& cand, int pos_x, int width) {
  const int begin = clamp(std::max(-pos_x, -cand.pos_x), 0, kSpan);
  const int end = clamp(std::min(width - pos_x, width - cand.pos_x), 0, kSpan);
  for (int v = 0; v < kSpanBytes; ++v) {
    const i8v column = iota<i8v>() + static_cast<int8_t>(v * kBytes);
    cand.col_mask[v] = as<u8v>((column >= splat<i8v>(static_cast<int8_t>(begin))) &
                               (column < splat<i8v>(static_cast<int8_t>(end))));
  }
  for (int w = 0; w < kSpanWords; ++w) {
    const i16v column = iota<i16v>() + static_cast<int16_t>(w * kWordLanes);
    cand.col_mask_words[w] = as<u16v>((column >= splat<i16v>(static_cast<int16_t>(begin))) &
                                      (column < splat<i16v>(static_cast<int16_t>(end))));
  }
}

// The vector of a field column in one of the strip's rows. A column beyond the field borrows the
// last one's vector, which then has no weight; an empty field has no vectors at all.
ZSU_INLINE mv_t get_cand(const process_blk_ctx_t& ctx, int pos_x, uint32_t row) {
  const mv_field_t& field = *ctx.mv_field;
  if (field.width == 0 || field.height == 0) return {0, 0};
  const uint32_t column = std::min<uint32_t>((pos_x + HALF_BLK_SIZE) / BLK_SIZE, field.width - 1);
  return *mv_field_const_at(&field, column, row);
}

ZSU_INLINE bool in_reach(mv_t mv) {
  return mv.x >= -kMaxMvX && mv.x <= kMaxMvX && mv.y >= -kMaxMvY && mv.y <= kMaxMvY;
}

// Whether the pixels `first` to `last` of a strip or of a block's span, displaced by anything from
// `lo` to `hi` (0 among them, for the current picture), and the windows of `window_cells` cells
// that start a cell before that of `first` so displaced, lie inside `size` pixels and `cells` cells
// of the current picture in one direction.
ZSU_INLINE bool reaches_inside(int first, int last, int lo, int hi, int size, int cells,
                               int window_cells) {
  return first + lo >= 0 && last + hi < size && get_ds_cell(first + lo) - 1 >= 0 &&
         get_ds_cell(first + hi) - 1 + window_cells <= cells;
}

// Whether a block's own two vectors keep what it reads inside the frame across, and down: a block
// of an edge class whose vectors do gives the same bytes through the kernel that tests nothing.
ZSU_INLINE bool stays_inside_x(const process_blk_ctx_t& ctx, int pos_x, mv_t a, mv_t b) {
  return reaches_inside(pos_x, pos_x + kSpan - 1, std::min({0, int{a.x}, int{b.x}}),
                        std::max({0, int{a.x}, int{b.x}}),
                        static_cast<int>(ctx.in_frame_curr.y.width_),
                        static_cast<int>(ctx.in_frame_curr_ds.width_), kWindowColumns);
}

ZSU_INLINE bool stays_inside_y(const process_blk_ctx_t& ctx, mv_t a, mv_t b) {
  return ctx.extent_y == BLK_SIZE &&
         reaches_inside(ctx.pos_y, ctx.pos_y + BLK_SIZE - 1, std::min({0, int{a.y}, int{b.y}}),
                        std::max({0, int{a.y}, int{b.y}}),
                        static_cast<int>(ctx.in_frame_curr.y.height_),
                        static_cast<int>(ctx.in_frame_curr_ds.height_), kWindowRows);
}

template <bool EDGE_X>
ZSU_INLINE void make_candidate(process_blk_ctx_t& ctx, int index, int pos_x, mv_t mv,
                               Candidate& cand) {
  cand.pos_x = pos_x + mv.x;
  cand.pos_y = ctx.pos_y + mv.y;
  cand.bf = ctx.static_scratch->bf[index];
  cand.gaussian = ctx.static_scratch->gaussian[index];
  // The strip's first row has sub-position 4 in the first strip and 0 in the others.
  const int sub_y = ((ctx.pos_y + HALF_BLK_SIZE) >> 2) & (kSubPositions - 1);
  cand.wts[0] = ctx.wts_lut_curr[index]->w[sub_y];
  cand.wts[1] = ctx.wts_lut_next[index]->w[sub_y];
  cand.prev = ctx.in_frame_prev.y.at(cand.pos_x, cand.pos_y);
  cand.prev_stride = ctx.in_frame_prev.y.stride_;
  cand.in_field = ctx.cand_in_field[index] && pos_x >= ctx.counted_from_x;
  if constexpr (EDGE_X) compute_col_masks(cand, pos_x, static_cast<int>(ctx.out_frame.y.width_));
}

// What the next block will read is asked for ahead: the 64 columns of its span in each of its
// candidates' displaced rows, and of the current frame the cache line that holds the last of the 32
// columns after this block's span (the blocks move right by a line every two, so the rest has been
// asked for before). A window reads and writes 48 rows at once, too many for the cache's own
// prefetcher to follow. The lines are asked for a row at a time as the luma and chroma steps go
// down the block (accumulate_y.h, accumulate_uv.h): spread over the rows, the requests do not queue
// up behind each other at the block's start. The current frame and the outputs are asked for a span
// ahead of the block's own part, so that the last line of a window has been asked for two blocks
// before the window.

// The first of the 32 columns asked for: inside the row, so that no line of another strip's rows,
// which another thread may be writing, is asked for.
ZSU_INLINE int get_prefetch_column(const process_blk_ctx_t& ctx, int pos_x) {
  return clamp(pos_x + kSpan, 0, std::max(static_cast<int>(ctx.out_frame.y.width_) - BLK_SIZE, 0));
}

// Where the next block's candidate of field row `row` displaces the next block's origin to; for a
// vector beyond reach, which the far-reaching kernel serves, where this block's candidate would.
struct Displaced {
  int x;
  int y;
};

ZSU_INLINE Displaced get_next_cand(const process_blk_ctx_t& ctx, int pos_x, uint32_t row,
                                   const Candidate& cand) {
  const mv_t next = get_cand(ctx, pos_x + BLK_SIZE, row);
  if (!in_reach(next)) return {cand.pos_x + BLK_SIZE, cand.pos_y};
  return {pos_x + BLK_SIZE + next.x, ctx.pos_y + next.y};
}

ZSU_INLINE Lookahead get_lookahead(const process_blk_ctx_t& ctx, int pos_x,
                                   const Candidate (&cands)[kNumCandidates]) {
  const auto& prev = ctx.in_frame_prev;
  const auto& curr = ctx.in_frame_curr;
  Lookahead ahead;
  const uint32_t rows[kNumCandidates] = {ctx.upper_row, ctx.central_row};
  for (int c = 0; c < kNumCandidates; ++c) {
    const Displaced next = get_next_cand(ctx, pos_x, rows[c], cands[c]);
    ahead.cand_y[c] = prev.y.at(next.x, next.y);
    ahead.cand_uv[c] = get_displaced_uv(prev.u, next.x, next.y);
  }
  ahead.cands = ahead.cand_y[kUpper] == ahead.cand_y[kCentral] ? 1 : kNumCandidates;
  ahead.cand_y_stride = prev.y.stride_;
  ahead.cand_uv_stride = prev.u.stride_;
  const int x = get_prefetch_column(ctx, pos_x) + BLK_SIZE - 1;
  ahead.curr_y = curr.y.at(x, ctx.pos_y);
  ahead.curr_y_stride = curr.y.stride_;
  ahead.curr_uv = curr.u.row(ctx.pos_y / 2) + x;
  ahead.curr_uv_stride = curr.u.stride_;
  return ahead;
}

ZSU_INLINE void prefetch_out_plane(uint8_t* first, ptrdiff_t stride, int rows) {
  for (int r = 0; r < rows; ++r) prefetch_for_write(first + r * stride + BLK_SIZE - 1);
}

// A streamed output is not asked for: its lines would be read into the cache only for the stores
// to go around it.
ZSU_INLINE void prefetch_out(const process_blk_ctx_t& ctx, int pos_x) {
  const int x = get_prefetch_column(ctx, pos_x);
  for (const OutFrameView* out : {&ctx.out_frame, &ctx.out_frame_iir}) {
    if (out == &ctx.out_frame ? ctx.stream_out : ctx.stream_iir) continue;
    prefetch_out_plane(out->y.at(x, ctx.pos_y), out->y.stride_, ctx.extent_y);
    prefetch_out_plane(out->u.row(ctx.pos_y / 2) + x, out->u.stride_, ctx.extent_y / 2);
  }
}

// A block of one vector in the class that tests nothing keeps the scores of its window's centres
// in the second candidate's planes, which it does not use. Those hold the scores of the next
// block's span too, for the same vector: the next block, if it has that vector and that class,
// spreads its planes from them in place of scoring its own window.
ZSU_INLINE void score_one_vector(process_blk_ctx_t& ctx, const bf_ctx_t& bf_ctx, int pos_x, mv_t mv,
                                 const Candidate& cand) {
  static_assert(sizeof(Scratch::gaussian[kCentral]) >= kKeptCentreBytes);
  uint8_t* kept = ctx.static_scratch->gaussian[kCentral];
  if (ctx.kept_x == pos_x - BLK_SIZE && ctx.kept_vector.x == mv.x && ctx.kept_vector.y == mv.y) {
    spread_kept_bf(bf_ctx, cand.pos_y, cand.pos_x, kept, cand.bf, cand.gaussian);
    ctx.kept_x = kNoneKept;  // They reach no further.
    return;
  }
  compute_bf<false>(bf_ctx, ctx.in_frame_prev_ds, cand.pos_y, cand.pos_x, cand.bf, cand.gaussian,
                    kept);
  ctx.kept_x = pos_x;
  ctx.kept_vector = mv;
}

// EDGE_Y and EDGE_X are the border classes of the strip and of the block: whether a candidate's
// pixels or quarter-size cells may lie outside the frame in that direction for a vector in reach.
// Only then are rows, columns and cells tested. SHARED says that the block's two vectors are the
// same, and so are its candidates' scores: they are scored once and weighed as one.
template <bool EDGE_Y, bool EDGE_X, bool SHARED, blk_compute_out_t COMPUTE_OUT>
[[gnu::noinline]] void process_blk(process_blk_ctx_t& ctx, int pos_x, mv_t mv_u, mv_t mv_c) {
  constexpr bool kEdge = EDGE_Y || EDGE_X;
  Candidate cands[kNumCandidates];
  make_candidate<EDGE_X>(ctx, kUpper, pos_x, mv_u, cands[kUpper]);
  make_candidate<EDGE_X>(ctx, kCentral, pos_x, mv_c, cands[kCentral]);

  const bf_ctx_t bf_ctx = load_curr_ds_wx32(ctx, pos_x, kEdge);
  const Candidate& upper = cands[kUpper];
  if constexpr (SHARED && !kEdge) {
    score_one_vector(ctx, bf_ctx, pos_x, mv_u, upper);
  } else {
    compute_bf<kEdge>(bf_ctx, ctx.in_frame_prev_ds, upper.pos_y, upper.pos_x, upper.bf,
                      upper.gaussian);
  }
  if constexpr (!SHARED) {
    const Candidate& central = cands[kCentral];
    compute_bf<kEdge>(bf_ctx, ctx.in_frame_prev_ds, central.pos_y, central.pos_x, central.bf,
                      central.gaussian);
  }

  prefetch_out(ctx, pos_x);

  // The last window ends the row; the others end on a multiple of kWindowAlignment.
  const int width = static_cast<int>(ctx.out_frame.y.width_);
  const int own_end = std::min(pos_x + BLK_SIZE, width);
  const int out_end = own_end == width ? width : own_end & -kWindowAlignment;
  const int out_begin = ctx.finished_x;
  const Lookahead ahead = get_lookahead(ctx, pos_x, cands);
  update_cand_y_sum_tbf<EDGE_Y, EDGE_X, SHARED, COMPUTE_OUT>(ctx, pos_x, out_begin, out_end, cands,
                                                             ahead);
  update_cand_uv_sum_tbf<EDGE_Y, SHARED, COMPUTE_OUT>(ctx, pos_x, out_begin, out_end, cands, ahead);
  if constexpr (COMPUTE_OUT != BLK_COMPUTE_NONE) ctx.finished_x = out_end;
}

// The kernel of a class, for one vector or two.
template <bool EDGE_Y, bool EDGE_X, blk_compute_out_t COMPUTE_OUT>
ZSU_INLINE void process_blk(process_blk_ctx_t& ctx, int pos_x, mv_t mv_u, mv_t mv_c) {
  if (mv_u.x == mv_c.x && mv_u.y == mv_c.y) {
    return process_blk<EDGE_Y, EDGE_X, true, COMPUTE_OUT>(ctx, pos_x, mv_u, mv_c);
  }
  process_blk<EDGE_Y, EDGE_X, false, COMPUTE_OUT>(ctx, pos_x, mv_u, mv_c);
}

// Picks the kernel: by the block's class, unless a vector reaches further than the classes allow
// for, which only the kernel that tests everything serves. The classes hold for every vector in
// reach; in a direction where the block's own vectors stay inside, it is tested no more.
template <bool EDGE_Y, blk_compute_out_t COMPUTE_OUT>
ZSU_INLINE void process_blk(process_blk_ctx_t& ctx, int pos_x, bool edge_x) {
  const mv_t mv_u = get_cand(ctx, pos_x, ctx.upper_row);
  const mv_t mv_c = get_cand(ctx, pos_x, ctx.central_row);
  if (!in_reach(mv_u) || !in_reach(mv_c)) [[unlikely]] {
    return process_blk<true, true, COMPUTE_OUT>(ctx, pos_x, mv_u, mv_c);
  }
  const bool test_x = edge_x && !stays_inside_x(ctx, pos_x, mv_u, mv_c);
  if (EDGE_Y && !stays_inside_y(ctx, mv_u, mv_c)) {
    if (test_x) return process_blk<true, true, COMPUTE_OUT>(ctx, pos_x, mv_u, mv_c);
    return process_blk<true, false, COMPUTE_OUT>(ctx, pos_x, mv_u, mv_c);
  }
  if (test_x) return process_blk<false, true, COMPUTE_OUT>(ctx, pos_x, mv_u, mv_c);
  process_blk<false, false, COMPUTE_OUT>(ctx, pos_x, mv_u, mv_c);
}

}  // namespace mcnr::ZSU_BACKEND
