// The walk along one strip: the blocks from left to right, the candidates' weights as the blocks
// near the field's edges need them, and the border class of each.

#include "filter/vector/block.h"
#include "filter/vector/mcnr_algo_cand_spatial_weight_lut.h"

namespace mcnr::ZSU_BACKEND {
namespace {

// Which of the field's columns and rows around a block lie outside the field: the column before
// the block's (which shares the own part), the block's own, the one after (which shares the next
// part), and the rows of the upper and the central candidate.
struct FieldEdges {
  bool top;
  bool bottom;
  bool left;
  bool own;
  bool right;
};

// A pixel takes the bilinear weights when all four of its candidates exist, 32 for each of two,
// and 64 for one. A candidate outside the field weighs nothing, and its scores stay out of the
// frame SAD.
void set_cand_wts_luts(process_blk_ctx_t& ctx, const FieldEdges& edges) {
  const int rows = 2 - edges.top - edges.bottom;
  const int cols_curr = 2 - edges.left - edges.own;
  const int cols_next = 2 - edges.own - edges.right;
  constexpr int kCorner[kNumCandidates][2] = {{kTopRight, kTopLeft}, {kBottomRight, kBottomLeft}};
  for (int cand = 0; cand < kNumCandidates; ++cand) {
    const bool in_field = !edges.own && !(cand == kUpper ? edges.top : edges.bottom);
    const auto pick = [&](int cols, int corner) {
      const int count = rows * cols;
      return !in_field    ? &CAND_WTS_PART_0
             : count == 4 ? &CAND_WTS_PART[corner]
             : count == 2 ? &CAND_WTS_PART_32
                          : &CAND_WTS_PART_64;
    };
    ctx.wts_lut_curr[cand] = pick(cols_curr, kCorner[cand][0]);
    ctx.wts_lut_next[cand] = pick(cols_next, kCorner[cand][1]);
    ctx.cand_in_field[cand] = in_field;
  }
}

// Column 0, whose own part has no column before it; `field_width` matters to frames so narrow
// that this is also the last column or the one before.
void set_cand_wts_luts_left(process_blk_ctx_t& ctx, bool top, bool bottom, uint32_t field_width) {
  set_cand_wts_luts(ctx, {top, bottom, true, field_width < 1, field_width < 2});
}

// The columns in between.
void set_cand_wts_luts_steady(process_blk_ctx_t& ctx, bool top, bool bottom) {
  set_cand_wts_luts(ctx, {top, bottom, false, false, false});
}

// The column before the last, whose next part is the last one's own.
void set_cand_wts_luts_pre_right(process_blk_ctx_t& ctx, bool top, bool bottom, bool right_edge) {
  set_cand_wts_luts(ctx, {top, bottom, false, false, right_edge});
}

// The last column, which ends the frame and may lie beyond the field.
void set_cand_wts_luts_right(process_blk_ctx_t& ctx, bool top, bool bottom, bool right_edge) {
  set_cand_wts_luts(ctx, {top, bottom, false, right_edge, true});
}

// Whether the cells and pixels of every candidate, displaced by any vector in reach, lie inside the
// frame down the strip, or across a block's span.
bool is_interior_strip(const process_blk_ctx_t& ctx) {
  return stays_inside_y(ctx, {0, -kMaxMvY}, {0, kMaxMvY});
}

bool is_interior_block(const process_blk_ctx_t& ctx, int pos_x) {
  return stays_inside_x(ctx, pos_x, {-kMaxMvX, 0}, {kMaxMvX, 0});
}

// The first block adds its own part onto zeros; every other part is replaced before it is added
// to.
void clear_accum_bufs(Scratch& scratch, int pos_x) {
  const int own = get_ring_column(pos_x);
  constexpr size_t kPartBytes = BLK_SIZE * sizeof(uint16_t);
  for (auto& row : scratch.cand_y_sum) __builtin_memset(row + own, 0, kPartBytes);
  for (auto& row : scratch.cand_uv_sum) __builtin_memset(row + own, 0, kPartBytes);
  for (auto& row : scratch.tbf) __builtin_memset(row + own, 0, kPartBytes);
}

// Block c has its own part from column 32c - 16 on.
int get_blk_pos_x(int c) { return c * BLK_SIZE - HALF_BLK_SIZE; }

// The block whose own part holds column x.
int get_own_blk(int x) { return (x + HALF_BLK_SIZE) / BLK_SIZE; }

// The blocks that finish columns pos_x_start to pos_x_end - 1. A range inside the row starts a
// block early, as each column also sums the next part of the block before its own. The blocks up
// to the one that finishes column pos_x_start - 1 have been walked for the range before this one,
// which counted their SADs.
struct WalkRange {
  int first;
  int last;
  int counted_from_x;  // The first block whose SADs count here, by its pos_x.
};

WalkRange get_walk_range(int pos_x_start, int pos_x_end, int width, int n_blk) {
  if (pos_x_start == 0) {
    return {0, pos_x_end == width ? n_blk : get_own_blk(pos_x_end - 1), get_blk_pos_x(0)};
  }
  return {get_own_blk(pos_x_start) - 1, pos_x_end == width ? n_blk : get_own_blk(pos_x_end - 1),
          get_blk_pos_x(get_own_blk(pos_x_start - 1) + 1)};
}

template <bool EDGE_Y>
void process_blk_strip_x(process_blk_ctx_t& ctx, int pos_y, int pos_x_start, int pos_x_end) {
  const int width = static_cast<int>(ctx.out_frame.y.width_);
  if (width <= 0) return;
  const mv_field_t& field = *ctx.mv_field;
  const uint32_t row = (pos_y + HALF_BLK_SIZE) / BLK_SIZE;
  const bool mv_top_edge = pos_y == 0;
  const bool mv_bot_edge = field.height <= row;
  ctx.upper_row = field.height == 0 ? 0 : std::min(std::max(row, 1u) - 1, field.height - 1);
  ctx.central_row = field.height == 0 ? 0 : std::min(row, field.height - 1);

  // Block c brings in field column c, from the left end at -16 to the last, which ends the frame.
  const int n_blk = (width + HALF_BLK_SIZE - 1) / BLK_SIZE;
  const bool mv_right_edge = field.width <= static_cast<uint32_t>(n_blk);
  const WalkRange range = get_walk_range(pos_x_start, pos_x_end, width, n_blk);
  ctx.finished_x = pos_x_start;
  ctx.counted_from_x = range.counted_from_x;
  clear_accum_bufs(*ctx.static_scratch, get_blk_pos_x(range.first));
  for (int c = range.first; c <= range.last; ++c) {
    if (c == 0) {
      set_cand_wts_luts_left(ctx, mv_top_edge, mv_bot_edge, field.width);
    } else if (c == n_blk) {
      set_cand_wts_luts_right(ctx, mv_top_edge, mv_bot_edge, mv_right_edge);
    } else if (c == n_blk - 1) {
      set_cand_wts_luts_pre_right(ctx, mv_top_edge, mv_bot_edge, mv_right_edge);
    } else if (c == 1 || c == range.first) {
      set_cand_wts_luts_steady(ctx, mv_top_edge, mv_bot_edge);
    }

    const int pos_x = get_blk_pos_x(c);
    const bool edge_x = !is_interior_block(ctx, pos_x);
    if ((c % kBlocksPerWindow == 0 && c > 0) || c == n_blk) {
      process_blk<EDGE_Y, BLK_COMPUTE_WINDOW>(ctx, pos_x, edge_x);
    } else {
      process_blk<EDGE_Y, BLK_COMPUTE_NONE>(ctx, pos_x, edge_x);
    }
  }
}

}  // namespace

void process_blk_strip(const FilterParams* params, int pos_y, int pos_x_start, int pos_x_end,
                       Scratch* static_scratch) {
  process_blk_ctx_t ctx;
  ctx.in_frame_curr = ImagePlaneViewNV12FromImage<const uint8_t>(params->in_curr);
  ctx.in_frame_prev = ImagePlaneViewNV12FromImage<const uint8_t>(params->in_iir);
  ctx.in_frame_curr_ds = ImagePlaneViewNV12YFromImage<const uint8_t>(params->in_curr_ds).y;
  ctx.in_frame_prev_ds = ImagePlaneViewNV12YFromImage<const uint8_t>(params->in_iir_ds).y;
  ctx.mv_field = params->mv_field;
  ctx.out_frame_iir = ImagePlaneViewNV12FromImage<uint8_t>(params->out_iir);
  ctx.out_frame = ImagePlaneViewNV12FromImage<uint8_t>(params->out);
  ctx.static_scratch = static_scratch;
  ctx.luma_blend = static_cast<uint16_t>(params->luma_blend);
  ctx.chroma_blend = static_cast<uint16_t>(params->chroma_blend);
  ctx.sad_thresh = static_cast<uint8_t>(std::min<uint32_t>(params->sad_thresh, UINT8_MAX));
  ctx.kept_x = kNoneKept;
  ctx.pos_y = pos_y;
  ctx.extent_y = std::min<int>(pos_y == 0 ? HALF_BLK_SIZE : pos_y + BLK_SIZE,
                               static_cast<int>(ctx.out_frame.y.height_)) -
                 pos_y;
  // Without streaming stores, the outputs are asked for ahead instead.
  ctx.stream_out = kStreamingStores && get_rows_line_aligned(ctx.out_frame);
  ctx.stream_iir = kStreamingStores && get_rows_line_aligned(ctx.out_frame_iir);

  if (is_interior_strip(ctx)) {
    process_blk_strip_x<false>(ctx, pos_y, pos_x_start, pos_x_end);
  } else {
    process_blk_strip_x<true>(ctx, pos_y, pos_x_start, pos_x_end);
  }
  // The streamed output may pass later stores: it is ordered before them here, so that it is in
  // place for whoever learns that the strip is done.
  store_fence();
}

}  // namespace mcnr::ZSU_BACKEND
