// The filtering step. The algorithm reads the caller's input and writes the caller's output where
// it can use them in place; otherwise the input is decoded or copied into the internal input frame
// and the result goes through an internal output frame, from which it is encoded or copied.
#include "engine/mcnr_dsp_algo.h"

#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/image_roi_split.h>

#include <iterator>
#include <utility>

#include "engine/mcnr_algo_process.h"
#include "engine/mcnr_dma.h"
#include "engine/mcnr_dsp.h"
#include "engine/mcnr_dsp_clock.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

constexpr uint32_t kLuma = IMAGE_FMT_NV12_PLANE_Y;

int32_t linear_fmt(int32_t fmt) {
  return image_fmt_is_komp(fmt) ? image_fmt_to_komp_inv_(fmt) : fmt;
}

// The internal frames are NV12 frames for every stream, so those of an NV21 stream hold V before
// U; the line colour goes into them the same way round.
mcnr_roi_split_params_t split_params_for(const mcnr_ctx& ctx,
                                         const mcnr_roi_split_params_t& asked) {
  mcnr_roi_split_params_t split = asked;
  if (linear_fmt(ctx.open_params.in_fmt) == IMAGE_FMT_NV21) {
    std::swap(split.trans_line_cu, split.trans_line_cv);
  }
  return split;
}

// `frame` seen as the stream's picture, on the same planes. The internal frames of a stream whose
// size is not a multiple of 8 reach beyond the picture, to the right and below, and the split,
// which leaves out a line that would reach the picture's edge, must see where that edge is. Every
// other frame is the picture already.
int picture_of(const mcnr_ctx& ctx, const image_t& frame, image_t* picture) {
  image_fmt_desc_t desc = frame.base.fmt_desc;
  const uint32_t width = ctx.open_params.width;
  const uint32_t height = ctx.open_params.height;
  if ((desc.width != width || desc.height != height) &&
      image_fmt_nv12_get_desc_padded(width, height, desc.plane_desc[kLuma].stride,
                                     desc.plane_desc[kLuma].num_scanlines, &desc) != 0) {
    return MCNR_ERR;
  }
  return image_init(picture, &desc, image_get_const_buf_desc(&frame)) != 0 ? MCNR_ERR : MCNR_OK;
}

int decode_input(mcnr_ctx_t ctx, const image_t* in) {
  ZR_LOG_LOW("Decoding input\n");
  const Stopwatch watch;
  const int ret = mcnr_dma_decode(&ctx->dma_ctx, image_get_const_buf_desc(in),
                                  image_get_const_buf_desc(&ctx->algo_in[0]));
  ZR_LOG_LOW("DMA decode cycles: %llu\n", llu(watch.cycles()));
  if (ret) return ZR_FAIL(ret, "Failed to decode KOMP input, ret: %d\n", ret);
  return MCNR_OK;
}

int copy_input(mcnr_ctx_t ctx, const image_t* in) {
  ZR_LOG_LOW("Copying input image for processing\n");
  if (int ret = image_copy_to(in, &ctx->algo_in[0])) {
    return ZR_FAIL(MCNR_ERR, "Unable to copy input frame into scratch, ret: %d\n", ret);
  }
  return MCNR_OK;
}

// The frame the algorithm reads: `in` itself, or the internal input frame made from it.
int take_input(mcnr_ctx_t ctx, const image_t* in, const image_t** algo_in) {
  *algo_in = &ctx->algo_in[0];
  if (image_fmt_is_komp(in->base.fmt_desc.fmt)) return decode_input(ctx, in);
  if (!is_compliant_with_algo_req(*in)) return copy_input(ctx, in);
  *algo_in = in;
  return MCNR_OK;
}

// The algorithm into `target`, or, for a region of interest, into the second internal output
// frame, which the split then composes with the unfiltered input into `target`.
int run_algo(mcnr_ctx_t ctx, const image_t* algo_in, const mbi_t* mbi,
             const mcnr_process_params_t& params, image_t* target) {
  image_t* filtered = params.roi_en ? &ctx->algo_out[1] : target;
  if (int ret = algo_process_on(&ctx->algo_ctx, ctx->call_threads, &ctx->ctrls.algo_ctrls, ctx->cnt,
                                algo_in, mbi, filtered)) {
    return ZR_FAIL(ret, "Failed to run algo process, ret: %d\n", ret);
  }
  if (!params.roi_en) return MCNR_OK;

  ZR_LOG_LOW("Processing ROI split\n");
  const mcnr_roi_split_params_t split = split_params_for(*ctx, *params.roi_split_params);
  const image_t* const frames[] = {filtered, algo_in, target};  // In the region, out of it, out.
  image_t pictures[std::size(frames)];
  size_t built = 0;
  while (built < std::size(frames) &&
         picture_of(*ctx, *frames[built], &pictures[built]) == MCNR_OK) {
    ++built;
  }
  const int ret = built == std::size(frames)
                      ? image_roi_split(&pictures[0], &pictures[1], &split, &pictures[2])
                      : MCNR_ERR;
  while (built > 0) image_destroy(&pictures[--built]);
  if (ret != MCNR_OK) return ZR_FAIL(ret, "Failed to run ROI split, ret: %d\n", ret);
  return MCNR_OK;
}

// From the internal output frame into the caller's output.
int deliver(mcnr_ctx_t ctx, const image_t* target, image_t* out) {
  if (image_fmt_is_komp(out->base.fmt_desc.fmt)) {
    ZR_LOG_LOW("Encoding output\n");
    const Stopwatch watch;
    const int ret = mcnr_dma_encode(&ctx->dma_ctx, image_get_const_buf_desc(target),
                                    image_get_const_buf_desc(out));
    ZR_LOG_LOW("DMA encode cycles: %llu\n", llu(watch.cycles()));
    if (ret) return ZR_FAIL(ret, "Failed to encode into KOMP output, ret: %d\n", ret);
    return MCNR_OK;
  }
  ZR_LOG_LOW("Copying processed output\n");
  if (int ret = image_copy_to(target, out)) {
    return ZR_FAIL(MCNR_ERR, "Unable to copy into the external output frame, ret: %d\n", ret);
  }
  return MCNR_OK;
}

}  // namespace

bool is_compliant_with_algo_req(const image_t& image) {
  return image.base.fmt_desc.fmt == IMAGE_FMT_NV12 && has_algo_layout(image);
}

int algo_process(mcnr_ctx_t ctx, const image_t* in, const mbi_t* mbi,
                 const mcnr_process_params_t* params, image_t* out) {
  ZR_LOG_LOW("%s\n", __func__);
  const Stopwatch watch;

  const image_t* algo_in = nullptr;
  if (int ret = take_input(ctx, in, &algo_in)) return ret;
  image_t* target = is_compliant_with_algo_req(*out) ? out : &ctx->algo_out[0];

  // The filter measures the frame's noise and sets the next strength from it. When a later step
  // fails, both are taken back, so that the frame tried again is filtered as the first time.
  const mcnr_algo_main_ctrl_mgr_t measured = ctx->algo_ctx.ctrl_mgr;
  const auto failed = [&](int ret) {
    ctx->algo_ctx.ctrl_mgr = measured;
    return ret;
  };
  ZR_LOG_LOW("Processing input image\n");
  if (int ret = run_algo(ctx, algo_in, mbi, *params, target)) return failed(ret);
  if (target != out) {
    if (int ret = deliver(ctx, target, out)) return failed(ret);
  }

  ZR_LOG_LOW("algo process time: %llu\n", llu(watch.us()));
  ZR_LOG_LOW("algo_process cycles: %llu\n", llu(watch.cycles()));
  return MCNR_OK;
}

}  // namespace mcnr
