// The DMA library that moves frames between linear memory and the KOMP layout: a tiled, lossless
// compressed layout in which every tile keeps its stored size, so that a frame of any content fits
// the size reported for it.
//
// `komp` selects the layout a call is about: 1 for KOMP, 0 for linear memory.
//
// A frame moves block by block through locked L2. A read engine copies a block from a frame in
// memory (DDR) into an L2 buffer, converting from the frame's layout; a write engine copies a block
// from an L2 buffer into a frame in memory, converting to the frame's layout. One frame on one
// engine goes:
//
//   nDmaWrapper_Prepare                        the frame's work descriptors, once
//   { nDmaWrapper_Update, nDmaWrapper_Move,    aim every descriptor at the next block, start it,
//     nDmaWrapper_Wait }                       and wait for it, once per block
//   nDmaWrapper_FinishFrame                    always, also after a failure
//
// An update may be given while the engine's previous block still runs; a move needs the previous
// block waited for. A move does its work before it returns, so a wait only reports the block's
// result; the order above is still the one to keep. Engines and locked L2 are counted: there are
// engines for 16 streams of two each, and L2 for 16 sessions of frames up to 1920 pixels wide.
//
// The queries may be called from any thread. An engine is used by one thread at a time; different
// engines may be used on different threads at once.
#pragma once

#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// Formats. A plane format (_Y, _UV) is one plane of its frame format. The engines move NV12, its
// two planes and raw data (bytes, in linear memory only); Prepare refuses any other format.
typedef enum t_eDmaFmt {
  eDmaFmt_RawData = 0,
  eDmaFmt_NV12 = 1,
  eDmaFmt_NV12_Y = 2,
  eDmaFmt_NV12_UV = 3,
  eDmaFmt_P010 = 4,
  eDmaFmt_P010_Y = 5,
  eDmaFmt_P010_UV = 6,
  eDmaFmt_TP10 = 7,
  eDmaFmt_TP10_Y = 8,
  eDmaFmt_TP10_UV = 9,
  eDmaFmt_NV124R = 10,
  eDmaFmt_NV124R_Y = 11,
  eDmaFmt_NV124R_UV = 12,
  eDmaFmt_Invalid = 13,
  eDmaFmt_MAX = 14,
} t_eDmaFmt;

typedef enum t_eDmaFmt_Type {
  eDmaFmtType_RawData = 0,
  eDmaFmtType_8Bit = 1,
  eDmaFmtType_10Bit = 2,
  eDmaFmtType_Invalid = 3,
} t_eDmaFmt_Type;

// How a caller waits for an engine. Every engine here finishes a block within its move, so the
// three valid types behave alike.
typedef enum t_EDma_WaitType {
  eDmaWaitType_Polling = 0,
  eDmaWaitType_LowPowerPolling = 1,
  eDmaWaitType_Signal = 2,
  eDmaWaitType_Invalid = 3,
} t_EDma_WaitType;

// The direction of a work descriptor: a read engine's are DdrToL2, a write engine's L2ToDdr.
typedef enum eDmaWrapper_TransationType {
  eDmaWrapper_DdrToL2 = 0,
  eDmaWrapper_L2ToDdr = 1,
} eDmaWrapper_TransationType;
typedef eDmaWrapper_TransationType t_eDmaWrapper_TransationType;

enum {
  DMA_WRAPPER_MAX_WORK_DESC = 8,   // Work descriptors of one frame on one engine.
  DMA_WRAPPER_NUM_STATUS = 8,      // Counters of nDmaWrapper_DmaStatus_Get.
  DMA_WRAPPER_HW_DESC_BYTES = 64,  // L2 bytes of one work descriptor, in each of ping and pong.
};

typedef struct DmaWrapper_Engine* t_DmaWrapper_DmaEngineHandle;

// A width and a height: of an alignment, or of a block.
typedef struct stDmaWrapper_RoiAlignInfo {
  uint16_t u16W;
  uint16_t u16H;
} stDmaWrapper_RoiAlignInfo;
typedef stDmaWrapper_RoiAlignInfo t_StDmaWrapper_RoiAlignInfo;

// A block of a frame: its top left pixel, its width in pixels and its height in luma rows.
typedef struct stDmaWrapper_Roi {
  uint16_t u16X;
  uint16_t u16Y;
  uint16_t u16W;
  uint16_t u16H;
} stDmaWrapper_Roi;
typedef stDmaWrapper_Roi t_StDmaWrapper_Roi;

// One frame in memory, or one block buffer in L2. For a chroma plane format, `u16H` is still the
// frame's luma height and `u16W` its width in pixels.
//
// Linear NV12 holds its chroma plane stride x height bytes after its luma plane, both at
// `u16Stride` bytes a row. KOMP NV12 holds its chroma plane right after its luma plane, which takes
// nDmaWrapper_GetFramesize(eDmaFmt_NV12_Y, frame, 1) bytes.
//
// An L2 buffer holds one block from its start, rows `u16Stride` bytes apart; for NV12, each two
// luma rows are followed by their chroma row. Its `u16W` and `u16H` bound the blocks it takes.
typedef struct stDmaWrapper_FrameProp {
  uintptr_t aAddr;     // Of the plane, or of the frame.
  uint16_t u16H;       // Rows.
  uint16_t u16W;       // Pixels.
  uint16_t u16Stride;  // Bytes from one row to the next in linear memory and L2; unused by KOMP.
} stDmaWrapper_FrameProp;
typedef stDmaWrapper_FrameProp t_StDmaWrapper_FrameProp;

// What one work descriptor of an engine moves, as nDmaWrapper_WorkDescrip_populate fills it.
typedef struct stDmaWrapper_WorkDescrip {
  t_StDmaWrapper_FrameProp stL2Frame;
  t_StDmaWrapper_FrameProp stDdrFrame;
  uint8_t eFmt;      // t_eDmaFmt
  uint8_t eDir;      // eDmaWrapper_TransationType
  uint8_t bKomp;     // The DDR frame is in the KOMP layout.
  uint8_t bPad16;    // Pixels 16-bit padded in L2; no format moved here has them.
  uint32_t u32Rsvd;  // 0.
} stDmaWrapper_WorkDescrip;
typedef stDmaWrapper_WorkDescrip t_StDmaWrapper_WorkDescrip;

// The frame an engine is prepared for: `u32NumOfWorkDesc` descriptors (1 to 8), which Prepare
// copies, and two descriptor areas of `u32DescBufSize` bytes each (ping and pong), which the engine
// uses until the frame is finished.
typedef struct stDmaWrapper_PrepareParm {
  uint32_t u32NumOfWorkDesc;
  const t_StDmaWrapper_WorkDescrip* staWorkDesc;
  void* pPingDescBuf;
  void* pPongDescBuf;
  uint32_t u32DescBufSize;
} stDmaWrapper_PrepareParm;
typedef stDmaWrapper_PrepareParm t_StDmaWrapper_PrepareParm;

// Aims one work descriptor at a block: the block of its DDR frame and the L2 address of its buffer.
typedef struct stDmaWrapper_UpdateParm {
  t_StDmaWrapper_Roi stRoi;
  uintptr_t aCacheAddr;
} stDmaWrapper_UpdateParm;
typedef stDmaWrapper_UpdateParm t_StDmaWrapper_UpdateParm;

// Engines

// A free engine, or null when all are taken or the wait type is invalid.
MCNR_API t_DmaWrapper_DmaEngineHandle hDmaWrapper_AllocDmaSpecifyWaitType(t_EDma_WaitType type);

// Gives an engine back, ending its frame if one is open. Returns 0, or -1 (nothing released) for a
// handle that is not a taken engine.
MCNR_API int nDmaWrapper_FreeDma(t_DmaWrapper_DmaEngineHandle engine);

// Locked L2

// Locks `bytes` of L2 and returns their address, 64-byte aligned; null for 0 bytes, when that much
// is not free, or when `reserved` is not 0. Every L2 address given to an engine (descriptor areas,
// block buffers) must lie in one area locked here.
MCNR_API void* nDmaWrapper_LockCache(uint32_t reserved, uint32_t bytes);

// Unlocks an area: `address` and `bytes` as locked. Returns 0, or -1 (nothing unlocked) for any
// other pair. An area that an open frame's descriptor areas or blocks lie in must not be unlocked.
MCNR_API int nDmaWrapper_UnlockCache(void* address, uint32_t bytes);

// Sizes

// Stores the width and height alignment of `format` in the layout: frames whose width and height
// are multiples of them can be moved. Returns 0, or -1 with nothing stored for a null `align` or a
// format the layout does not hold (NV12 and its two planes are held in both layouts).
MCNR_API int nDmaWrapper_GetFmtAlignment(t_eDmaFmt format, int komp,
                                         t_StDmaWrapper_RoiAlignInfo* align);

// Stores the smallest block of `format` in the layout: 32 x 8 in KOMP (a tile), 2 x 2 in linear
// memory (a chroma pair). Answers for every format of a valid type, so that a session can be
// set up for any; returns 0, or -1 with nothing stored for a null `size` or an invalid format.
MCNR_API int nDmaWrapper_GetMinRoiSize(t_eDmaFmt format, int komp,
                                       t_StDmaWrapper_RoiAlignInfo* size);

// The L2 stride for blocks `block.u16W` pixels wide: their row bytes rounded up to 256. The same in
// both layouts. 0 for an invalid format or a zero width.
MCNR_API uint32_t nDmaWrapper_GetRecommendedIntermBufStride(t_eDmaFmt format,
                                                            t_StDmaWrapper_RoiAlignInfo block,
                                                            int komp);

// The bytes of an L2 buffer that holds one block of `block.u16H` rows at `stride`, chroma rows
// included, at two bytes a sample with `pad16`. 0 for an invalid format, a zero size, or a stride
// below the block's row bytes.
MCNR_API uint32_t nDmaWrapper_GetRecommendedIntermBufSize(t_eDmaFmt format, int pad16,
                                                          t_StDmaWrapper_RoiAlignInfo block,
                                                          int komp, uint16_t stride);

// The bytes that one engine's descriptors take in one descriptor area (ping or pong) for one work
// descriptor of each of the `count` formats: DMA_WRAPPER_HW_DESC_BYTES each. 0 for a null list, a
// count of 0 or above 8, or an invalid format.
MCNR_API uint32_t nDmaWrapper_GetDescbuffsize(const t_eDmaFmt* formats, uint32_t count);

// The bytes that one plane (a plane format) or one frame (NV12: both planes) of the given height,
// width and stride takes in the layout. In the KOMP layout the size is the most that the frame
// takes whatever its content; it does not depend on the stride, nor on a width or height rounded up
// to its alignment. In linear memory it is stride x rows. Returns 0 for what cannot be sized: a
// null frame, a format the layout does not hold, a zero width or height, a linear stride below a
// row's bytes (a chroma row of an odd width ends on a whole pair), or a size beyond 32 bits.
MCNR_API uint32_t nDmaWrapper_GetFramesize(t_eDmaFmt format, const t_StDmaWrapper_FrameProp* frame,
                                           int komp);

// RawData for raw data, 8Bit for NV12 and NV124R, 10Bit for P010 and TP10, Invalid for any other
// value.
MCNR_API t_eDmaFmt_Type eDmaWrapper_GetFmtType(t_eDmaFmt format);

// Moving

// Fills a work descriptor. `komp` is the layout of the DDR frame; the L2 buffer is always linear.
// `reserved` is 0. Returns 0, or -1 (nothing written) for a null pointer; Prepare checks the rest.
MCNR_API int nDmaWrapper_WorkDescrip_populate(t_StDmaWrapper_WorkDescrip* descriptor,
                                              t_eDmaFmt format,
                                              t_eDmaWrapper_TransationType direction,
                                              const t_StDmaWrapper_FrameProp* l2_frame,
                                              const t_StDmaWrapper_FrameProp* ddr_frame, int komp,
                                              int pad16, uint32_t reserved);

// Opens a frame on an idle engine (none, or a finished or abandoned frame with no block running)
// and writes its descriptors to both descriptor areas. Every descriptor must move in the engine's
// direction (all DdrToL2, or all L2ToDdr) a format moved in its DDR layout, without 16-bit padding,
// with nonzero sizes, an L2 stride that holds the L2 width and a linear DDR stride that holds the
// DDR width. Each descriptor area needs nDmaWrapper_GetDescbuffsize of the formats, both in locked
// L2 without overlapping. A KOMP frame to be read must carry the plane headers of its geometry.
// Returns 0, or -1 for anything else, which leaves the engine as it was.
MCNR_API int nDmaWrapper_Prepare(t_DmaWrapper_DmaEngineHandle engine,
                                 const t_StDmaWrapper_PrepareParm* prepare);

// Aims the next block: one update per work descriptor, in their order, into the descriptor area
// after the last one used (ping first). Each block must lie inside its DDR frame and fit its L2
// buffer (`u16W` x `u16H`, and the L2 area it lies in); blocks with chroma start on even columns
// and rows; a block written to KOMP covers whole tiles, those at the right and bottom frame edges
// included. Returns 0, or -1 with no block aimed.
MCNR_API int nDmaWrapper_Update(t_DmaWrapper_DmaEngineHandle engine,
                                const t_StDmaWrapper_UpdateParm* updates);

// Moves the block last aimed. Returns 0 once it has run, or -1 when it cannot start: no open frame,
// no block aimed since the last move, or the last block not waited for.
MCNR_API int nDmaWrapper_Move(t_DmaWrapper_DmaEngineHandle engine);

// Waits for the block moved last. Returns its result: 0, or -1 when it failed (a KOMP tile that
// does not decode). 0 when no block runs; -1 without an open frame.
MCNR_API int nDmaWrapper_Wait(t_DmaWrapper_DmaEngineHandle engine);

// Ends the engine's frame; a KOMP frame written is then complete, headers included. Returns 0, or
// -1 when there was no open frame, or a block of it failed or was left running (the frame still
// ends).
MCNR_API int nDmaWrapper_FinishFrame(t_DmaWrapper_DmaEngineHandle engine);

// Stores the engine's counters of its last finished frame, in this order: 1 when it moved KOMP
// tiles (else 0 and no more counts), then the tiles it moved whose stored size is at most 64, 128,
// 192, 256, 32, 96 and 160 bytes, each tile counted once in the smallest of these that holds it.
// Returns 0, or -1 with nothing stored for a handle that is not a taken engine or a null list.
MCNR_API int nDmaWrapper_DmaStatus_Get(t_DmaWrapper_DmaEngineHandle engine,
                                       uint32_t counters[DMA_WRAPPER_NUM_STATUS]);

MCNR_END_DECLS
