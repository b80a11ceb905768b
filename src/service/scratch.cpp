// The scratch buffers: their sizes, and handing them to the engine and back.
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/service/vpp_svc_mcnr.h>

#include <algorithm>
#include <array>

#include "service/entry.h"
#include "service/handle.h"

namespace {

// The service's record as the engine's descriptor. `mapped` is 0: the engine maps what has only a
// file descriptor, and unmaps it itself.
buf_desc_t to_buf_desc(const vpp_pers_buf_t& buf) {
  buf_desc_t desc;
  buf_desc_init(&desc, buf.hndl, buf.va, buf.size, buf.offset, 0);
  return desc;
}

}  // namespace

unsigned int vpp_svc_get_scratch_bufs_req_mcnr() {
  ZR_LOG_LOW("%s: Called\n", __func__);
  return mcnr_get_num_scratch_req();
}

void vpp_svc_get_scratch_bufs_len_mcnr(vpp_func_hndl_t /*hndl*/, unsigned int* buflen) {
  SVC_ENTER();
  if (!buflen) {
    ZR_LOG_LOW("%s: NULL argument\n", __func__);
    SVC_EXIT();
    return;
  }
  const uint32_t n = mcnr_get_num_scratch_req();
  buf_desc_grp_alloc_req_t req[MCNR_SCRATCH_MAX];
  if (n <= MCNR_SCRATCH_MAX && mcnr_get_scratch_req(req, n) == MCNR_OK) {
    for (uint32_t i = 0; i < n; ++i) buflen[i] = req[i].size;
  } else {
    ZR_LOG_ERROR("%s: Unable to retrieve scratch allocation\n", __func__);
    std::fill_n(buflen, n, 0u);
  }
  SVC_EXIT();
}

PLXResult vpp_svc_set_scratch_bufs_mcnr(vpp_func_hndl_t hndl, const vpp_pers_buf_t* bufinfo) {
  SVC_ENTER();
  const uint32_t n = mcnr_get_num_scratch_req();
  vpp_svc_mcnr_hndl_t* instance = to_instance(hndl);
  if (!instance) return SVC_REFUSE_NULL("handle", PLX_EFAILED);
  if (!bufinfo) return SVC_REFUSE_NULL("argument", PLX_EFAILED);
  if (n == 0) {
    SVC_EXIT();
    return PLX_SUCCESS;
  }

  PLXResult ret = PLX_SUCCESS;
  std::array<buf_desc_t, MCNR_SCRATCH_MAX> descs;
  std::transform(bufinfo, bufinfo + std::min<uint32_t>(n, MCNR_SCRATCH_MAX), descs.begin(),
                 to_buf_desc);
  if (n > MCNR_SCRATCH_MAX ||
      mcnr_set_scratch_from_buf_desc_arr(instance->core_hndl, descs.data(), n) != MCNR_OK) {
    ZR_LOG_ERROR("%s: Failed to set scratch buffers\n", __func__);
    ret = PLX_EFAILED;
  } else {
    instance->scratch_set = true;
  }
  SVC_EXIT();
  return ret;
}

PLXResult vpp_svc_unset_scratch_bufs_mcnr(vpp_func_hndl_t hndl) {
  SVC_ENTER();
  vpp_svc_mcnr_hndl_t* instance = to_instance(hndl);
  if (!instance) return SVC_REFUSE_NULL("handle", PLX_EFAILED);
  PLXResult ret = PLX_SUCCESS;
  if (mcnr_unset_scratch(instance->core_hndl) != MCNR_OK) {
    ZR_LOG_ERROR("%s: Failed to unset scratch buffers\n", __func__);
    ret = PLX_EFAILED;
  } else {
    instance->scratch_set = false;
  }
  SVC_EXIT();
  return ret;
}
