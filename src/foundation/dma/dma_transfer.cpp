// The transfer handle and the frame move.
#include <mcnr/foundation/dma_transfer.h>
#include <mcnr/platform/kompdma.h>

#include <atomic>
#include <cstdlib>

#include "foundation/dma/dma_transfer_internal.h"
#include "foundation/os/log.h"
#include "foundation/os/scope_guard.h"

namespace mcnr::dma {
namespace {

// The override is the one word that moves on different handles share; any thread may set it.
std::atomic<uint16_t> u16OverWriteDstStride;

constexpr int kFailed = -1;

SessionCb* session_of(t_HandleDma_transfer handle) { return static_cast<SessionCb*>(handle); }

// A TP10-family frame is linear on one side as its P010-family twin, which lies three codes lower.
bool is_tp10_family(t_eDmaFmt format) {
  return format == eDmaFmt_TP10 || format == eDmaFmt_TP10_Y || format == eDmaFmt_TP10_UV;
}
constexpr int kTp10ToP010 = eDmaFmt_TP10 - eDmaFmt_P010;

// The format a side is prepared in: the request's, or the P010 twin for the linear side of a
// conversion from or to TP10.
t_eDmaFmt side_format(t_eDmaFmt format, bool this_side_komp, bool other_side_komp) {
  if (!is_tp10_family(format) || this_side_komp || !other_side_komp) return format;
  return static_cast<t_eDmaFmt>(format - kTp10ToP010);
}

bool valid_format(t_eDmaFmt format, const char* function) {
  if (eDmaWrapper_GetFmtType(format) != eDmaFmtType_Invalid) return true;
  ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: Invalid format type selected\n", function);
  return false;
}

// The wait type that a caller's code names; eDmaWaitType_Invalid, which the library refuses, for
// one that names none.
t_EDma_WaitType wait_type(const t_EDma_WaitType& type) {
  return named_or_none(enum_code(type), eDmaWaitType_Polling, eDmaWaitType_Invalid);
}

// Prepares both engines and walks the frame. Returns the preparations' result, or -1.
int prepare_and_walk(const SessionCb& session, const t_StDmaTransfer_MoveParm& parm) {
  const Overlaps overlaps{.x = static_cast<uint16_t>(parm.nRoiWalk_xOverlap),
                          .y = static_cast<uint16_t>(parm.nRoiWalk_yOverlap)};
  const t_eDmaFmt read_format = side_format(parm.eFmt, parm.isSrcKomp, parm.isDstKomp);
  if (!valid_format(read_format, "nDmaTransfer_Move")) return kFailed;
  int result = prepare_read(session, parm, read_format, overlaps);
  if (result == kPrepareFailed) return kFailed;

  if (session.dmaWrWrapper) {
    const t_eDmaFmt write_format = side_format(parm.eFmt, parm.isDstKomp, parm.isSrcKomp);
    if (!valid_format(write_format, "nDmaTransfer_Move")) return kFailed;
    result = prepare_write(session, parm, write_format, overlaps);
    if (result == kPrepareFailed) return kFailed;
  }
  return walk_frame(session, parm, overlaps) == 0 ? result : kFailed;
}

// Ends the frame on both engines, whatever state it is in, and tells whether both ended cleanly.
bool finish_frames(const SessionCb& session) {
  const bool read = nDmaWrapper_FinishFrame(session.dmaRdWrapper) == 0;
  const bool write = !session.dmaWrWrapper || nDmaWrapper_FinishFrame(session.dmaWrWrapper) == 0;
  return read && write;
}

}  // namespace

uint16_t dst_stride_override() { return u16OverWriteDstStride.load(std::memory_order_relaxed); }

}  // namespace mcnr::dma

using namespace mcnr::dma;

t_HandleDma_transfer hDmaTransfer_Open(t_StDmaTransfer_OpenParm stParm) {
  auto* session = static_cast<SessionCb*>(std::malloc(sizeof(SessionCb)));
  if (!session) {
    ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: Could not allocate mem to store session control block\n",
                  __func__);
    return nullptr;
  }
  *session = {};
  mcnr::ScopeGuard undo_session{[&] { std::free(session); }};

  const t_EDma_WaitType wait = wait_type(stParm.eWaitType);
  session->dmaRdWrapper = hDmaWrapper_AllocDmaSpecifyWaitType(wait);
  if (!session->dmaRdWrapper) {
    ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: Failed to allocate Read DMA Engine\n", __func__);
    return nullptr;
  }
  mcnr::ScopeGuard undo_read{[&] { nDmaWrapper_FreeDma(session->dmaRdWrapper); }};

  if (stParm.bSinkEn) {
    session->dmaWrWrapper = hDmaWrapper_AllocDmaSpecifyWaitType(wait);
    if (!session->dmaWrWrapper) {
      ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: Failed to allocate Write DMA Engine\n", __func__);
      return nullptr;
    }
  }

  undo_read.dismiss();
  undo_session.dismiss();
  return session;
}

int nDmaTransfer_Close(t_HandleDma_transfer handle) {
  if (!handle) {
    ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: Invalid handle provided\n", __func__);
    return kFailed;
  }
  SessionCb* session = session_of(handle);
  int result = nDmaWrapper_FreeDma(session->dmaRdWrapper);
  if (session->dmaWrWrapper) result = nDmaWrapper_FreeDma(session->dmaWrWrapper);
  std::free(session);
  return result;
}

int nDmaTransfer_Move(t_HandleDma_transfer handle, t_StDmaTransfer_MoveParm stParm) {
  if (!handle) {
    ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: Invalid handle provided\n", __func__);
    return kFailed;
  }
  stParm.eFmt = dma_format(mcnr::enum_code(stParm.eFmt));
  // Raw data moves as rows of bytes, which is what a luma plane is.
  if (stParm.eFmt == eDmaFmt_RawData) stParm.eFmt = eDmaFmt_NV12_Y;
  if (!valid_format(stParm.eFmt, __func__)) return kFailed;
  if (!move_within_limits(stParm)) {
    ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: Request outside the limits of the walk\n", __func__);
    return kFailed;
  }

  const SessionCb& session = *session_of(handle);
  const int result = prepare_and_walk(session, stParm);
  const bool finished = finish_frames(session);
  return finished ? result : kFailed;
}

int nDmaApp_transfer_GetStats(t_HandleDma_transfer handle, void* Stats) {
  if (!handle || !Stats) return kFailed;
  auto* stats = static_cast<t_StStats*>(Stats);
  const SessionCb& session = *session_of(handle);
  if (!session.dmaWrWrapper) {
    stats->eValid = 0;
    return 0;
  }

  uint32_t counters[DMA_WRAPPER_NUM_STATUS] = {};
  const int result = nDmaWrapper_DmaStatus_Get(session.dmaWrWrapper, counters);
  uint32_t* const fields[DMA_WRAPPER_NUM_STATUS] = {&stats->eValid,         &stats->u32Num64BComp,
                                                    &stats->u32Num128BComp, &stats->u32Num192BComp,
                                                    &stats->u32Num256BComp, &stats->u32Num32BComp,
                                                    &stats->u32Num96BComp,  &stats->u32Num160BComp};
  for (int i = 0; i < DMA_WRAPPER_NUM_STATUS; ++i) {
    *fields[i] = counters[i];
    ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: nDmaWrapper_DmaStatus_Get pstDmaStatus[%d]=%d\n", __func__,
                  i, static_cast<int>(counters[i]));
  }
  return result;
}

int nDmaApp_transfer_Dst_stride_overwrite_Set(uint16_t u16DstStride) {
  u16OverWriteDstStride.store(u16DstStride, std::memory_order_relaxed);
  return 0;
}

int nDmaApp_transfer_Dst_stride_overwrite_Get(uint16_t* u16DstStride) {
  if (!u16DstStride) return kFailed;
  *u16DstStride = dst_stride_override();
  return 0;
}
