// The engine's context: the queries a caller sizes its memory with, creation and release of a
// context, and its controls.
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/mcnr_dsp.h"
#include "engine/mcnr_dsp_open.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"
#include "foundation/os/scope_guard.h"

using mcnr::align_down;
using mcnr::align_up;
using mcnr::largest_height_alignment;
using mcnr::largest_width_alignment;

namespace {

// The frame limits of the engine itself, within which the platform's limits may narrow them.
constexpr uint32_t kMinWidth = 256;
constexpr uint32_t kMinHeight = 128;
constexpr uint32_t kMaxDim = 2048;

constexpr uint32_t kNumScratch = MCNR_SCRATCH_MAX;

// The sub-contexts in the order they are made; each undo is written next to its step.
int init_sub_contexts(mcnr_ctx* ctx, int secure) {
  if (int ret = mcnr_algo_init(&ctx->algo_ctx)) {
    return ZR_FAIL(ret, "Failed to initialize algo ctx, ret: %d\n", ret);
  }
  mcnr::ScopeGuard undo_algo{[&] { mcnr_algo_destroy(&ctx->algo_ctx); }};

  if (int ret = mcnr::mcnr_dma_init(&ctx->dma_ctx)) {
    return ZR_FAIL(ret, "Failed to initialize DMA ctx, ret: %d\n", ret);
  }
  mcnr::ScopeGuard undo_dma{[&] { mcnr::mcnr_dma_destroy(&ctx->dma_ctx); }};

  if (mcnr::mcnr_ofe_supported()) {
    if (int ret = mcnr::mcnr_ofe_init(&ctx->ofe_ctx, secure)) {
      return ZR_FAIL(ret, "Failed to initialize OFE ctx, ret: %d\n", ret);
    }
  }
  mcnr::ScopeGuard undo_ofe{[&] {
    if (mcnr::mcnr_ofe_supported()) mcnr::mcnr_ofe_destroy(&ctx->ofe_ctx);
  }};

  mcnr_algo_ctrls_t* ctrls = &ctx->ctrls.algo_ctrls;
  if (int ret = mcnr_algo_get_default_ctrls(&ctx->algo_ctx, ctrls)) {
    return ZR_FAIL(ret, "Failed to get default controls\n");
  }
  if (int ret = mcnr_algo_set_ctrls(&ctx->algo_ctx, ctrls, ctrls)) {
    return ZR_FAIL(ret, "Failed to set default controls\n");
  }

  undo_ofe.dismiss();
  undo_dma.dismiss();
  undo_algo.dismiss();
  return MCNR_OK;
}

void destroy_sub_contexts(mcnr_ctx* ctx) {
  mcnr::mcnr_dma_destroy(&ctx->dma_ctx);
  if (mcnr::mcnr_ofe_supported()) mcnr::mcnr_ofe_destroy(&ctx->ofe_ctx);
  mcnr_algo_destroy(&ctx->algo_ctx);
}

}  // namespace

uint32_t mcnr_get_ctx_size(void) { return sizeof(mcnr_ctx); }

uint32_t mcnr_get_min_width(void) { return align_up(kMinWidth, largest_width_alignment()); }

uint32_t mcnr_get_min_height(void) { return align_up(kMinHeight, largest_height_alignment()); }

uint32_t mcnr_get_max_width(void) {
  return align_down(std::min(mcnr::mcnr_ofe_get_max_width(), kMaxDim), largest_width_alignment());
}

uint32_t mcnr_get_max_height(void) {
  return align_down(std::min(mcnr::mcnr_ofe_get_max_height(), kMaxDim), largest_height_alignment());
}

int mcnr_query_gen_internal_mbi(void) { return mcnr::mcnr_ofe_supported(); }

int mcnr_query_komp_supported(void) { return 1; }

int mcnr_query_fmt_supported(int32_t fmt) {
  const int32_t linear = image_fmt_is_komp(fmt) ? image_fmt_to_komp_inv_(fmt) : fmt;
  return linear == IMAGE_FMT_NV12 || linear == IMAGE_FMT_NV21;
}

int mcnr_query_mbi_fmt_supported(int32_t mbi_fmt) {
  return mbi_fmt == MBI_FMT_OFE_DUNE_8x8 || mbi_fmt == MBI_FMT_OFE_DUNE_8x8_MV;
}

uint32_t mcnr_get_num_scratch_req(void) { return kNumScratch; }

int mcnr_get_crc_arr(mcnr_ctx_t /*ctx*/, int64_t* /*crc_arr*/, uint32_t /*size*/) {
  return MCNR_OK;
}

int mcnr_init(mcnr_ctx_t* ctx_p, int secure, void* ctx_storage) {
  if (!ctx_p) return MCNR_ERR_NULL_ARG;
  *ctx_p = nullptr;

  const bool local = !ctx_storage;
  void* storage = local ? std::malloc(sizeof(mcnr_ctx)) : ctx_storage;
  if (!storage) return ZR_FAIL(MCNR_ERR_MEM, "Unable to allocate context\n");
  // The record holds only trivial members; later calls set what they use.
  mcnr_ctx* ctx = static_cast<mcnr_ctx*>(storage);
  ctx->local = local;

  if (int ret = init_sub_contexts(ctx, secure)) {
    if (local) std::free(ctx);
    return ret;
  }
  ctx->state = MCNR_DSP_API_STATE_INITIALIZED;
  ctx->unset_failed = 0;
  ctx->cnt = 0;  // A processing call traces it before it looks at the state.
  *ctx_p = ctx;
  return MCNR_OK;
}

int mcnr_term(mcnr_ctx_t ctx) {
  if (!ctx) return MCNR_ERR_NULL_ARG;
  if (ctx->state != MCNR_DSP_API_STATE_INITIALIZED) {
    return ZR_FAIL(MCNR_ERR_CALL_SEQ, "Attempting to terminate MCNR from incorrect state\n");
  }
  destroy_sub_contexts(ctx);
  if (ctx->local) std::free(ctx);
  return MCNR_OK;
}

int mcnr_get_default_ctrls(mcnr_ctx_t ctx, mcnr_ctrls_t* ctrls) {
  if (!ctx || !ctrls) return MCNR_ERR_NULL_ARG;
  return mcnr_algo_get_default_ctrls(&ctx->algo_ctx, &ctrls->algo_ctrls);
}

int mcnr_set_ctrls(mcnr_ctx_t ctx, const mcnr_ctrls_t* ctrls) {
  if (!ctx || !ctrls) return MCNR_ERR_NULL_ARG;
  return mcnr_algo_set_ctrls(&ctx->algo_ctx, &ctx->ctrls.algo_ctrls, &ctrls->algo_ctrls);
}

int mcnr_get_ctrls(mcnr_ctx_t ctx, mcnr_ctrls_t* ctrls) {
  if (!ctx || !ctrls) return MCNR_ERR_NULL_ARG;
  *ctrls = ctx->ctrls;
  return MCNR_OK;
}
