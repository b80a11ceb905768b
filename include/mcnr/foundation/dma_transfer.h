// The DMA transfer layer: a read engine and a write engine that move one frame at a time from
// memory to memory through two L2 buffers, ping and pong, either side in the KOMP layout or linear.
//
// The frame is walked in blocks, column by column from the left and down each column; while the
// read engine fills one buffer with the next block, the write engine empties the other. Both
// engines are prepared once per frame and then only re-aimed block by block.
//
// Every line this layer logs goes out whatever the logging mask says. Results are 0 for success
// and -1 for failure unless a function says otherwise.
#pragma once

#include <mcnr/foundation/dma_frame_prop.h>
#include <mcnr/platform/api.h>
#include <mcnr/platform/kompdma.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// A transfer handle: the engines of one session.
typedef void* t_HandleDma_transfer;

typedef struct stDmaTransfer_OpenParm {
  t_EDma_WaitType eWaitType;
  uint8_t bSinkEn;  // 1: a write engine as well as the read engine.
} stDmaTransfer_OpenParm;
typedef stDmaTransfer_OpenParm t_StDmaTransfer_OpenParm;

// One frame move. Addresses are the engines' (physical) addresses. Every side has one plane: a
// frame format (NV12) counts as one, the library finding its chroma from the frame's geometry.
typedef struct stDmaTransfer_MoveParm {
  void* pSrc[DMA_MAX_PLANES];      // Source planes in memory.
  void* pDst[DMA_MAX_PLANES];      // Destination planes in memory.
  void* pL2VirtAddr_RdHwDescPing;  // L2 areas of the engines' hardware descriptors.
  void* pL2VirtAddr_RdHwDescPong;
  void* pL2VirtAddr_WrHwDescPing;
  void* pL2VirtAddr_WrHwDescPong;
  uintptr_t addrL2PhysAddr_IntermBufPing;  // The two L2 block buffers.
  uintptr_t addrL2PhysAddr_IntermBufPong;
  int32_t nSrc;            // Source planes: 1.
  int32_t nDst;            // Destination planes: 1.
  int32_t nIntermBufSize;  // Bytes between the L2 buffers of successive planes.
  int32_t nHWDescBufSize;  // Bytes of one engine's descriptor area.
  int32_t nFrameWidth;     // Pixels.
  int32_t nFrameHeight;    // Rows.
  int32_t nRoiWalkWidth;   // Of a block, in pixels.
  int32_t nRoiWalkHeight;  // Of a block, in rows.
  t_eDmaFmt eFmt;
  uint8_t isSrcKomp;
  uint8_t bUse16BitPaddingInL2_RD;
  uint8_t bUse16BitPaddingInL2_WR;
  int32_t nRoiWalk_xOverlap;  // Columns read beyond every block but those of the last column.
  int32_t nRoiWalk_yOverlap;  // Rows read below every block but those of the last row.
  int32_t nDma_app_ID;        // The session layer's mode; not used by the move.
  uint8_t isDstKomp;
  int32_t nStride;        // Bytes per row of the frame in memory, on both sides.
  int32_t nFramePortion;  // A DMA_FRAME_PORTION_ value.
} stDmaTransfer_MoveParm;
typedef stDmaTransfer_MoveParm t_StDmaTransfer_MoveParm;

// The write engine's counters of its last frame: whether it wrote KOMP tiles, then how many tiles
// it stored in at most 64, 128, 192, 256, 32, 96 and 160 bytes.
typedef struct StStats {
  uint32_t eValid;
  uint32_t u32Num64BComp;
  uint32_t u32Num128BComp;
  uint32_t u32Num192BComp;
  uint32_t u32Num256BComp;
  uint32_t u32Num32BComp;
  uint32_t u32Num96BComp;
  uint32_t u32Num160BComp;
} StStats;
typedef StStats t_StStats;

// Takes the engines; null, with everything given back, when one cannot be had.
MCNR_API t_HandleDma_transfer hDmaTransfer_Open(t_StDmaTransfer_OpenParm stParm);

// Gives the engines back. Returns the last engine release's result; -1 for a null handle.
MCNR_API int nDmaTransfer_Close(t_HandleDma_transfer handle);

// Moves one frame, or with no write engine only reads its blocks into L2. Returns 0 once every
// block has moved; -1 for a null handle, a format the layer cannot move, a request that breaks the
// walk's limits (below) or a failure of an engine, after which no frame is left open on either
// engine and the destination holds whatever was written.
//
// The limits: one plane per side; block width and height positive; the first block, overlaps
// included, inside the frame; overlaps not negative and no wider or taller than the last block
// column or row; a top-half walk, overlap included, inside the frame; 16-bit sizes, and L2 strides
// that still fit 16 bits when rounded up to 256.
//
// The overlaps are the request's own, so moves on different handles may run on different threads
// at once.
MCNR_API int nDmaTransfer_Move(t_HandleDma_transfer handle, t_StDmaTransfer_MoveParm stParm);

// Fills the t_StStats at `Stats` from the write engine's counters and returns the library's result.
// Without a write engine only `eValid` is set, to 0, and the result is 0. -1 for a null argument.
MCNR_API int nDmaApp_transfer_GetStats(t_HandleDma_transfer handle, void* Stats);

// The destination stride of linear-to-linear moves; 0, the initial value, leaves the request's. A
// stride below the frame width is taken as the width. Shared by all handles. Both return 0; the
// second -1 for a null pointer.
MCNR_API int nDmaApp_transfer_Dst_stride_overwrite_Set(uint16_t u16DstStride);
MCNR_API int nDmaApp_transfer_Dst_stride_overwrite_Get(uint16_t* u16DstStride);

MCNR_END_DECLS
