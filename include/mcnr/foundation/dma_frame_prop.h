// The frame properties of one direction of a DMA conversion, and the format codes that the DMA
// layers and the platform's DMA library share.
//
// The wrapper (zr_appv1_kompdma.h) fills a record from an image format descriptor; the session
// layer (dma_app.h) sizes its L2 area from it and builds every move request from it.
#pragma once

#include <mcnr/platform/api.h>
#include <mcnr/platform/kompdma.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// Format codes: the library's own, under the names that the records carry.
enum {
  eFmt_RawData = eDmaFmt_RawData,
  eFmt_NV12 = eDmaFmt_NV12,
  eFmt_NV12_Y = eDmaFmt_NV12_Y,
  eFmt_NV12_UV = eDmaFmt_NV12_UV,
  eFmt_P010 = eDmaFmt_P010,
  eFmt_P010_Y = eDmaFmt_P010_Y,
  eFmt_P010_UV = eDmaFmt_P010_UV,
  eFmt_TP10 = eDmaFmt_TP10,
  eFmt_TP10_Y = eDmaFmt_TP10_Y,
  eFmt_TP10_UV = eDmaFmt_TP10_UV,
  eFmt_NV124R = eDmaFmt_NV124R,
  eFmt_NV124R_Y = eDmaFmt_NV124R_Y,
  eFmt_NV124R_UV = eDmaFmt_NV124R_UV,
  eFmt_Invalid = eDmaFmt_Invalid,
  eFmt_MAX = eDmaFmt_MAX,
};

// Which rows of a frame a conversion moves. The halves share the block rows around the middle.
enum {
  DMA_FRAME_PORTION_WHOLE = 0,
  DMA_FRAME_PORTION_TOP_HALF = 1,
  DMA_FRAME_PORTION_BOTTOM_HALF = 2,
};

// How wide one L2 block is.
enum {
  DMA_L2_WIDTH_FULL = 0,
  DMA_L2_WIDTH_HALF = 1,
  DMA_L2_WIDTH_QUARTER = 2,
};

// The most planes a side of a conversion names.
enum { DMA_MAX_PLANES = 8 };

// Heights, widths and strides are signed 16-bit: every one must stay below 32768.
typedef struct stDmaApp2_FrameProp {
  void* pVAddr_src[DMA_MAX_PLANES];  // Virtual addresses of the source planes.
  uint16_t u16Src;                   // Source planes named.
  void* pVAddr_dst[DMA_MAX_PLANES];  // Virtual addresses of the destination planes.
  uint16_t u16Dst;                   // Destination planes named.
  int16_t u16H;                      // Rows.
  int16_t u16W;                      // Pixels.
  int16_t u16Stride;                 // Bytes per row of the linear luma plane.
  int16_t u16Format;                 // An eFmt_ code.
  int16_t u16FormatisKOMP;           // 1: the compressed side is in the KOMP layout; 0: none is.
  int16_t u16UsePixelPadding;        // 1: pixels are kept 16-bit padded in L2.
  int32_t nFramePortion;             // A DMA_FRAME_PORTION_ value.
  int16_t u16int_l2_width_sel;       // A DMA_L2_WIDTH_ value.
} stDmaApp2_FrameProp;
typedef stDmaApp2_FrameProp t_StDmaApp2_FrameProp;

MCNR_END_DECLS
