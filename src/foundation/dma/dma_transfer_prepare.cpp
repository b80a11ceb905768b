// The work descriptors of a frame: the DDR side is the whole frame, the L2 side one block buffer.
#include <mcnr/platform/kompdma.h>

#include <cstdint>
#include <optional>

#include "foundation/dma/dma_transfer_internal.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"

namespace mcnr::dma {
namespace {

constexpr int kLinear = 0;

// What one engine is prepared with: one work descriptor per plane, each over its own DDR plane.
struct EngineFrame {
  t_eDmaFmt format;
  t_eDmaWrapper_TransationType direction;
  t_StDmaWrapper_FrameProp l2;
  t_StDmaWrapper_FrameProp ddr;  // Of every plane, but for its address.
  void* const* planes;
  int32_t num_planes;
  int komp;  // The DDR side's layout.
  int pad16;
  void* ping_descriptors;
  void* pong_descriptors;
};

std::optional<t_StDmaWrapper_RoiAlignInfo> alignment(t_eDmaFmt format, int komp) {
  t_StDmaWrapper_RoiAlignInfo align{};
  if (nDmaWrapper_GetFmtAlignment(format, komp, &align) != 0) return std::nullopt;
  if (align.u16W == 0 || align.u16H == 0) return std::nullopt;
  return align;
}

// A stride rounded up to the L2 stride alignment, or nothing when that leaves 16 bits.
std::optional<uint16_t> l2_stride(uint64_t stride) {
  const uint64_t rounded = align_up(stride, kL2StrideAlignment);
  if (rounded == 0 || rounded > UINT16_MAX) return std::nullopt;
  return static_cast<uint16_t>(rounded);
}

// The library's stride for buffers of blocks `width` wide, as many rows as the linear alignment.
uint32_t recommended_stride(t_eDmaFmt format, uint32_t width, int komp) {
  const std::optional<t_StDmaWrapper_RoiAlignInfo> linear = alignment(format, kLinear);
  if (!linear || width > UINT16_MAX) return 0;
  const t_StDmaWrapper_RoiAlignInfo block{.u16W = static_cast<uint16_t>(width),
                                          .u16H = linear->u16H};
  return nDmaWrapper_GetRecommendedIntermBufStride(format, block, komp);
}

t_StDmaWrapper_FrameProp frame(uintptr_t address, int64_t width, int64_t height, uint16_t stride) {
  return {.aAddr = address,
          .u16H = static_cast<uint16_t>(height),
          .u16W = static_cast<uint16_t>(width),
          .u16Stride = stride};
}

int prepare(t_DmaWrapper_DmaEngineHandle engine, const EngineFrame& frame, uint32_t desc_bytes) {
  t_StDmaWrapper_WorkDescrip descriptors[DMA_WRAPPER_MAX_WORK_DESC] = {};
  for (int32_t i = 0; i < frame.num_planes; ++i) {
    t_StDmaWrapper_FrameProp ddr = frame.ddr;
    ddr.aAddr = reinterpret_cast<uintptr_t>(frame.planes[i]);
    if (nDmaWrapper_WorkDescrip_populate(&descriptors[i], frame.format, frame.direction, &frame.l2,
                                         &ddr, frame.komp, frame.pad16, 0) != 0) {
      return kPrepareFailed;
    }
  }
  const t_StDmaWrapper_PrepareParm prepare{
      .u32NumOfWorkDesc = static_cast<uint32_t>(frame.num_planes),
      .staWorkDesc = descriptors,
      .pPingDescBuf = frame.ping_descriptors,
      .pPongDescBuf = frame.pong_descriptors,
      .u32DescBufSize = desc_bytes};
  return nDmaWrapper_Prepare(engine, &prepare);
}

// The DDR stride of the destination: the override's, for a move between linear frames.
uint16_t destination_stride(const t_StDmaTransfer_MoveParm& parm) {
  const uint16_t stride = static_cast<uint16_t>(parm.nStride);
  const uint16_t override = dst_stride_override();
  if (override == 0 || parm.isSrcKomp || parm.isDstKomp) return stride;
  if (override >= parm.nFrameWidth) return override;
  ZR_LOG_ALWAYS(
      "***\tKOMPDMA:Err: %s: nDmaApp_transfer_Dst_stride_overwrite_Get = %d is smaller than Frame "
      "width = %d \n",
      "nDmaTransfer_PrepareWr", override, parm.nFrameWidth);
  ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: SET Frame Stride =  Frame width \n",
                "nDmaTransfer_PrepareWr");
  return static_cast<uint16_t>(parm.nFrameWidth);
}

// A block as it is read, overlaps included.
int64_t block_width(const t_StDmaTransfer_MoveParm& parm, Overlaps overlaps) {
  return int64_t{parm.nRoiWalkWidth} + overlaps.x;
}

// The stride of both sides' block buffers, for blocks as wide as those read.
std::optional<uint16_t> buffer_stride(const t_StDmaTransfer_MoveParm& parm, t_eDmaFmt format,
                                      Overlaps overlaps) {
  return l2_buffer_stride(format, parm.isSrcKomp, parm.nFrameWidth, block_width(parm, overlaps),
                          parm.nStride);
}

}  // namespace

std::optional<uint16_t> l2_buffer_stride(t_eDmaFmt format, int komp, int64_t frame_width,
                                         int64_t block_width, int64_t frame_stride) {
  if (frame_width <= block_width) {
    if (frame_stride <= 0) return std::nullopt;
    return l2_stride(frame_stride);
  }
  return recommended_l2_stride(format, komp, block_width);
}

std::optional<uint16_t> recommended_l2_stride(t_eDmaFmt format, int komp, int64_t block_width) {
  return l2_stride(recommended_stride(format, block_width, komp));
}

// The read side's buffer takes a block as it is read, overlaps included.
int prepare_read(const SessionCb& session, const t_StDmaTransfer_MoveParm& parm, t_eDmaFmt format,
                 Overlaps overlaps) {
  const std::optional<uint16_t> stride = buffer_stride(parm, format, overlaps);
  if (!stride) return kPrepareFailed;

  const int64_t width = block_width(parm, overlaps);
  const int64_t height = int64_t{parm.nRoiWalkHeight} + overlaps.y;
  const EngineFrame read{
      .format = format,
      .direction = eDmaWrapper_DdrToL2,
      .l2 = frame(parm.addrL2PhysAddr_IntermBufPing, width, height, *stride),
      .ddr = frame(0, parm.nFrameWidth, parm.nFrameHeight, static_cast<uint16_t>(parm.nStride)),
      .planes = parm.pSrc,
      .num_planes = parm.nSrc,
      .komp = parm.isSrcKomp,
      .pad16 = parm.bUse16BitPaddingInL2_RD,
      .ping_descriptors = parm.pL2VirtAddr_RdHwDescPing,
      .pong_descriptors = parm.pL2VirtAddr_RdHwDescPong};
  return prepare(session.dmaRdWrapper, read, parm.nHWDescBufSize);
}

// The write side's buffer is bounded by the block with its overlaps, rounded up to the
// destination's alignment.
int prepare_write(const SessionCb& session, const t_StDmaTransfer_MoveParm& parm, t_eDmaFmt format,
                  Overlaps overlaps) {
  const std::optional<t_StDmaWrapper_RoiAlignInfo> align = alignment(format, parm.isDstKomp);
  const std::optional<uint16_t> stride = buffer_stride(parm, format, overlaps);
  if (!align || !stride) return kPrepareFailed;
  const int64_t width = align_up(int64_t{parm.nRoiWalkWidth} + overlaps.x, align->u16W);
  const int64_t height = align_up(int64_t{parm.nRoiWalkHeight} + overlaps.y, align->u16H);
  if (width > UINT16_MAX || height > UINT16_MAX) return kPrepareFailed;
  if (parm.nFrameWidth > width) {
    // The library's stride, before the rounding.
    ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: tcm_buff_stride =  %d \n", "nDmaTransfer_PrepareWr",
                  recommended_stride(format, block_width(parm, overlaps), parm.isSrcKomp));
  }

  const EngineFrame write{
      .format = format,
      .direction = eDmaWrapper_L2ToDdr,
      .l2 = frame(parm.addrL2PhysAddr_IntermBufPing, width, height, *stride),
      .ddr = frame(0, parm.nFrameWidth, parm.nFrameHeight, destination_stride(parm)),
      .planes = parm.pDst,
      .num_planes = parm.nDst,
      .komp = parm.isDstKomp,
      .pad16 = parm.bUse16BitPaddingInL2_WR,
      .ping_descriptors = parm.pL2VirtAddr_WrHwDescPing,
      .pong_descriptors = parm.pL2VirtAddr_WrHwDescPong};
  return prepare(session.dmaWrWrapper, write, parm.nHWDescBufSize);
}

}  // namespace mcnr::dma
