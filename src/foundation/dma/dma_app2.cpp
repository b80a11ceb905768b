// Sessions of the second generation, each in a block of its own.
#include <mcnr/foundation/dma_app.h>
#include <mcnr/platform/kompdma.h>

#include <cstdlib>
#include <optional>

#include "foundation/dma/dma_app_internal.h"
#include "foundation/os/log.h"
#include "foundation/os/scope_guard.h"

namespace mcnr::dma {
namespace {

constexpr int kFailed = -1;

t_StDmaApp_transfer_info* session_of(void* handle) {
  return static_cast<t_StDmaApp_transfer_info*>(handle);
}

t_StDmaApp_tcm_info tcm_of(const t_StDmaApp_transfer_info& session) {
  return {.pVAddr_tcm_buffer_ping = session.pVAddr_tcm_buffer_ping,
          .pVAddr_tcm_buffer_pong = session.pVAddr_tcm_buffer_pong,
          .pVAddr_tcm_desc_ping = session.pVAddr_tcm_desc_ping,
          .pVAddr_tcm_desc_pong = session.pVAddr_tcm_desc_pong,
          .tcm_buffer_size = session.tcm_buffer_size,
          .tcm_desc_size = session.tcm_desc_size,
          .tcm_total_l2lock_size = session.tcm_total_l2lock_size,
          .region_tcm = session.region_tcm};
}

// nDmaApp2_L2Lock_setup: the session's fields that describe its area.
void l2_lock_setup(t_StDmaApp_transfer_info* session, const t_StDmaApp_tcm_info& tcm,
                   bool external) {
  session->pVAddr_tcm_buffer_ping = tcm.pVAddr_tcm_buffer_ping;
  session->pVAddr_tcm_buffer_pong = tcm.pVAddr_tcm_buffer_pong;
  session->pVAddr_tcm_desc_ping = tcm.pVAddr_tcm_desc_ping;
  session->pVAddr_tcm_desc_pong = tcm.pVAddr_tcm_desc_pong;
  session->tcm_buffer_size = tcm.tcm_buffer_size;
  session->tcm_desc_size = tcm.tcm_desc_size;
  session->tcm_total_l2lock_size = tcm.tcm_total_l2lock_size;
  session->b_using_ext_tcm = external;
}

// The session's own area, locked, or the caller's if it is large enough; null otherwise.
void* l2_area(const L2Partitions& sizes, void* locked_l2, int locked_l2_size) {
  if (!locked_l2) return nDmaWrapper_LockCache(0, sizes.total);
  return locked_l2_size >= sizes.total ? locked_l2 : nullptr;
}

// vpDmaApp2_open_internal. Without an area of the caller's (null), the session locks its own.
void* open_session(const t_StDmaApp2_FrameProp* prop, void* locked_l2, int locked_l2_size) {
  if (!prop) return nullptr;
  auto* session =
      static_cast<t_StDmaApp_transfer_info*>(std::malloc(sizeof(t_StDmaApp_transfer_info)));
  if (!session) {
    ZR_LOG_ALWAYS(
        "***\tKOMPDMA:Err: %s: Could not allocate mem to store Dma2 session control block\n",
        "vpDmaApp2_open_internal");
    return nullptr;
  }
  *session = {};
  ScopeGuard undo_session{[&] { std::free(session); }};

  session->hDmaAppHandle = hDmaTransfer_Open({.eWaitType = eDmaWaitType_Polling, .bSinkEn = 1});
  if (!session->hDmaAppHandle) {
    ZR_LOG_ALWAYS("***\tKOMPDMA:Err: %s: Failed to open session to start\n",
                  "vpDmaApp2_open_internal");
    return nullptr;
  }
  ScopeGuard undo_transfer{[&] { nDmaTransfer_Close(session->hDmaAppHandle); }};

  const std::optional<L2Partitions> sizes = l2_partitions(*prop);
  if (!sizes) return nullptr;
  void* area = l2_area(*sizes, locked_l2, locked_l2_size);
  if (!area) return nullptr;
  l2_lock_setup(session, lay_out_l2(area, *sizes), locked_l2 != nullptr);

  undo_transfer.dismiss();
  undo_session.dismiss();
  return session;
}

}  // namespace
}  // namespace mcnr::dma

using namespace mcnr::dma;

void* vpDmaApp2_open(const t_StDmaApp2_FrameProp* FramProp_decode,
                     const t_StDmaApp2_FrameProp* /*FramProp_encode*/) {
  return open_session(FramProp_decode, nullptr, 0);
}

void* vpDmaApp2_open_use_ext_tcm(const t_StDmaApp2_FrameProp* FramProp_decode,
                                 const t_StDmaApp2_FrameProp* /*FramProp_encode*/,
                                 void* p_locked_l2, int locked_l2_size) {
  if (!p_locked_l2) return nullptr;
  return open_session(FramProp_decode, p_locked_l2, locked_l2_size);
}

int nDmaApp2_RequiredLockedL2(const t_StDmaApp2_FrameProp* FramProp_decode,
                              const t_StDmaApp2_FrameProp* /*FramProp_encode*/) {
  if (!FramProp_decode) return kFailed;
  const std::optional<L2Partitions> sizes = l2_partitions(*FramProp_decode);
  return sizes ? sizes->total : kFailed;
}

int nDmaApp2_close(void* vDma2Handle) {
  if (!vDma2Handle) return kFailed;
  t_StDmaApp_transfer_info* session = session_of(vDma2Handle);
  int result = nDmaTransfer_Close(session->hDmaAppHandle);
  if (!session->b_using_ext_tcm) {
    result =
        nDmaWrapper_UnlockCache(session->pVAddr_tcm_buffer_ping, session->tcm_total_l2lock_size);
  }
  std::free(session);
  return result;
}

int nDmaApp2_transfer(void* vDma2Handle, const t_StDmaApp2_FrameProp* FramProp,
                      int32_t ndecodemode) {
  if (!vDma2Handle || !FramProp) return kFailed;
  const t_StDmaApp_transfer_info& session = *session_of(vDma2Handle);
  return transfer(session.hDmaAppHandle, tcm_of(session), *FramProp, ndecodemode, __func__);
}

int nDmaApp2_decode(void* vDma2Handle, const t_StDmaApp2_FrameProp* FramProp) {
  return nDmaApp2_transfer(vDma2Handle, FramProp, DMA_APP_MODE_DECODE);
}

int nDmaApp2_encode(void* vDma2Handle, const t_StDmaApp2_FrameProp* FramProp) {
  return nDmaApp2_transfer(vDma2Handle, FramProp, DMA_APP_MODE_ENCODE);
}

int nDmaApp2_memcpy(void* vDma2Handle, const t_StDmaApp2_FrameProp* FramProp) {
  return nDmaApp2_transfer(vDma2Handle, FramProp, DMA_APP_MODE_COPY);
}

int nDmaApp2_GetStats(void* vDma2Handle, t_StStats* Stats) {
  if (!vDma2Handle) return kFailed;
  return nDmaApp_transfer_GetStats(session_of(vDma2Handle)->hDmaAppHandle, Stats);
}

int nDmaApp2_Dst_stride_overwrite_Set(void* /*vDma2Handle*/, uint16_t /*u16DstStride*/) {
  return 0;
}

int nDmaApp2_Dst_stride_overwrite_Get(void* /*vDma2Handle*/, uint16_t* /*u16DstStride*/) {
  return 0;
}
