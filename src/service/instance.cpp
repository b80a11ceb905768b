// Creation and destruction of an instance, and the queries that need none.
#include <mcnr/foundation/zr_log.h>
#include <mcnr/service/vpp_svc_mcnr.h>

#include <cstdlib>

#include "service/entry.h"
#include "service/handle.h"

namespace {

constexpr uint32_t kInputBuffers = 2;  // The frame and the one after it.
constexpr uint32_t kOutputBuffers = 1;

// The engine context and the default strengths that automatic mode hands on.
PLXResult start_engine(vpp_svc_mcnr_hndl_t* hndl, unsigned int secure_en, const char* caller) {
  if (mcnr_init(&hndl->core_hndl, static_cast<int>(secure_en), nullptr) != MCNR_OK) {
    return ZR_FAIL(PLX_EFAILED, "%s: Failed to init MCNR\n", caller);
  }
  mcnr_ctrls_t defaults;
  if (mcnr_get_default_ctrls(hndl->core_hndl, &defaults) != MCNR_OK) {
    ZR_LOG_ERROR("%s: Failed to retrieve default controls\n", caller);
    if (mcnr_term(hndl->core_hndl) != MCNR_OK) ZR_LOG_ERROR("%s: Failed to term MCNR\n", caller);
    return PLX_EFAILED;
  }
  hndl->default_gauss_var = defaults.algo_ctrls.gauss_var;
  hndl->default_luma_blend = defaults.algo_ctrls.luma_blend;
  hndl->default_chroma_blend = defaults.algo_ctrls.chroma_blend;
  return PLX_SUCCESS;
}

// Takes back from the engine, in order, what it still holds of an instance that the service
// destroys too early: the engine's threads work on the service's scratch, which the service frees
// next.
void stop_engine(vpp_svc_mcnr_hndl_t* hndl, const char* caller) {
  if (hndl->opened && mcnr_close(hndl->core_hndl) == MCNR_OK) hndl->opened = false;
  if (!hndl->opened && hndl->scratch_set && mcnr_unset_scratch(hndl->core_hndl) == MCNR_OK) {
    hndl->scratch_set = false;
  }
  if (hndl->scratch_set || mcnr_term(hndl->core_hndl) != MCNR_OK) {
    ZR_LOG_ERROR("%s: Unable to release MCNR, its context is left behind\n", caller);
  }
}

}  // namespace

void vpp_svc_get_inout_bufs_req_mcnr(vpp_svc_inout_buf_req_t* buf_req) {
  if (!buf_req) return;
  *buf_req = {.input = kInputBuffers, .input_meta = 0, .output = kOutputBuffers, .output_meta = 0};
  ZR_LOG_LOW("%s: (in, in_meta, out, out_meta) = (%d, %d, %d, %d)", __func__, buf_req->input,
             buf_req->input_meta, buf_req->output, buf_req->output_meta);
}

unsigned int vpp_svc_get_ctx_size_mcnr() {
  ZR_LOG_LOW("%s: Called\n", __func__);
  return 1;
}

unsigned int get_internal_ctx_logflag() {
  ZR_LOG_LOW("%s: Enter\n", __func__);
  return zr_log_get_mask();
}

void vpp_svc_set_logflag_mcnr(unsigned int flag) {
  SVC_ENTER();
  zr_log_set_mask(flag);
  SVC_EXIT();
}

PLXResult vpp_svc_init_mcnr(vpp_func_hndl_t* p_hndl, unsigned int secure_en) {
  SVC_ENTER();
  if (!p_hndl) return SVC_REFUSE_NULL("handle", PLX_EFAILED);
  auto* hndl = static_cast<vpp_svc_mcnr_hndl_t*>(std::malloc(sizeof(vpp_svc_mcnr_hndl_t)));
  *p_hndl = hndl;
  if (!hndl) return SVC_REFUSE_NULL("handle", PLX_EFAILED);
  *hndl = {};

  if (PLXResult ret = start_engine(hndl, secure_en, __func__)) {
    ZR_LOG_ERROR("%s: Deallocate MCNR function handle\n", __func__);
    std::free(hndl);
    *p_hndl = nullptr;
    SVC_EXIT();
    return ret;
  }
  hndl->adv_tunings = default_adv_tunings;
  SVC_EXIT();
  return PLX_SUCCESS;
}

PLXResult vpp_svc_deinit_mcnr(vpp_func_hndl_t hndl) {
  SVC_ENTER();
  vpp_svc_mcnr_hndl_t* instance = to_instance(hndl);
  if (!instance) return SVC_REFUSE_NULL("handle", PLX_EFAILED);

  PLXResult ret = PLX_SUCCESS;
  if (mcnr_term(instance->core_hndl) != MCNR_OK) {
    ZR_LOG_ERROR("%s: Failed to term MCNR\n", __func__);
    ret = PLX_EFAILED;
    stop_engine(instance, __func__);
  }
  ZR_LOG_LOW("%s: Deallocate MCNR function handle\n", __func__);
  std::free(instance);
  SVC_EXIT();
  return ret;
}
