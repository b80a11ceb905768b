// The scratch protocol: what the six caller buffers must hold, taking them over, and giving them
// back.
//
// The sizes are for the largest frame the engine accepts, so one set of buffers serves every
// stream and every later open, and no call asks for memory again.
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>

#include "engine/mcnr_dsp.h"
#include "engine/mcnr_dsp_open.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"
#include "foundation/os/scope_guard.h"

using mcnr::align_up;

namespace {

// The engine's own rows start on vector boundaries.
constexpr uint32_t kVectorAlignment = 128;
constexpr uint32_t kOfeBufferAlignment = 1048576;
constexpr uint32_t kNumOfeMbi = 2;

// The frame all sizes are computed for.
struct LargestFrame {
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  uint32_t scanlines;
};

LargestFrame largest_frame() {
  const uint32_t width = mcnr_get_max_width();
  return {.width = width,
          .height = mcnr_get_max_height(),
          .stride = align_up(width, mcnr::largest_stride_alignment()),
          .scanlines = mcnr_get_max_height()};
}

uint32_t a1m(uint32_t size) { return align_up(size, kOfeBufferAlignment); }

int get_mbi_size(int32_t fmt, const LargestFrame& frame, uint32_t* size) {
  mbi_fmt_desc_t desc;
  if (int ret = mbi_fmt_get_desc_from_frame_params(fmt, frame.width, frame.height, &desc)) {
    return ret;
  }
  *size = desc.mbi_size;
  return MCNR_OK;
}

int get_ofe_mbi_reqs(const LargestFrame& frame, buf_desc_grp_alloc_req_t* req) {
  uint32_t mv_size = 0;
  uint32_t stats_size = 0;
  int ret = get_mbi_size(MBI_FMT_OFE_DUNE_8x8_MV, frame, &mv_size);
  if (!ret) ret = get_mbi_size(MBI_FMT_OFE_DUNE_8x8_STATS, frame, &stats_size);
  if (ret) {
    return ZR_FAIL(MCNR_ERR,
                   "Failed to get OFE mbi format descriptor for scratch buffer calculation, ret: "
                   "%d\n",
                   ret);
  }
  req[MCNR_SCRATCH_OFE_MBI].size = a1m(mv_size);
  req[MCNR_SCRATCH_OFE_MBI + 1].size = a1m(stats_size);
  return MCNR_OK;
}

int get_reqs(buf_desc_grp_alloc_req_t* req) {
  const LargestFrame frame = largest_frame();
  image_fmt_desc_t nv12;
  if (int ret = image_fmt_nv12_get_desc_padded(frame.width, frame.height, frame.stride,
                                               frame.scanlines, &nv12)) {
    return ZR_FAIL(MCNR_ERR,
                   "Failed to get nv12 format descriptor for scratch buffer calculation, ret: %d\n",
                   ret);
  }
  uint32_t combined_mbi_size = 0;
  if (int ret = get_mbi_size(MBI_FMT_OFE_DUNE_8x8, frame, &combined_mbi_size)) {
    return ZR_FAIL(MCNR_ERR,
                   "Failed to get mbi format descriptor for scratch buffer calculation, ret: %d\n",
                   ret);
  }
  if (int ret = mcnr_algo_get_scratch_size(&req[MCNR_SCRATCH_ALGO].size)) {
    return ZR_FAIL(ret, "Unable to get algo scratch size, ret: %d\n", ret);
  }
  const uint32_t frame_bytes = image_fmt_desc_get_total_plane_size(&nv12);
  req[MCNR_SCRATCH_ALGO_PARAMS].size =
      static_cast<uint32_t>(mcnr::algo_params_bytes(frame_bytes, combined_mbi_size));
  const uint32_t frame_size = mcnr::region_bytes(frame_bytes);

  image_fmt_desc_t komp;
  if (int ret = image_fmt_nv12_komp_get_desc(frame.width, frame.height, &komp)) {
    return ZR_FAIL(MCNR_ERR,
                   "Failed to get nv12 KOMP format descriptor for scratch buffer calculation, ret: "
                   "%d\n",
                   ret);
  }
  const uint32_t ofe_frame_size =
      a1m(std::max(frame_size, image_fmt_desc_get_total_plane_size(&komp)));
  req[MCNR_SCRATCH_OFE_IN].size = ofe_frame_size;
  req[MCNR_SCRATCH_OFE_IN + 1].size = ofe_frame_size;
  return get_ofe_mbi_reqs(frame, req);
}

// The buffers the engine carves its own regions from must start where a vector row may.
bool needs_vector_alignment(uint32_t index) { return index < MCNR_SCRATCH_NO_OFE_MAX; }

// Whether buffer `index` can serve: large enough, reachable, and aligned where it must be. The
// first fault of the first unusable buffer is logged.
int check_buffer(uint32_t index, const buf_desc_t& desc, uint32_t required) {
  if (desc.size < required) {
    return ZR_FAIL(MCNR_ERR_INVALID_SCRATCH,
                   "Incorrect buffer %d in scratch group, expecting size at least: %u, got: %u\n",
                   index, required, desc.size);
  }
  if (!desc.ptr && desc.fd < 0) {
    return ZR_FAIL(MCNR_ERR_INVALID_SCRATCH,
                   "Incorrect buffer %d in scratch group, expecting an address or a file "
                   "descriptor\n",
                   index);
  }
  // A mapping starts on a page, so only a caller's address can be misaligned.
  if (desc.ptr && needs_vector_alignment(index) && !mcnr::is_aligned(desc.ptr, kVectorAlignment)) {
    return ZR_FAIL(MCNR_ERR_INVALID_SCRATCH,
                   "Incorrect buffer %d in scratch group, expecting an address aligned to %u "
                   "bytes\n",
                   index, kVectorAlignment);
  }
  return MCNR_OK;
}

int check_buffers(const buf_desc_grp_t& scratch) {
  buf_desc_grp_alloc_req_t req[MCNR_SCRATCH_MAX];
  if (int ret = mcnr_get_scratch_req(req, MCNR_SCRATCH_MAX)) {
    return ZR_FAIL(ret, "Unable to get scratch buffer requirements\n");
  }
  for (uint32_t i = 0; i < MCNR_SCRATCH_MAX; ++i) {
    if (int ret = check_buffer(i, scratch.desc[i], req[i].size)) return ret;
  }
  return MCNR_OK;
}

int register_ofe_bufs(mcnr_ctx* ctx) {
  const buf_desc_t* desc = ctx->scratch.desc;
  return mcnr::mcnr_ofe_register_bufs(&ctx->ofe_ctx, desc + MCNR_SCRATCH_OFE_IN,
                                      mcnr::kNumOfeFrames, desc + MCNR_SCRATCH_OFE_MBI, kNumOfeMbi);
}

// The shared tail of both set-scratch calls, on the engine's copies of the descriptors.
int mcnr_set_scratch_common(mcnr_ctx* ctx) {
  if (int ret = check_buffers(ctx->scratch)) return ret;

  if (int ret = buf_desc_grp_map(&ctx->scratch)) {
    return ZR_FAIL(MCNR_ERR_INVALID_SCRATCH, "Unable to map scratch group, ret: %d\n", ret);
  }
  mcnr::ScopeGuard undo_map{[&] { buf_desc_grp_unmap(&ctx->scratch); }};

  if (int ret = register_ofe_bufs(ctx)) {
    return ZR_FAIL(ret, "Unable to register OFE buffers, ret: %d\n", ret);
  }

  undo_map.dismiss();
  ctx->unset_failed = 0;
  ctx->state = MCNR_DSP_API_STATE_SCRATCH_SET;
  return MCNR_OK;
}

// Copies the descriptors and runs the common tail, which frees the copies again when it fails.
int set_scratch_from(mcnr_ctx* ctx, const buf_desc_t* desc) {
  if (int ret = buf_desc_grp_init(&ctx->scratch, desc, MCNR_SCRATCH_MAX)) {
    return ZR_FAIL(MCNR_ERR_MEM, "Unable to create buffer descriptor group, ret: %d\n", ret);
  }
  if (int ret = mcnr_set_scratch_common(ctx)) {
    buf_desc_grp_destroy(&ctx->scratch);
    return ret;
  }
  return MCNR_OK;
}

int refuse_set_scratch() {
  return ZR_FAIL(MCNR_ERR_CALL_SEQ, "Attempting to set scratch from incorrect state\n");
}

}  // namespace

int mcnr_get_scratch_req(buf_desc_grp_alloc_req_t* req, uint32_t num_req) {
  if (!req) return MCNR_ERR_NULL_ARG;
  if (num_req < MCNR_SCRATCH_MAX) return ZR_FAIL(MCNR_ERR, "Requirement array too small\n");
  return get_reqs(req);
}

int mcnr_set_scratch_from_buf_desc_grp(mcnr_ctx_t ctx, const buf_desc_grp_t* grp, uint32_t start) {
  if (!ctx || !grp) return MCNR_ERR_NULL_ARG;
  // Asked as a difference: start + n may wrap around 32 bits.
  if (start > grp->num_desc || grp->num_desc - start < MCNR_SCRATCH_MAX) {
    return ZR_FAIL(MCNR_ERR_INVALID_SCRATCH, "Scratch buffer descriptor group too small\n");
  }
  if (ctx->state != MCNR_DSP_API_STATE_INITIALIZED) return refuse_set_scratch();
  return set_scratch_from(ctx, grp->desc + start);
}

int mcnr_set_scratch_from_buf_desc_arr(mcnr_ctx_t ctx, const buf_desc_t* buf_desc_arr,
                                       uint32_t num_desc) {
  if (!ctx || !buf_desc_arr) return MCNR_ERR_NULL_ARG;
  if (ctx->state != MCNR_DSP_API_STATE_INITIALIZED) return refuse_set_scratch();
  if (num_desc < MCNR_SCRATCH_MAX) {
    return ZR_FAIL(MCNR_ERR_INVALID_SCRATCH, "Scratch buffer descriptor array too small\n");
  }
  return set_scratch_from(ctx, buf_desc_arr);
}

int mcnr_unset_scratch(mcnr_ctx_t ctx) {
  if (!ctx) return MCNR_ERR_NULL_ARG;
  if (ctx->state != MCNR_DSP_API_STATE_SCRATCH_SET) {
    return ZR_FAIL(MCNR_ERR_CALL_SEQ,
                   "Attempting to unset scratch from incorrect state, MCNRmust be closed first.\n");
  }
  // After a failed unset the registration is gone already; only the unmapping is left to finish.
  if (!ctx->unset_failed) mcnr::mcnr_ofe_deregister_bufs(&ctx->ofe_ctx);
  if (int ret = buf_desc_grp_unmap(&ctx->scratch)) {
    ctx->unset_failed = 1;
    return ZR_FAIL(MCNR_ERR, "Unable to unmap scratch group, ret: %d\n", ret);
  }
  buf_desc_grp_destroy(&ctx->scratch);
  ctx->unset_failed = 0;
  ctx->state = MCNR_DSP_API_STATE_INITIALIZED;
  return MCNR_OK;
}
