// Stream open and close: the internal frames and the optical-flow worker carved from scratch
// buffer 1, the optical-flow objects on buffers 2 to 5, the algorithm driver and the sessions. A
// failed open leaves through the same teardown as a close.
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/filter/mcnr_ret.h>

#include "engine/mcnr_dsp.h"
#include "engine/mcnr_dsp_open.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"
#include "foundation/os/scope_guard.h"

namespace mcnr {
namespace {

// What an open has taken so far, which the teardown gives back.
struct Taken {
  bool ofe_params = false;
  bool algo = false;
  bool dma = false;
  bool ofe_session = false;
  bool lpm = false;  // The hardware sessions are given back already.
};

int refuse_open() {
  return ZR_FAIL(MCNR_ERR_CALL_SEQ, "Attempting to open MCNR from incorrect state\n");
}

buf_desc_t region(uint8_t* start, uint32_t size) {
  buf_desc_t desc;
  buf_desc_init(&desc, -1, start, size, 0, 0);
  return desc;
}

void ofe_thread_close(mcnr_ctx* ctx) {
  mcnr_thread_pool_wait(&ctx->ofe_thread.pool);  // A pass still running completes first.
  mcnr_thread_pool_destroy(&ctx->ofe_thread.pool);
}

void clear_thread_stack(mcnr_ctx* ctx) {
  ctx->thread_stack = nullptr;
  ctx->thread_stack_size = 0;
}

// The internal input, the two internal outputs and the combined motion info, one region each from
// `cursor` on.
int build_algo_params(mcnr_ctx* ctx, const OpenPlan& plan, uint32_t image_size, uint32_t mbi_size,
                      uint8_t* cursor) {
  const buf_desc_t in = region(cursor, image_size);
  if (int ret = image_init(&ctx->algo_in[0], &plan.frame_desc, &in)) {
    return ZR_FAIL(MCNR_ERR, "Failed to initialize algo input image %d, ret: %d\n", 0, ret);
  }
  ScopeGuard undo_in{[&] { image_destroy(&ctx->algo_in[0]); }};
  mcnr_algo_input_image_init(&ctx->algo_in[0]);  // Black once, so its padding never varies.
  cursor += image_size;

  uint32_t outs = 0;
  ScopeGuard undo_outs{[&] {
    while (outs > 0) image_destroy(&ctx->algo_out[--outs]);
  }};
  for (; outs < kNumAlgoOut; ++outs, cursor += image_size) {
    const buf_desc_t out = region(cursor, image_size);
    if (int ret = image_init(&ctx->algo_out[outs], &plan.frame_desc, &out)) {
      return ZR_FAIL(MCNR_ERR, "Failed to initialize algo output image %d, ret: %d\n",
                     static_cast<int>(outs), ret);
    }
    // A compressed output's tiles take in columns past the picture, which nothing else writes:
    // black too, then. A linear output takes the picture alone, and its pages stay untouched.
    if (image_fmt_is_komp(ctx->open_params.out_fmt)) {
      mcnr_algo_input_image_init(&ctx->algo_out[outs]);
    }
  }

  const buf_desc_t mbi = region(cursor, mbi_size);
  if (int ret = mbi_init(&ctx->algo_mbi[0], &plan.mbi_desc, &mbi)) {
    return ZR_FAIL(MCNR_ERR, "Failed to initialize mbi, ret: %d\n", ret);
  }
  undo_outs.dismiss();
  undo_in.dismiss();
  return MCNR_OK;
}

// Scratch buffer 1, from its start: the worker's stack, the three internal frames, the combined
// motion info.
int carve_algo_and_thread_params(mcnr_ctx* ctx, const OpenPlan& plan) {
  const uint32_t frame_bytes = image_fmt_desc_get_total_plane_size(&plan.frame_desc);
  const uint32_t image_size = region_bytes(frame_bytes);
  const uint32_t mbi_size = region_bytes(plan.mbi_desc.mbi_size);
  ZR_LOG_MEDIUM("req_image_size: %u, req_mbi_size: %u, thread_stack_size: %u\n", image_size,
                mbi_size, kOfeThreadStackSize);
  clear_thread_stack(ctx);

  // The scratch check sized buffer 1 for the largest frame.
  const buf_desc_t& buffer = ctx->scratch.desc[MCNR_SCRATCH_ALGO_PARAMS];
  if (algo_params_bytes(frame_bytes, plan.mbi_desc.mbi_size) > buffer.size) {
    return ZR_FAIL(MCNR_ERR,
                   "Algo params scratch buffer too small to hold requirements, buffer calculation "
                   "is incorrect.\n");
  }

  uint8_t* base = static_cast<uint8_t*>(buffer.ptr);
  ctx->thread_stack = base;
  ctx->thread_stack_size = kOfeThreadStackSize;
  ScopeGuard undo_stack{[&] { clear_thread_stack(ctx); }};
  if (int ret = mcnr_thread_pool_init(&ctx->ofe_thread.pool, 1, base, kOfeThreadStackSize)) {
    return ret;
  }
  ScopeGuard undo_pool{[&] { ofe_thread_close(ctx); }};
  ctx->ofe_thread.cmd_ret = 0;

  if (int ret = build_algo_params(ctx, plan, image_size, mbi_size, base + kOfeThreadStackSize)) {
    return ret;
  }
  undo_pool.dismiss();
  undo_stack.dismiss();
  return MCNR_OK;
}

int open_algo_and_thread_params(mcnr_ctx* ctx, const OpenPlan& plan) {
  const int ret = carve_algo_and_thread_params(ctx, plan);
  if (ret) ZR_LOG_ERROR("Failed to open algo parameters, ret: %d\n", ret);
  return ret;
}

int get_ofe_frame_desc(const OpenPlan& plan, image_fmt_desc_t* desc) {
  if (plan.komp_in) {
    *desc = plan.komp_desc;
    return 0;
  }
  const Geometry& g = plan.geometry;
  return image_fmt_nv12_get_desc_padded(g.algo_aligned_width, g.algo_aligned_height,
                                        g.ofe_aligned_stride, g.ofe_aligned_height, desc);
}

// The optical-flow frames and motion info, directly on the engine's copies of scratch
// descriptors 2 to 5.
int build_ofe_params(mcnr_ctx* ctx, const image_fmt_desc_t& frame_desc, const mbi_fmt_desc_t& mv,
                     const mbi_fmt_desc_t& stats) {
  const buf_desc_t* scratch = ctx->scratch.desc;
  uint32_t frames = 0;
  ScopeGuard undo_frames{[&] {
    while (frames > 0) image_destroy(&ctx->ofe_in[--frames]);
  }};
  for (; frames < kNumOfeFrames; ++frames) {
    image_t* frame = &ctx->ofe_in[frames];
    if (int ret = image_init(frame, &frame_desc, &scratch[MCNR_SCRATCH_OFE_IN + frames])) {
      return ZR_FAIL(ret, "Failed to initialize ofe input image %d, ret: %d\n",
                     static_cast<int>(frames), ret);
    }
    if (!image_fmt_is_komp(frame_desc.fmt)) mcnr_algo_input_image_init(frame);
  }

  mbi_t* pair = ctx->ofe_mbi[0];
  if (int ret = mbi_init(&pair[MCNR_DSP_MBI_MV], &mv, &scratch[MCNR_SCRATCH_OFE_MBI])) {
    return ZR_FAIL(MCNR_ERR, "Failed to initialize OFE mbi %d, ret: %d\n", 0, ret);
  }
  ScopeGuard undo_mv{[&] { mbi_destroy(&pair[MCNR_DSP_MBI_MV]); }};
  if (int ret = mbi_init(&pair[MCNR_DSP_MBI_STATS], &stats, &scratch[MCNR_SCRATCH_OFE_MBI + 1])) {
    return ZR_FAIL(MCNR_ERR, "Failed to initialize OFE mbi %d, ret: %d\n", 0, ret);
  }
  undo_mv.dismiss();
  undo_frames.dismiss();
  return MCNR_OK;
}

int open_ofe_params(mcnr_ctx* ctx, const OpenPlan& plan) {
  image_fmt_desc_t frame_desc;
  if (int ret = get_ofe_frame_desc(plan, &frame_desc)) {
    return ZR_FAIL(MCNR_ERR, "Failed to get nv12 aligned format descriptor, ret: %d\n", ret);
  }
  const Geometry& g = plan.geometry;
  mbi_fmt_desc_t mv;
  mbi_fmt_desc_t stats;
  int ret = mbi_fmt_get_desc_from_frame_params(MBI_FMT_OFE_DUNE_8x8_MV, g.ofe_aligned_width,
                                               g.ofe_aligned_height, &mv);
  if (!ret) {
    ret = mbi_fmt_get_desc_from_frame_params(MBI_FMT_OFE_DUNE_8x8_STATS, g.ofe_aligned_width,
                                             g.ofe_aligned_height, &stats);
  }
  if (ret) return ZR_FAIL(MCNR_ERR, "Failed to get OFE mbi format descriptor, ret: %d\n", ret);

  ret = build_ofe_params(ctx, frame_desc, mv, stats);
  if (ret) ZR_LOG_ERROR("Failed to open OFE parameters, ret: %d\n", ret);
  return ret;
}

int open_algo(mcnr_ctx* ctx, const OpenPlan& plan) {
  if (int ret = mcnr_algo_open(&ctx->algo_ctx, plan.geometry.algo_aligned_width,
                               plan.geometry.algo_aligned_height,
                               &ctx->scratch.desc[MCNR_SCRATCH_ALGO])) {
    return ZR_FAIL(ret, "Failed to initialize algo context, ret: %d\n", ret);
  }
  return MCNR_OK;
}

int open_dma(mcnr_ctx* ctx, const OpenPlan& plan) {
  const Geometry& g = plan.geometry;
  image_fmt_desc_t desc;
  if (int ret = image_fmt_nv12_get_desc_padded(g.dma_aligned_width, g.dma_aligned_height,
                                               g.aligned_stride, g.aligned_scanlines, &desc)) {
    return ZR_FAIL(MCNR_ERR, "Failed to get DMA open format descriptor, ret: %d\n", ret);
  }
  if (int ret = mcnr_dma_open(&ctx->dma_ctx, &desc)) {
    return ZR_FAIL(ret, "Failed to initialize DMA context, ret: %d\n", ret);
  }
  return MCNR_OK;
}

int get_ofe_session_desc(const OpenPlan& plan, image_fmt_desc_t* desc) {
  const Geometry& g = plan.geometry;
  if (plan.komp_in)
    return image_fmt_nv12_komp_get_desc(g.ofe_aligned_width, g.ofe_aligned_height, desc);
  return image_fmt_nv12_get_desc_padded(g.ofe_aligned_width, g.ofe_aligned_height,
                                        g.ofe_aligned_stride, g.ofe_aligned_height, desc);
}

int open_ofe_session(mcnr_ctx* ctx, const OpenPlan& plan) {
  image_fmt_desc_t desc;
  if (int ret = get_ofe_session_desc(plan, &desc)) {
    return ZR_FAIL(MCNR_ERR, "Failed to get OFE open format descriptor, ret: %d\n", ret);
  }
  if (int ret = mcnr_ofe_open(&ctx->ofe_ctx, &desc)) {
    return ZR_FAIL(ret, "Failed to initialize OFE context, ret: %d\n", ret);
  }
  return MCNR_OK;
}

// Gives back what an open took, in the order of close. The worker goes first: a pass it may
// still run reads the optical-flow frames and uses the session.
void teardown(mcnr_ctx* ctx, const Taken& taken) {
  close_algo_and_thread_params(ctx);
  if (taken.algo) mcnr_algo_close(&ctx->algo_ctx);
  if (taken.ofe_params) close_ofe_params(ctx);
  if (taken.ofe_session) mcnr_ofe_close(&ctx->ofe_ctx, !taken.lpm);
  if (taken.dma && !taken.lpm) mcnr_dma_close(&ctx->dma_ctx);
}

// Steps that take something; each marks it taken for the teardown of a failure.
int open_stream(mcnr_ctx* ctx, const OpenPlan& plan) {
  if (int ret = open_algo_and_thread_params(ctx, plan)) return ret;
  Taken taken;
  ScopeGuard undo{[&] { teardown(ctx, taken); }};

  if (plan.ofe_en) {
    if (int ret = open_ofe_params(ctx, plan)) return ret;
    taken.ofe_params = true;
  }
  if (int ret = open_algo(ctx, plan)) return ret;
  taken.algo = true;
  if (plan.komp_en) {
    if (int ret = open_dma(ctx, plan)) return ret;
    taken.dma = true;
  }
  if (plan.ofe_en) {
    if (int ret = open_ofe_session(ctx, plan)) return ret;
  }
  undo.dismiss();
  return MCNR_OK;
}

}  // namespace

void close_algo_and_thread_params(mcnr_ctx* ctx) {
  image_destroy(&ctx->algo_in[0]);
  for (image_t& out : ctx->algo_out) image_destroy(&out);
  mbi_destroy(&ctx->algo_mbi[0]);
  ofe_thread_close(ctx);
  clear_thread_stack(ctx);
}

void close_ofe_params(mcnr_ctx* ctx) {
  for (image_t& frame : ctx->ofe_in) image_destroy(&frame);
  for (mbi_t& mbi : ctx->ofe_mbi[0]) mbi_destroy(&mbi);
}

}  // namespace mcnr

int mcnr_open(mcnr_ctx_t ctx, const mcnr_open_params_t* params) {
  if (!ctx || !params) return MCNR_ERR_NULL_ARG;
  if (ctx->state != MCNR_DSP_API_STATE_SCRATCH_SET) return mcnr::refuse_open();
  // The optical-flow buffers are no longer registered: only a repeated unset may follow.
  if (ctx->unset_failed) {
    return ZR_FAIL(MCNR_ERR_CALL_SEQ,
                   "Attempting to open MCNR after a failed unset of scratch, unset it again\n");
  }
  if (int ret = mcnr::verify_open_params(*params)) return ret;

  ctx->open_params = *params;
  mcnr::OpenPlan plan;
  if (int ret = mcnr::plan_open(ctx->open_params, &plan)) return ret;
  if (int ret = mcnr::open_stream(ctx, plan)) return ret;

  ctx->cnt = 0;
  ctx->state = MCNR_DSP_API_STATE_OPENED;
  ctx->out_delayed = 0;
  ctx->lpm = 0;
  ctx->pace = {};
  ctx->call_threads = ctx->algo_ctx.zsu_units;
  return MCNR_OK;
}

int mcnr_close(mcnr_ctx_t ctx) {
  if (!ctx) return MCNR_ERR_NULL_ARG;
  if (ctx->state != MCNR_DSP_API_STATE_OPENED) {
    return ZR_FAIL(MCNR_ERR_CALL_SEQ, "Attempting to close MCNR from incorrect state\n");
  }
  // In low-power mode neither session is taken again only to be given back: another stream may
  // hold the engines by now, and the stream must close all the same.
  const mcnr_open_params_t& params = ctx->open_params;
  mcnr::teardown(ctx, {.ofe_params = mcnr::is_ofe_en(params),
                       .algo = true,
                       .dma = mcnr::is_komp_en(params),
                       .ofe_session = mcnr::is_ofe_en(params),
                       .lpm = ctx->lpm != 0});
  ctx->lpm = 0;
  ctx->state = MCNR_DSP_API_STATE_SCRATCH_SET;
  return MCNR_OK;
}
