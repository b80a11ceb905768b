// The engine's only road to the KOMP DMA wrapper. Each forwarder passes its arguments to the
// wrapper's operation of the same name and returns its result; none checks, logs or keeps state.
// The wrapper refuses no call out of order: the engine's state machine keeps the order open, then
// conversions and low-power changes, then close.
#pragma once

#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/foundation/zr_appv1_kompdma.h>

#include <cstdint>

typedef zr_appv1_kompdma_ctx_t mcnr_dma_ctx_t;

namespace mcnr {

uint32_t mcnr_dma_get_width_alignment();
uint32_t mcnr_dma_get_stride_alignment();
uint32_t mcnr_dma_get_height_alignment();

int mcnr_dma_init(mcnr_dma_ctx_t* ctx);
// Opens the session for linear NV12 frames of `desc`.
int mcnr_dma_open(mcnr_dma_ctx_t* ctx, const image_fmt_desc_t* desc);
int mcnr_dma_decode(mcnr_dma_ctx_t* ctx, const buf_desc_t* src, const buf_desc_t* dst);
int mcnr_dma_encode(mcnr_dma_ctx_t* ctx, const buf_desc_t* src, const buf_desc_t* dst);
int mcnr_dma_enter_lpm(mcnr_dma_ctx_t* ctx);
int mcnr_dma_exit_lpm(mcnr_dma_ctx_t* ctx);
// The session is gone afterwards, whatever the wrapper reports.
void mcnr_dma_close(mcnr_dma_ctx_t* ctx);
void mcnr_dma_destroy(mcnr_dma_ctx_t* ctx);

}  // namespace mcnr
