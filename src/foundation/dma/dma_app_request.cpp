// One conversion as one frame move: engine addresses of the frame and of the session's L2 area.
#include <mcnr/platform/kompdma.h>
#include <mcnr/platform/nuko.h>

#include <cstdint>
#include <optional>

#include "foundation/dma/dma_app_internal.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"

namespace mcnr::dma {
namespace {

constexpr int kFailed = -1;

// The address by which the engines know `address`.
uintptr_t physical_address(const void* address) {
  return nuko_lookup_physaddr(reinterpret_cast<nuko_addr_t>(address));
}

void* physical(const void* address) { return reinterpret_cast<void*>(physical_address(address)); }

// Which sides of a move have a property of the compressed side: its layout, its padding. A decode
// reads the compressed side, an encode writes it, a copy has it on both.
struct Sides {
  bool source;
  bool destination;
};

Sides compressed_sides(int32_t mode, bool property) {
  return {.source = property && mode != DMA_APP_MODE_ENCODE,
          .destination = property && mode != DMA_APP_MODE_DECODE};
}

std::optional<t_StDmaTransfer_MoveParm> move_request(const t_StDmaApp_tcm_info& tcm,
                                                     const t_StDmaApp2_FrameProp& prop,
                                                     int32_t mode) {
  // The fields are signed: a width past 32767 arrives negative, which the rounding to whole tiles
  // would make one tile wide.
  if (prop.u16W <= 0 || prop.u16H <= 0) return std::nullopt;
  const bool komp = prop.u16FormatisKOMP == 1;
  const std::optional<t_StDmaWrapper_RoiAlignInfo> min = min_block(prop);
  if (!min) return std::nullopt;
  const t_eDmaFmt format = format_of(prop);
  const Sides komp_side = compressed_sides(mode, komp);
  const Sides padded = compressed_sides(mode, prop.u16UsePixelPadding != 0);

  t_StDmaTransfer_MoveParm parm{};
  for (int i = 0; i < DMA_MAX_PLANES; ++i) {
    parm.pSrc[i] = physical(prop.pVAddr_src[i]);
    parm.pDst[i] = physical(prop.pVAddr_dst[i]);
  }
  parm.pL2VirtAddr_RdHwDescPing = tcm.pVAddr_tcm_desc_ping;
  parm.pL2VirtAddr_RdHwDescPong = tcm.pVAddr_tcm_desc_pong;
  parm.pL2VirtAddr_WrHwDescPing =
      static_cast<uint8_t*>(tcm.pVAddr_tcm_desc_ping) + tcm.tcm_desc_size;
  parm.pL2VirtAddr_WrHwDescPong =
      static_cast<uint8_t*>(tcm.pVAddr_tcm_desc_pong) + tcm.tcm_desc_size;
  parm.addrL2PhysAddr_IntermBufPing = physical_address(tcm.pVAddr_tcm_buffer_ping);
  parm.addrL2PhysAddr_IntermBufPong = physical_address(tcm.pVAddr_tcm_buffer_pong);
  parm.nSrc = prop.u16Src;
  parm.nDst = prop.u16Dst;
  parm.nIntermBufSize = tcm.tcm_buffer_size;
  parm.nHWDescBufSize = tcm.tcm_desc_size;
  parm.nFrameWidth = moved_width(prop, *min, prop.u16W);
  parm.nFrameHeight = prop.u16H;
  parm.nRoiWalkWidth = moved_width(prop, *min, walk_width(prop));
  parm.nRoiWalkHeight = min->u16H;
  parm.eFmt = format;
  parm.isSrcKomp = komp_side.source;
  parm.bUse16BitPaddingInL2_RD = padded.source;
  parm.bUse16BitPaddingInL2_WR = padded.destination;
  parm.nRoiWalk_xOverlap = 0;
  parm.nRoiWalk_yOverlap = 0;
  parm.nDma_app_ID = mode;
  parm.isDstKomp = komp_side.destination;
  parm.nStride = prop.u16Stride;
  parm.nFramePortion = prop.nFramePortion;
  return parm;
}

void report_failure(const t_StDmaTransfer_MoveParm& parm, const char* function) {
  ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: %s: Error: Failed to copy memory\n", function, function);
  ZR_LOG_ALWAYS(
      "***\tKOMPDMA:Err: %s: pL2VirtAddr_RdHwDescPing = 0x%x,  pL2VirtAddr_RdHwDescPong = 0x%x\n",
      function, low32(parm.pL2VirtAddr_RdHwDescPing), low32(parm.pL2VirtAddr_RdHwDescPong));
  ZR_LOG_ALWAYS(
      "***\tKOMPDMA:Err: %s: pL2VirtAddr_WrHwDescPing = 0x%x,  pL2VirtAddr_WrHwDescPong = 0x%x\n",
      function, low32(parm.pL2VirtAddr_WrHwDescPing), low32(parm.pL2VirtAddr_WrHwDescPong));
  ZR_LOG_ALWAYS(
      "***\tKOMPDMA:Err: %s: addrL2PhysAddr_IntermBufPing = 0x%x,  addrL2PhysAddr_IntermBufPong = "
      "0x%x\n",
      function, static_cast<unsigned int>(parm.addrL2PhysAddr_IntermBufPing),
      static_cast<unsigned int>(parm.addrL2PhysAddr_IntermBufPong));
}

// Whether the blocks of `prop`'s walk fit the buffers of a session's area, and its descriptors the
// descriptor areas; a wider frame's would reach past them.
bool fits_session(const t_StDmaApp_tcm_info& tcm, const t_StDmaApp2_FrameProp& prop) {
  const std::optional<L2Partitions> needed = l2_partitions(prop);
  return needed && needed->buffer_size <= tcm.tcm_buffer_size &&
         needed->desc_size <= tcm.tcm_desc_size;
}

bool valid_mode(int32_t mode) {
  return mode == DMA_APP_MODE_DECODE || mode == DMA_APP_MODE_ENCODE || mode == DMA_APP_MODE_COPY;
}

}  // namespace

int32_t moved_width(const t_StDmaApp2_FrameProp& prop, const t_StDmaWrapper_RoiAlignInfo& min,
                    int32_t width) {
  return prop.u16FormatisKOMP == 1 ? align_up(width, int32_t{min.u16W}) : width;
}

int transfer(t_HandleDma_transfer handle, const t_StDmaApp_tcm_info& tcm,
             const t_StDmaApp2_FrameProp& prop, int32_t mode, const char* function) {
  if (!valid_mode(mode) || !fits_session(tcm, prop)) return kFailed;
  const std::optional<t_StDmaTransfer_MoveParm> parm = move_request(tcm, prop, mode);
  if (!parm) return kFailed;
  const int result = nDmaTransfer_Move(handle, *parm);
  if (result != 0) report_failure(*parm, function);
  return result;
}

}  // namespace mcnr::dma
