// The KOMP DMA wrapper: converts whole NV12 or NV21 frames between linear memory and the KOMP
// compressed layout with the platform's DMA engines.
//
// A decode turns a KOMP frame into a linear frame, an encode a linear frame into a KOMP frame. The
// open validates the linear geometry and takes one DMA session (engines and locked L2) for the life
// of the stream; low-power mode gives the session back and takes it again with the same sizes.
// A linear frame holds its chroma rows right after its `height` luma rows, all at the luma stride.
//
// Results are 0 for success and 1 for failure. One call at a time per context; contexts are
// independent and may be used on different threads at once.
#pragma once

#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/dma_frame_prop.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

typedef struct zr_appv1_kompdma_ctx_t {
  void* hndl;                      // The session; null while none is held.
  t_StDmaApp2_FrameProp stDecode;  // KOMP source, linear destination.
  t_StDmaApp2_FrameProp stEncode;  // Linear source, KOMP destination.
  struct {
    t_StDmaApp2_FrameProp st;  // What the session was opened with, to reopen it.
  } lpm;
} zr_appv1_kompdma_ctx_t;

// The geometry that the open accepts: widths multiples of 32 from 32, heights multiples of 8 from
// 16, luma strides multiples of 256, each below 32768.
MCNR_API uint32_t zr_appv1_kompdma_get_width_alignment(void);
MCNR_API uint32_t zr_appv1_kompdma_get_height_alignment(void);
MCNR_API uint32_t zr_appv1_kompdma_get_stride_alignment(void);
MCNR_API uint32_t zr_appv1_kompdma_get_min_width(void);
MCNR_API uint32_t zr_appv1_kompdma_get_min_height(void);

// Readies a context: no session is held. Returns 0, or 1 for a null `ctx`.
MCNR_API int zr_appv1_kompdma_init(zr_appv1_kompdma_ctx_t* ctx);

// Does nothing: a held session must be closed first.
MCNR_API void zr_appv1_kompdma_destroy(zr_appv1_kompdma_ctx_t* ctx);

// Opens the session for frames of one linear NV12 or NV21 descriptor, in both directions: its
// width, height and luma stride, the frames lying as said above whatever its planes say. Fails,
// holding nothing, for a descriptor outside the geometry above, while a session is held, or when
// the engines or the L2 cannot be had.
MCNR_API int zr_appv1_kompdma_open(zr_appv1_kompdma_ctx_t* ctx, const image_fmt_desc_t* desc);

// As the open, with a geometry for each direction and one session sized for the larger of the two.
MCNR_API int zr_appv1_kompdma_open_dual_desc(zr_appv1_kompdma_ctx_t* ctx,
                                             const image_fmt_desc_t* desc_decode,
                                             const image_fmt_desc_t* desc_encode);

// Convert the frame in `src` into `dst`. The data cache is first written back and invalidated over
// the source, and for a decode over the destination too. The KOMP buffer must hold the KOMP frame
// size of the geometry (zr_appv1_image_dsp_utils_get_komp_frame_size), the linear one stride x
// height x 3/2 bytes. Fail without a session, for a null address or a buffer too small, and when
// the DMA fails: bytes that are not a KOMP frame fail the decode or give some picture. On failure
// the destination's content is undefined, but nothing outside the two buffers is touched, and the
// session stays usable.
MCNR_API int zr_appv1_kompdma_decode(zr_appv1_kompdma_ctx_t* ctx, const buf_desc_t* src,
                                     const buf_desc_t* dst);
MCNR_API int zr_appv1_kompdma_encode(zr_appv1_kompdma_ctx_t* ctx, const buf_desc_t* src,
                                     const buf_desc_t* dst);

// Give the session back, for low-power mode or for good. The session is gone even when they fail;
// without one they do nothing and return 0.
MCNR_API int zr_appv1_kompdma_enter_lpm(zr_appv1_kompdma_ctx_t* ctx);
MCNR_API int zr_appv1_kompdma_close(zr_appv1_kompdma_ctx_t* ctx);

// Takes the session again, with the geometry of the last successful open. Fails while a session is
// held; after a failure it may be tried again.
MCNR_API int zr_appv1_kompdma_exit_lpm(zr_appv1_kompdma_ctx_t* ctx);

MCNR_END_DECLS
