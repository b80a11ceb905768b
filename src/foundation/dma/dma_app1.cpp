// The first generation: one session for the whole process, in module-wide words.
#include <mcnr/foundation/dma_app.h>
#include <mcnr/platform/kompdma.h>

#include <algorithm>
#include <optional>

#include "foundation/dma/dma_app_internal.h"
#include "foundation/os/log.h"

t_HandleDma_transfer hDmaAppHandle;
t_StDmaApp_tcm_info st_tcm_info_encode;

namespace mcnr::dma {
namespace {

constexpr int kFailed = -1;

// The first generation's frames are whole frames walked at full width.
t_StDmaApp2_FrameProp second_generation(const t_StDmaApp_FrameProp& prop) {
  t_StDmaApp2_FrameProp frame{};
  std::copy_n(prop.pVAddr_src, DMA_MAX_PLANES, frame.pVAddr_src);
  std::copy_n(prop.pVAddr_dst, DMA_MAX_PLANES, frame.pVAddr_dst);
  frame.u16Src = prop.u16Src;
  frame.u16Dst = prop.u16Dst;
  frame.u16H = prop.u16H;
  frame.u16W = prop.u16W;
  frame.u16Stride = prop.u16Stride;
  frame.u16Format = prop.u16Format;
  frame.u16FormatisKOMP = prop.u16FormatisKOMP;
  frame.u16UsePixelPadding = prop.u16UsePixelPadding;
  frame.nFramePortion = DMA_FRAME_PORTION_WHOLE;
  frame.u16int_l2_width_sel = DMA_L2_WIDTH_FULL;
  return frame;
}

// A conversion, after which the destination-stride override is off again.
int convert(const t_StDmaApp_FrameProp* prop, int32_t mode) {
  const int result = nDmaApp_transfer(prop, mode);
  nDmaApp_transfer_Dst_stride_overwrite_Set(0);
  return result;
}

}  // namespace
}  // namespace mcnr::dma

using namespace mcnr::dma;

int nDmaApp_open(const t_StDmaApp_FrameProp* FramProp_decode,
                 const t_StDmaApp_FrameProp* /*FramProp_encode*/) {
  if (!FramProp_decode || hDmaAppHandle) return kFailed;
  hDmaAppHandle = hDmaTransfer_Open({.eWaitType = eDmaWaitType_Polling, .bSinkEn = 1});
  nDmaApp_transfer_Dst_stride_overwrite_Set(0);
  if (!hDmaAppHandle) {
    ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: Failed to open session to start\n", __func__);
    return kFailed;
  }
  if (nDmaApp_L2Lock_setup(FramProp_decode, &st_tcm_info_encode) != 0) {
    nDmaTransfer_Close(hDmaAppHandle);
    hDmaAppHandle = nullptr;
    return kFailed;
  }
  return 0;
}

int nDmaApp_L2Lock_setup(const t_StDmaApp_FrameProp* FramProp,
                         t_StDmaApp_tcm_info* stTcm_Information) {
  if (!FramProp || !stTcm_Information) return kFailed;
  const std::optional<L2Partitions> sizes = l2_partitions(second_generation(*FramProp));
  if (!sizes) return kFailed;
  void* area = nDmaWrapper_LockCache(0, sizes->total);
  if (!area) return kFailed;
  *stTcm_Information = lay_out_l2(area, *sizes);
  return 0;
}

int nDmaApp_close() {
  if (!hDmaAppHandle) return kFailed;
  nDmaTransfer_Close(hDmaAppHandle);
  const int result = nDmaWrapper_UnlockCache(st_tcm_info_encode.pVAddr_tcm_buffer_ping,
                                             st_tcm_info_encode.tcm_total_l2lock_size);
  hDmaAppHandle = nullptr;
  st_tcm_info_encode = {};
  return result;
}

int nDmaApp_transfer(const t_StDmaApp_FrameProp* FramProp, int32_t ndecodemode) {
  if (!FramProp) return kFailed;
  return transfer(hDmaAppHandle, st_tcm_info_encode, second_generation(*FramProp), ndecodemode,
                  __func__);
}

int nDmaApp_decode(const t_StDmaApp_FrameProp* FramProp) {
  return convert(FramProp, DMA_APP_MODE_DECODE);
}

int nDmaApp_encode(const t_StDmaApp_FrameProp* FramProp) {
  return convert(FramProp, DMA_APP_MODE_ENCODE);
}

int nDmaApp_memcpy(const t_StDmaApp_FrameProp* FramProp) {
  return convert(FramProp, DMA_APP_MODE_COPY);
}

int nDmaApp_GetStats(t_StStats* Stats) { return nDmaApp_transfer_GetStats(hDmaAppHandle, Stats); }

int nDmaApp_Dst_stride_overwrite_Set(uint16_t u16DstStride) {
  return nDmaApp_transfer_Dst_stride_overwrite_Set(u16DstStride);
}

int nDmaApp_Dst_stride_overwrite_Get(uint16_t* u16DstStride) {
  return nDmaApp_transfer_Dst_stride_overwrite_Get(u16DstStride);
}
