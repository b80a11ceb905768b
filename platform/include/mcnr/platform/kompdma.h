// The DMA library that moves frames between linear memory and the KOMP layout: a tiled, lossless
// compressed layout in which every tile keeps its stored size, so that a frame of any content fits
// the size reported for it.
//
// `komp` selects the layout a call is about: 1 for KOMP, 0 for linear memory. The queries may be
// called from any thread.
#pragma once

#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// Formats. A plane format (_Y, _UV) is one plane of its frame format.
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

// A width and a height: of an alignment, or of a block.
typedef struct stDmaWrapper_RoiAlignInfo {
  uint16_t u16W;
  uint16_t u16H;
} stDmaWrapper_RoiAlignInfo;
typedef stDmaWrapper_RoiAlignInfo t_StDmaWrapper_RoiAlignInfo;

// One frame in memory. For a chroma plane format, `u16H` is still the frame's luma height.
typedef struct stDmaWrapper_FrameProp {
  uintptr_t aAddr;     // Of the plane, or of the frame.
  uint16_t u16H;       // Rows.
  uint16_t u16W;       // Pixels.
  uint16_t u16Stride;  // Bytes from one row to the next in linear memory; unused by KOMP.
} stDmaWrapper_FrameProp;
typedef stDmaWrapper_FrameProp t_StDmaWrapper_FrameProp;

// Stores the width and height alignment of `format` in the layout: frames whose width and height
// are multiples of them can be moved. Returns 0, or -1 with nothing stored for a null `align` or a
// format the layout does not hold (NV12 and its two planes are held in both layouts).
MCNR_API int nDmaWrapper_GetFmtAlignment(t_eDmaFmt format, int komp,
                                         t_StDmaWrapper_RoiAlignInfo* align);

// The bytes that one plane (a plane format) or one frame (NV12: both planes) of the given height,
// width and stride takes in the layout. In the KOMP layout the size is the most that the frame
// takes whatever its content; it does not depend on the stride, nor on a width or height rounded up
// to its alignment. In linear memory it is stride x rows. Returns 0 for what cannot be sized: a
// null frame, a format the layout does not hold, a zero width or height, a linear stride below the
// width, or a size beyond 32 bits.
MCNR_API uint32_t nDmaWrapper_GetFramesize(t_eDmaFmt format, const t_StDmaWrapper_FrameProp* frame,
                                           int komp);

MCNR_END_DECLS
