// The walk along one strip.

#include "filter/vector/block.h"
#include "filter/vector/mcnr_algo_cand_spatial_weight_lut.h"
#include "filter/vector/output.h"

namespace mcnr::ZSU_BACKEND {

void process_blk_strip(process_blk_ctx_t& ctx, int pos_y) {
  const int width = ctx.out_frame.y.width_;
  const uint32_t field_row = (pos_y + HALF_BLK_SIZE) / BLK_SIZE;
  ctx.pos_y = pos_y;
  ctx.extent_y = min<int>(field_row * BLK_SIZE + HALF_BLK_SIZE, ctx.out_frame.y.height_) - pos_y;
  clear_accum_bufs(*ctx.static_scratch);

  int finished = 0;
  for (uint32_t column = 0; finished < width; ++column) {
    set_cand_wts_luts(ctx, {.top = field_row == 0,
                            .bottom = field_row >= ctx.mv_field.height,
                            .left = column == 0,
                            .own = column >= ctx.mv_field.width,
                            .right = column + 1 >= ctx.mv_field.width});
    const int pos_x = column * BLK_SIZE - HALF_BLK_SIZE;
    process_blk(ctx, pos_x, field_row);

    const int complete = pos_x + BLK_SIZE;
    for (; finished < width && min(finished + kWindowWidth, width) <= complete; finished += kWindowWidth) {
      compute_out(ctx, finished);
    }
  }
}

}  // namespace mcnr::ZSU_BACKEND
