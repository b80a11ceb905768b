#include "engine/mcnr_dma.h"

namespace mcnr {

uint32_t mcnr_dma_get_width_alignment() { return zr_appv1_kompdma_get_width_alignment(); }
uint32_t mcnr_dma_get_stride_alignment() { return zr_appv1_kompdma_get_stride_alignment(); }
uint32_t mcnr_dma_get_height_alignment() { return zr_appv1_kompdma_get_height_alignment(); }

int mcnr_dma_init(mcnr_dma_ctx_t* ctx) { return zr_appv1_kompdma_init(ctx); }

int mcnr_dma_open(mcnr_dma_ctx_t* ctx, const image_fmt_desc_t* desc) {
  return zr_appv1_kompdma_open(ctx, desc);
}

int mcnr_dma_decode(mcnr_dma_ctx_t* ctx, const buf_desc_t* src, const buf_desc_t* dst) {
  return zr_appv1_kompdma_decode(ctx, src, dst);
}

int mcnr_dma_encode(mcnr_dma_ctx_t* ctx, const buf_desc_t* src, const buf_desc_t* dst) {
  return zr_appv1_kompdma_encode(ctx, src, dst);
}

int mcnr_dma_enter_lpm(mcnr_dma_ctx_t* ctx) { return zr_appv1_kompdma_enter_lpm(ctx); }
int mcnr_dma_exit_lpm(mcnr_dma_ctx_t* ctx) { return zr_appv1_kompdma_exit_lpm(ctx); }

void mcnr_dma_close(mcnr_dma_ctx_t* ctx) { zr_appv1_kompdma_close(ctx); }
void mcnr_dma_destroy(mcnr_dma_ctx_t* ctx) { zr_appv1_kompdma_destroy(ctx); }

}  // namespace mcnr
