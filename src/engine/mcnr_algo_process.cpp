// One frame through the driver: the motion info to one vector per 32x32 block, the two quarter-size
// lumas, the filter, and the control manager's new strength. The first frame of a sequence is only
// copied.
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/mv_ds_4x_median.h>
#include <mcnr/foundation/zr_os.h>

#include "engine/mbi_parser.h"
#include "engine/mcnr_algo_ds_4x_two.h"
#include "engine/mcnr_algo_process.h"
#include "foundation/image/plane_size.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"

namespace {

constexpr uint32_t kAlignment = MCNR_ALGO_ALIGNMENT;
constexpr uint32_t kResAlignment = MCNR_ALGO_RES_ALIGNMENT;
constexpr uint32_t kMvScale = 4;             // 8x8 vectors per 32x32 vector, across and down.
constexpr uint32_t kMvStrideMultiple = 128;  // Keeps every row of both fields aligned.
constexpr uint32_t kCurrDsIndex = 0;
constexpr uint32_t kIirDsIndex = 1;

uint64_t cycles_since(uint64_t start) { return zr_clock_get_val() - start; }

void log_cycles(const char* step, uint64_t start) {
  ZR_LOG_LOW("%s cycles: %llu\n", step, mcnr::llu(cycles_since(start)));
}

// What the vector code needs to use a frame in place: aligned rows of whole 8x8 blocks, and both
// planes, which hold the picture.
bool image_valid(const image_t& image, uint32_t exp_width, uint32_t exp_height) {
  const image_fmt_desc_t& desc = image.base.fmt_desc;
  return mcnr::has_algo_layout(image) && image_get_plane_ptr(&image, IMAGE_FMT_NV12_PLANE_Y) &&
         desc.height == exp_height && desc.width == exp_width &&
         (desc.fmt == IMAGE_FMT_NV12 || desc.fmt == IMAGE_FMT_NV21) &&
         mcnr::holds_420_picture(desc, IMAGE_FMT_NV12_PLANE_MAX);
}

// Whether the fields that open carved hold the grid, and the parser can read it. Whether the grid
// covers the frame and fits its buffer is the parser's to check.
bool mbi_valid(const mbi_t& mbi) {
  const mbi_fmt_desc_t& desc = mbi.base.fmt_desc;
  const void* records = mbi_get_ptr(&mbi);
  return desc.mv_width <= MCNR_ALGO_MAX_MV_DIM && desc.mv_height <= MCNR_ALGO_MAX_MV_DIM &&
         records && mcnr::is_aligned(records, kAlignment) &&
         desc.mv_width % MCNR_ALGO_MV_DIM_MULTIPLE == 0 &&
         desc.mv_height % MCNR_ALGO_MV_DIM_MULTIPLE == 0 &&
         (desc.fmt == MBI_FMT_OFE_DUNE_8x8 || desc.fmt == MBI_FMT_OFE_DUNE_8x8_MV);
}

int check_args(const mcnr_algo_ctx_t& ctx, int32_t cnt, const image_t& in, const image_t& out) {
  if (cnt < 0) return ZR_FAIL(MCNR_ERR, "Invalid count: %d\n", cnt);
  if (!image_valid(in, ctx.width, ctx.height)) {
    return ZR_FAIL(MCNR_ERR_INVALID_INPUT, "Invalid input image\n");
  }
  if (!image_valid(out, ctx.width, ctx.height)) {
    return ZR_FAIL(MCNR_ERR_INVALID_OUTPUT, "Invalid output image\n");
  }
  return MCNR_OK;
}

// The frame becomes the output and the recursive frame that the next one reads.
int process_first_frame(mcnr_algo_ctx_t* ctx, const mcnr_algo_ctrls_t* ctrls, const image_t* in,
                        image_t* out) {
  if (int ret = image_copy_to(in, &ctx->iir_frame[0])) {
    return ZR_FAIL(MCNR_ERR, "Failed to copy input to iir frame, ret: %d\n", ret);
  }
  if (int ret = image_copy_to(in, out)) {
    return ZR_FAIL(MCNR_ERR, "Failed to copy input to output, ret: %d\n", ret);
  }
  if (int ret = mcnr_algo_main_ctrl_mgr_update(&ctx->ctrl_mgr, nullptr, ctrls, 0)) {
    return ZR_FAIL(ret, "Failed to update algo params, ret: %d\n", ret);
  }
  return MCNR_OK;
}

void set_mv_geometry(mcnr_algo_ctx_t* ctx, const mbi_fmt_desc_t& desc) {
  const uint32_t mw = desc.mv_width;
  const uint32_t mh = desc.mv_height;
  mv_field_init(&ctx->mv_8x8, mw, mh, mcnr::align_up(mw, kMvStrideMultiple), ctx->mv_8x8.ptr);
  mv_field_init(&ctx->mv, mw / kMvScale, mh / kMvScale,
                mcnr::align_up(mw / kMvScale, kMvStrideMultiple), ctx->mv.ptr);
}

// The motion info, by way of the 8x8 field, as the 32x32 field that the filter reads.
int build_mv_field(mcnr_algo_ctx_t* ctx, const mbi_t* mbi) {
  set_mv_geometry(ctx, mbi->base.fmt_desc);

  uint64_t start = zr_clock_get_val();
  if (int ret = mcnr::mbi_parser_process(mbi, &ctx->mv_8x8, ctx->width)) {
    return ZR_FAIL(MCNR_ERR, "Failed to parse MBI, ret: %d\n", ret);
  }
  log_cycles("mbi_parser_process", start);

  start = zr_clock_get_val();
  if (int ret = mv_ds_4x_median(&ctx->mv_8x8, &ctx->mv)) {
    return ZR_FAIL(MCNR_ERR, "Failed to downscale MV frame, ret: %d\n", ret);
  }
  log_cycles("mv_ds_4x_median", start);
  return MCNR_OK;
}

// The input and the recursive frame before it, into the two quarter-size lumas.
int downscale(mcnr_algo_ctx_t* ctx, const image_t* in, uint32_t prev, uint32_t threads) {
  const image_t* const images[] = {in, &ctx->iir_frame[prev]};
  const image_t* const images_ds[] = {&ctx->ds_4x[kCurrDsIndex], &ctx->ds_4x[kIirDsIndex]};
  constexpr const char* kWhat[] = {"input", "iir"};
  const uint64_t start = zr_clock_get_val();
  int failed = 0;
  if (int ret = mcnr::mcnr_algo_ds_4x_two(images, images_ds, &ctx->thread_pool, threads, &failed)) {
    return ZR_FAIL(ret, "Failed to downscale %s image, ret: %d\n", kWhat[failed], ret);
  }
  // A line for each image, as when they ran one after the other; each took the whole time.
  for (int k = 0; k < 2; ++k) log_cycles("downscale_4x", start);
  return MCNR_OK;
}

// The filter, then the strength for the frame after this one.
int mcnr_algo_main_process(mcnr_algo_ctx_t* ctx, const mcnr_algo_ctrls_t* ctrls, int32_t cnt,
                           const image_t* in, image_t* out, uint32_t curr_ds_index,
                           uint32_t iir_ds_index, uint32_t iir_curr_index, uint32_t iir_prev_index,
                           uint32_t threads) {
  const uint64_t start = zr_clock_get_val();
  mcnr_algo_main_ctrl_mgr_t& mgr = ctx->ctrl_mgr;
  uint32_t curr_frame_sad = 0;
  const mcnr_algo_main_ds_sad_32x32_params_t params{
      .in_curr = in,
      .in_curr_ds = &ctx->ds_4x[curr_ds_index],
      .in_iir = &ctx->iir_frame[iir_prev_index],
      .out_iir = &ctx->iir_frame[iir_curr_index],
      .in_iir_ds = &ctx->ds_4x[iir_ds_index],
      .mv_field = &ctx->mv,
      .num_threads = threads,
      .gaussian_lut = mgr.gaussian_lut,
      .gaussian_lut_size = MCNR_GAUSSIAN_LUT_SIZE,
      .luma_blend = mcnr_algo_main_ctrl_mgr_get_luma_blend_strength(&mgr),
      .chroma_blend = mcnr_algo_main_ctrl_mgr_get_chroma_blend_strength(&mgr),
      .sad_thresh = ctrls->sad_noise_threshold,
      .scratch = ctx->core_algo_scratch,
      .scratch_size = ctx->core_algo_scratch_size,
      .out = out,
      .curr_frame_sad = &curr_frame_sad,
      .thread_pool = &ctx->thread_pool};
  if (int ret = mcnr_algo_main_ds_sad_32x32(&params)) {
    return ZR_FAIL(ret, "Failed to run mcnr core algo, ret: %d\n", ret);
  }

  const mcnr_algo_main_update_params_t update{
      .curr_frame_sad = curr_frame_sad, .width = ctx->width, .height = ctx->height};
  if (int ret = mcnr_algo_main_ctrl_mgr_update(&mgr, &update, ctrls, cnt)) {
    ZR_LOG_ERROR("Failed to update algo params, ret: %d\n", ret);
    return ZR_FAIL(ret, "Failed to run mcnr core algo, ret: %d\n", ret);
  }
  log_cycles("mcnr_algo_main_process", start);
  return MCNR_OK;
}

// Frame `cnt` writes recursive frame cnt & 1 and reads the other.
int process_next_frame(mcnr_algo_ctx_t* ctx, uint32_t threads, const mcnr_algo_ctrls_t* ctrls,
                       int32_t cnt, const image_t* in, const mbi_t* mbi, image_t* out) {
  constexpr const char* kFunc = "mcnr_algo_process";
  if (!mbi) {
    return ZR_FAIL(MCNR_ERR_NULL_ARG, "%s: MBI may not be null after the first frame\n", kFunc);
  }
  if (!mbi_valid(*mbi)) return ZR_FAIL(MCNR_ERR_INVALID_INPUT, "Invalid input MBI\n");
  const uint32_t curr = cnt & 1;
  const uint32_t prev = curr ^ 1;

  if (int ret = build_mv_field(ctx, mbi)) return ret;
  if (int ret = downscale(ctx, in, prev, threads)) return ret;
  return mcnr_algo_main_process(ctx, ctrls, cnt, in, out, kCurrDsIndex, kIirDsIndex, curr, prev,
                                threads);
}

}  // namespace

int mcnr::algo_process_on(mcnr_algo_ctx_t* ctx, uint32_t threads, const mcnr_algo_ctrls_t* ctrls,
                          int32_t cnt, const image_t* in, const mbi_t* mbi, image_t* out) {
  constexpr const char* kFunc = "mcnr_algo_process";
  if (!ctrls || !ctx || !in || !out) {
    return ZR_FAIL(MCNR_ERR_NULL_ARG, "%s: Received null arg\n", kFunc);
  }
  if (int ret = check_args(*ctx, cnt, *in, *out)) return ret;

  const uint64_t start = zr_clock_get_val();
  const int ret = cnt == 0 ? process_first_frame(ctx, ctrls, in, out)
                           : process_next_frame(ctx, threads, ctrls, cnt, in, mbi, out);
  if (ret == MCNR_OK) log_cycles(kFunc, start);
  return ret;
}

bool mcnr::has_algo_layout(const image_t& image) {
  const image_fmt_desc_t& desc = image.base.fmt_desc;
  return desc.width % kResAlignment == 0 && desc.height % kResAlignment == 0 &&
         desc.plane_desc[IMAGE_FMT_NV12_PLANE_Y].stride % kAlignment == 0 &&
         mcnr::is_aligned(image_get_plane_ptr(&image, IMAGE_FMT_NV12_PLANE_Y), kAlignment);
}

int mcnr_algo_process(mcnr_algo_ctx_t* ctx, const mcnr_algo_ctrls_t* ctrls, int32_t cnt,
                      const image_t* in, const mbi_t* mbi, image_t* out) {
  return mcnr::algo_process_on(ctx, ctx ? ctx->zsu_units : 0, ctrls, cnt, in, mbi, out);
}
