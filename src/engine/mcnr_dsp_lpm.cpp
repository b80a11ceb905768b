// Low-power mode: an open stream gives its two hardware sessions back between frames and takes
// them again, keeping everything else, so that its sequence carries on.
//
// The DMA session goes first in both directions, and a failure of the optical-flow session undoes
// the DMA step, so a failed call leaves both sessions as they were, unless the DMA session's
// release fails (it is gone all the same) or its undo does.
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/filter/mcnr_ret.h>

#include "engine/mcnr_dsp.h"
#include "engine/mcnr_dsp_ofe.h"
#include "engine/mcnr_dsp_open.h"
#include "foundation/os/log.h"

int mcnr_enter_lpm(mcnr_ctx_t ctx) {
  if (!ctx) return MCNR_ERR_NULL_ARG;
  if (ctx->state != MCNR_DSP_API_STATE_OPENED) {
    return ZR_FAIL(MCNR_ERR_CALL_SEQ,
                   "%s: Attempting to enter low power mode from an incorrect state\n", __func__);
  }
  if (ctx->lpm) return MCNR_OK;

  const bool komp_en = mcnr::is_komp_en(ctx->open_params);
  const bool ofe_en = mcnr::is_ofe_en(ctx->open_params);
  // A pass that a pipelined call left running uses the session; its result stays for the next
  // frame.
  if (ofe_en) mcnr::ofe_thread_wait_until_done(ctx);
  if (komp_en) {
    if (int ret = mcnr::mcnr_dma_enter_lpm(&ctx->dma_ctx)) {
      return ZR_FAIL(ret, "%s: Failed to enter DMA low power mode\n", __func__);
    }
  }
  if (ofe_en) {
    if (int ret = mcnr::mcnr_ofe_enter_lpm(&ctx->ofe_ctx)) {
      ZR_LOG_ERROR("%s: Failed to enter OFE low power mode\n", __func__);
      if (komp_en) mcnr::mcnr_dma_exit_lpm(&ctx->dma_ctx);
      return ret;
    }
  }
  ctx->lpm = 1;
  return MCNR_OK;
}

// No pass can be pending here: frames are refused in low-power mode.
int mcnr_exit_lpm(mcnr_ctx_t ctx) {
  if (!ctx) return MCNR_ERR_NULL_ARG;
  if (ctx->state != MCNR_DSP_API_STATE_OPENED) {
    return ZR_FAIL(MCNR_ERR_CALL_SEQ,
                   "%s: Attempting to exit low power mode from an incorrect state\n", __func__);
  }
  if (!ctx->lpm) return MCNR_OK;

  const bool komp_en = mcnr::is_komp_en(ctx->open_params);
  if (komp_en) {
    if (int ret = mcnr::mcnr_dma_exit_lpm(&ctx->dma_ctx)) {
      return ZR_FAIL(ret, "%s: Failed to exit DMA low power mode\n", __func__);
    }
  }
  if (mcnr::is_ofe_en(ctx->open_params)) {
    if (int ret = mcnr::mcnr_ofe_exit_lpm(&ctx->ofe_ctx)) {
      ZR_LOG_ERROR("%s: Failed to exit OFE low power mode\n", __func__);
      if (komp_en) mcnr::mcnr_dma_enter_lpm(&ctx->dma_ctx);
      return ret;
    }
  }
  ctx->lpm = 0;
  return MCNR_OK;
}
