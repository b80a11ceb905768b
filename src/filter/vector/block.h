// One step of the walk: a block's two candidates are scored, weighed and accumulated.
#pragma once

#include "filter/vector/accumulate.h"

namespace mcnr::ZSU_BACKEND {

// Where the vector in a row of the field moves the block at `pos_x`. A candidate outside the field
// has no weight, and borrows the nearest vector.
ZSU_INLINE Position get_displaced(const process_blk_ctx_t& ctx, int pos_x, int field_row) {
  const mv_field_t& field = ctx.mv_field;
  if (field.width == 0 || field.height == 0) return {pos_x, ctx.pos_y};
  const mv_t mv =
      *mv_field_const_at(&field, min<uint32_t>((pos_x + HALF_BLK_SIZE) / BLK_SIZE, field.width - 1),
                         min<uint32_t>(max(field_row, 0), field.height - 1));
  return {pos_x + mv.x, ctx.pos_y + mv.y};
}

// As with the windows: a span that misses the frame has no weight, and is read right beside it.
ZSU_INLINE Position keep_in_padding(Position pos, const ImagePlaneView& frame) {
  return {clamp(pos.x, -kSpan, frame.width_), clamp(pos.y, -BLK_SIZE, frame.height_)};
}

// EDGE_Y and EDGE_X are the border class: whether any of the block's three windows leaves the
// picture at the top or bottom, and at the left or right. Only then are cells and pixels tested.
template <bool EDGE_Y, bool EDGE_X>
void process_blk(const process_blk_ctx_t& ctx, int pos_x, Position upper, Position central) {
  constexpr bool kEdge = EDGE_Y || EDGE_X;
  Scratch& scratch = *ctx.static_scratch;

  bf_ctx_t bf_ctx;
  bf_ctx.pos = {pos_x, ctx.pos_y};
  load_ds_wx32_from_addr<false>(ctx.in_frame_curr_ds, bf_ctx.pos, bf_ctx.curr_ds);

  // Neighbouring vectors are often the same, and then so are their scores.
  const bool same = upper.x == central.x && upper.y == central.y;
  GaussianWeights gaussian[kNumCandidates];
  compute_bf<kEdge>(bf_ctx, ctx.in_frame_prev_ds, upper, scratch.bf[kUpper]);
  if (!same) compute_bf<kEdge>(bf_ctx, ctx.in_frame_prev_ds, central, scratch.bf[kCentral]);

  const u32v sad_u = weigh_candidate<EDGE_Y, EDGE_X>(ctx, pos_x, upper, scratch.bf[kUpper], gaussian[kUpper]);
  const u32v sad_c = same ? sad_u : weigh_candidate<EDGE_Y, EDGE_X>(ctx, pos_x, central, scratch.bf[kCentral], gaussian[kCentral]);
  u32v frame_sad = load<u32v>(scratch.curr_frame_sad);
  if (ctx.roles[kUpper].exists) frame_sad += sad_u;
  if (ctx.roles[kCentral].exists) frame_sad += sad_c;
  store(scratch.curr_frame_sad, frame_sad);

  if constexpr (kEdge) {
    upper = keep_in_padding(upper, ctx.in_frame_prev.y);
    central = keep_in_padding(central, ctx.in_frame_prev.y);
  }
  update_cand_y_sum_tbf(ctx, pos_x, {upper, &gaussian[kUpper]},
                        {central, &gaussian[same ? kUpper : kCentral]});
  update_cand_uv_sum_tbf(ctx, pos_x, upper, central);
}

// Picks the border class from the vectors themselves, so any vector is safe and only the blocks
// that do reach an edge pay for the tests.
inline void process_blk(const process_blk_ctx_t& ctx, int pos_x, int field_row) {
  const Position upper = get_displaced(ctx, pos_x, field_row - 1);
  const Position central = get_displaced(ctx, pos_x, field_row);

  const auto leaves = [](int a, int b, int c, int cells, int size) {
    return get_window_start(min(a, min(b, c))) < 0 || get_window_start(max(a, max(b, c))) + cells > size;
  };
  const ImagePlaneView& ds = ctx.in_frame_curr_ds;
  const bool edge_y = leaves(ctx.pos_y, upper.y, central.y, kWindowRows, ds.height_);
  const bool edge_x = leaves(pos_x, upper.x, central.x, kPitch, ds.width_);

  constexpr void (*kByClass[2][2])(const process_blk_ctx_t&, int, Position, Position) = {
      {process_blk<false, false>, process_blk<false, true>},
      {process_blk<true, false>, process_blk<true, true>}};
  kByClass[edge_y][edge_x](ctx, pos_x, upper, central);
}

}  // namespace mcnr::ZSU_BACKEND
