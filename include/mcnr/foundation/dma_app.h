// The DMA session layer: what one stream needs to convert frames, and one move request for each
// conversion.
//
// A session is a transfer handle (dma_transfer.h) with a read and a write engine, and one area of
// locked L2 that holds two block buffers (ping, pong) and the descriptors of both engines for each:
//
//   offset          bytes
//   0               B       ping buffers
//   B               B       pong buffers
//   2B              D       read engine descriptors for ping, then D of the write engine's
//   2B + 2D         2D      the same for pong
//   2B + 4D         < 64    slack up to a multiple of 64
//
// The second generation (vpDmaApp2_, nDmaApp2_) keeps each session in a block of its own; the first
// (nDmaApp_) keeps a single session in the module-wide words below. A session belongs to one thread
// at a time. Every line this layer logs goes out whatever the logging mask says.
#pragma once

#include <mcnr/foundation/dma_frame_prop.h>
#include <mcnr/foundation/dma_transfer.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// Modes of a transfer.
enum {
  DMA_APP_MODE_DECODE = 0,  // KOMP source, linear destination.
  DMA_APP_MODE_ENCODE = 1,  // Linear source, KOMP destination.
  DMA_APP_MODE_COPY = 2,    // Both sides in the layout that `u16FormatisKOMP` says.
};

// The L2 area of a session.
typedef struct stDmaApp_tcm_info {
  void* pVAddr_tcm_buffer_ping;  // The start of the area.
  void* pVAddr_tcm_buffer_pong;
  void* pVAddr_tcm_desc_ping;  // The read engine's descriptors, then the write engine's.
  void* pVAddr_tcm_desc_pong;
  int32_t tcm_buffer_size;        // B: one set of block buffers.
  int32_t tcm_desc_size;          // D: one engine's descriptors for one set.
  int32_t tcm_total_l2lock_size;  // The whole area.
  uint32_t region_tcm;            // Not used.
} stDmaApp_tcm_info;
typedef stDmaApp_tcm_info t_StDmaApp_tcm_info;

// A second-generation session; its handle points here.
typedef struct stDmaApp_transfer_info {
  void* pVAddr_tcm_buffer_ping;
  void* pVAddr_tcm_buffer_pong;
  void* pVAddr_tcm_desc_ping;
  void* pVAddr_tcm_desc_pong;
  int32_t tcm_buffer_size;
  int32_t tcm_desc_size;
  int32_t tcm_total_l2lock_size;
  uint32_t region_tcm;
  t_HandleDma_transfer hDmaAppHandle;
  uint8_t b_using_ext_tcm;  // 1: the caller's area, which the session neither locks nor unlocks.
} stDmaApp_transfer_info;
typedef stDmaApp_transfer_info t_StDmaApp_transfer_info;

// The frame properties of the first generation: those of t_StDmaApp2_FrameProp up to
// `u16UsePixelPadding`, always the whole frame at full width.
typedef struct stDmaApp_FrameProp {
  void* pVAddr_src[DMA_MAX_PLANES];
  uint16_t u16Src;
  void* pVAddr_dst[DMA_MAX_PLANES];
  uint16_t u16Dst;
  int16_t u16H;
  int16_t u16W;
  int16_t u16Stride;
  int16_t u16Format;
  int16_t u16FormatisKOMP;
  int16_t u16UsePixelPadding;
} stDmaApp_FrameProp;
typedef stDmaApp_FrameProp t_StDmaApp_FrameProp;

// Second generation. The L2 area is sized from `FramProp_decode`; `FramProp_encode` is not used.
// Handles given to the operations after the opens are null (refused with -1) or come from an open
// and have not been closed.

// A session that locks its own L2 area, or null with nothing held.
MCNR_API void* vpDmaApp2_open(const t_StDmaApp2_FrameProp* FramProp_decode,
                              const t_StDmaApp2_FrameProp* FramProp_encode);

// A session inside `locked_l2_size` bytes of L2 that the caller locked, or null with nothing held,
// among others when the area is smaller than nDmaApp2_RequiredLockedL2.
MCNR_API void* vpDmaApp2_open_use_ext_tcm(const t_StDmaApp2_FrameProp* FramProp_decode,
                                          const t_StDmaApp2_FrameProp* FramProp_encode,
                                          void* p_locked_l2, int locked_l2_size);

// The bytes of L2 that a session for `FramProp_decode` needs; -1 when it cannot be sized.
MCNR_API int nDmaApp2_RequiredLockedL2(const t_StDmaApp2_FrameProp* FramProp_decode,
                                       const t_StDmaApp2_FrameProp* FramProp_encode);

// Releases the session, whatever it returns: the L2 unlock's result when it unlocked, otherwise
// the transfer close's.
MCNR_API int nDmaApp2_close(void* vDma2Handle);

// Moves one frame in a DMA_APP_MODE_: 0, or the transfer layer's result. The session stays usable.
// Its L2 buffers are sized for the blocks of the frame the session was opened with: a frame whose
// blocks need larger ones, a wider frame or one at a larger stride, fails before anything moves.
MCNR_API int nDmaApp2_transfer(void* vDma2Handle, const t_StDmaApp2_FrameProp* FramProp,
                               int32_t ndecodemode);
MCNR_API int nDmaApp2_decode(void* vDma2Handle, const t_StDmaApp2_FrameProp* FramProp);
MCNR_API int nDmaApp2_encode(void* vDma2Handle, const t_StDmaApp2_FrameProp* FramProp);
MCNR_API int nDmaApp2_memcpy(void* vDma2Handle, const t_StDmaApp2_FrameProp* FramProp);

// The compression counters of the session's last frame (nDmaApp_transfer_GetStats).
MCNR_API int nDmaApp2_GetStats(void* vDma2Handle, t_StStats* Stats);

// Return 0 and do nothing else: a session's moves keep the strides they are given.
MCNR_API int nDmaApp2_Dst_stride_overwrite_Set(void* vDma2Handle, uint16_t u16DstStride);
MCNR_API int nDmaApp2_Dst_stride_overwrite_Get(void* vDma2Handle, uint16_t* u16DstStride);

// First generation: one session for the whole process, held in these two words. A close clears
// them, so that a second close or a transfer after it is refused.
MCNR_API extern t_HandleDma_transfer hDmaAppHandle;
MCNR_API extern t_StDmaApp_tcm_info st_tcm_info_encode;

// Opens the session and sets the destination-stride override to 0. `FramProp_encode` is not used.
MCNR_API int nDmaApp_open(const t_StDmaApp_FrameProp* FramProp_decode,
                          const t_StDmaApp_FrameProp* FramProp_encode);

// Sizes, locks and lays out an L2 area for `FramProp` into `stTcm_Information`; on failure the
// record is left as it was.
MCNR_API int nDmaApp_L2Lock_setup(const t_StDmaApp_FrameProp* FramProp,
                                  t_StDmaApp_tcm_info* stTcm_Information);

// Closes the transfer handle and returns the L2 unlock's result.
MCNR_API int nDmaApp_close(void);

// As the second generation's, on the module-wide session; every conversion but the plain transfer
// sets the destination-stride override back to 0 after it.
MCNR_API int nDmaApp_transfer(const t_StDmaApp_FrameProp* FramProp, int32_t ndecodemode);
MCNR_API int nDmaApp_decode(const t_StDmaApp_FrameProp* FramProp);
MCNR_API int nDmaApp_encode(const t_StDmaApp_FrameProp* FramProp);
MCNR_API int nDmaApp_memcpy(const t_StDmaApp_FrameProp* FramProp);
MCNR_API int nDmaApp_GetStats(t_StStats* Stats);

// The transfer layer's destination-stride override (nDmaApp_transfer_Dst_stride_overwrite_Set).
MCNR_API int nDmaApp_Dst_stride_overwrite_Set(uint16_t u16DstStride);
MCNR_API int nDmaApp_Dst_stride_overwrite_Get(uint16_t* u16DstStride);

MCNR_END_DECLS
