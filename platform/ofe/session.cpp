// Sessions and the memory registered with them.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "ofe/handle.h"
#include "ofe/state.h"

namespace {

bool accepted(const ofeConfigSession& config) {
  return config.eType == OFE_SESSION_CV && config.nPriority <= OFE_PRIO_NRT_LOW && !config.bSecure;
}

// T is deduced from the table alone, so callers can pass nullptr or a pointer to const. The first
// match wins: searching for nullptr gives the lowest free slot, and a miss gives std::end(table),
// which must not be dereferenced.
template <class T, size_t N>
T** find(T* (&table)[N], std::type_identity_t<const T*> wanted) {
  return std::find(std::begin(table), std::end(table), wanted);
}

bool image_uses(const ofeHandleRecord* handle, const ofeMem* mem) {
  return std::any_of(std::begin(handle->images), std::end(handle->images),
                     [&](const ofeImage* image) { return image && image->pBuffer == mem; });
}

}  // namespace

ofeSession ofeCreateSession(ofeSessionCallback pCallback, void* pSessionUserData,
                            const ofeConfigSession* pConfig) {
  if (!pConfig || !accepted(*pConfig)) return nullptr;
  void* memory = std::malloc(sizeof(ofeSessionRecord));
  if (!memory) return nullptr;
  // Members not named here are value-initialized, so started is false and both tables hold only
  // null, which marks a free slot.
  return new (memory)
      ofeSessionRecord{.callback = pCallback, .user_data = pSessionUserData, .config = *pConfig};
}

ofeStatus ofeDeleteSession(ofeSession hSession) {
  if (!hSession) return OFE_ERR_BAD_PARAM;
  // Handles go before the record that lists them. The ofeMem objects still registered are not
  // freed here.
  for (ofeHandle handle : hSession->handles) {
    if (handle) ofe::destroy_handle(handle);
  }
  std::free(hSession);
  return OFE_SUCCESS;
}

ofeStatus ofeStartSession(ofeSession hSession) {
  if (!hSession) return OFE_ERR_BAD_PARAM;
  if (hSession->started) return OFE_ERR_BAD_STATE;
  hSession->started = true;
  return OFE_SUCCESS;
}

ofeStatus ofeStopSession(ofeSession hSession) {
  if (!hSession) return OFE_ERR_BAD_PARAM;
  if (!hSession->started) return OFE_ERR_BAD_STATE;
  hSession->started = false;
  return OFE_SUCCESS;
}

ofeStatus ofeMemRegister(ofeSession hSession, ofeMem* pMem) {
  if (!hSession || !pMem || !pMem->pAddress || pMem->nSize == 0) return OFE_ERR_BAD_PARAM;
  if (pMem->eType != OFE_MEM_NON_SECURE) return OFE_ERR_UNSUPPORTED;
  // The duplicate test precedes the search for a free slot, so registering a block again reports
  // OFE_ERR_BAD_STATE even when all 16 slots are taken.
  if (find(hSession->memory, pMem) != std::end(hSession->memory)) return OFE_ERR_BAD_STATE;
  ofeMem** slot = find(hSession->memory, nullptr);
  if (slot == std::end(hSession->memory)) return OFE_ERR_NO_RESOURCES;
  *slot = pMem;
  return OFE_SUCCESS;
}

ofeStatus ofeMemDeregister(ofeSession hSession, ofeMem* pMem) {
  // A null pMem has to be refused before the search, since it would match a free slot.
  if (!hSession || !pMem) return OFE_ERR_BAD_PARAM;
  ofeMem** slot = find(hSession->memory, pMem);
  if (slot == std::end(hSession->memory)) return OFE_ERR_NOT_REGISTERED;
  for (const ofeHandle handle : hSession->handles) {
    // An image of a live handle still points to this block, so the table stays as it is until that
    // image is gone.
    if (handle && image_uses(handle, pMem)) return OFE_ERR_BUSY;
  }
  *slot = nullptr;
  return OFE_SUCCESS;
}

namespace ofe {

bool session_has_memory(const ofeSessionRecord& session, const ofeMem* mem) {
  // Without the null test, a null mem would be found in any table with a free slot.
  return mem && std::find(std::begin(session.memory), std::end(session.memory), mem) !=
                    std::end(session.memory);
}

}  // namespace ofe
