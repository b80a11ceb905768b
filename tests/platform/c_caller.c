// Calls as a C caller may make them, with enumerations that hold values beyond their enumerators:
// C converts any int to an enumeration, where a C++ caller could not pass one without undefined
// behaviour of its own.
#include "c_caller.h"

uint32_t c_caller_framesize(int format, uint16_t width, uint16_t height, uint16_t stride) {
  const t_StDmaWrapper_FrameProp frame = {.u16H = height, .u16W = width, .u16Stride = stride};
  return nDmaWrapper_GetFramesize((t_eDmaFmt)format, &frame, 0);
}

int c_caller_refused_everywhere(int format) {
  t_StDmaWrapper_RoiAlignInfo size = {0, 0};
  const t_StDmaWrapper_RoiAlignInfo block = {64, 8};
  const t_eDmaFmt formats[] = {eDmaFmt_NV12, (t_eDmaFmt)format};
  return nDmaWrapper_GetFmtAlignment((t_eDmaFmt)format, 1, &size) == -1 &&
         nDmaWrapper_GetMinRoiSize((t_eDmaFmt)format, 1, &size) == -1 &&
         nDmaWrapper_GetRecommendedIntermBufStride((t_eDmaFmt)format, block, 1) == 0 &&
         nDmaWrapper_GetRecommendedIntermBufSize((t_eDmaFmt)format, 0, block, 1, 256) == 0 &&
         nDmaWrapper_GetDescbuffsize(formats, 2) == 0 &&
         eDmaWrapper_GetFmtType((t_eDmaFmt)format) == eDmaFmtType_Invalid &&
         c_caller_framesize(format, 64, 64, 64) == 0;
}

t_DmaWrapper_DmaEngineHandle c_caller_alloc_dma(int wait_type) {
  return hDmaWrapper_AllocDmaSpecifyWaitType((t_EDma_WaitType)wait_type);
}

ofeStatus c_caller_query_image_info(int format, ofeImageInfo* info) {
  return ofeQueryImageInfo((ofeColorFormat)format, 64, 64, info);
}

void c_caller_populate(t_StDmaWrapper_WorkDescrip* work, int format, int direction,
                       const t_StDmaWrapper_FrameProp* l2_frame,
                       const t_StDmaWrapper_FrameProp* ddr_frame) {
  nDmaWrapper_WorkDescrip_populate(work, (t_eDmaFmt)format, (t_eDmaWrapper_TransationType)direction,
                                   l2_frame, ddr_frame, 0, 0, 0);
}
