// The service's mode and level, and the instance's tunings, as the engine's filter controls.
#include <mcnr/service/vpp_svc_types.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "foundation/os/log.h"
#include "service/handle.h"

namespace {

constexpr uint32_t kMaxLevel = 100;
constexpr float kPercent = 100.0f;
// 2^32: the first float that a uint32 cannot hold.
constexpr float kUint32Limit = 4294967296.0f;

struct Range {
  uint32_t min;
  uint32_t max;
};

constexpr Range kGaussVarRange{1, 500};
constexpr Range kBlendRange{0, 64};

// Truncates toward zero. A strength that a large gain takes beyond 32 bits saturates, and the
// clamp that follows brings it to the absolute maximum.
uint32_t truncate_saturated(float value) {
  return value >= kUint32Limit ? UINT32_MAX : static_cast<uint32_t>(value);
}

// The five points of automatic mode, lowest noise first, as the control record names them.
struct AutoPoint {
  uint32_t mcnr_algo_ctrls_t::*gauss_var;
  uint32_t mcnr_algo_ctrls_t::*luma_blend;
  uint32_t mcnr_algo_ctrls_t::*chroma_blend;
};

constexpr AutoPoint kAutoPoints[] = {
    {&mcnr_algo_ctrls_t::gauss_var_auto_min, &mcnr_algo_ctrls_t::luma_blend_auto_min,
     &mcnr_algo_ctrls_t::chroma_blend_auto_min},
    {&mcnr_algo_ctrls_t::gauss_var_lo, &mcnr_algo_ctrls_t::luma_blend_lo,
     &mcnr_algo_ctrls_t::chroma_blend_lo},
    {&mcnr_algo_ctrls_t::gauss_var_medlo, &mcnr_algo_ctrls_t::luma_blend_medlo,
     &mcnr_algo_ctrls_t::chroma_blend_medlo},
    {&mcnr_algo_ctrls_t::gauss_var_medhi, &mcnr_algo_ctrls_t::luma_blend_medhi,
     &mcnr_algo_ctrls_t::chroma_blend_medhi},
    {&mcnr_algo_ctrls_t::gauss_var_auto_max, &mcnr_algo_ctrls_t::luma_blend_auto_max,
     &mcnr_algo_ctrls_t::chroma_blend_auto_max},
};

// The other twenty controls are the engine's defaults: the filter reads the noise threshold in
// every mode.
int build_manual(vpp_svc_mcnr_hndl_t* hndl, uint32_t level, mcnr_algo_ctrls_t* ctrls) {
  mcnr_ctrls_t defaults;
  if (mcnr_get_default_ctrls(hndl->core_hndl, &defaults) != MCNR_OK) return PLX_EINVALID;
  *ctrls = defaults.algo_ctrls;
  ctrls->mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
  translate_high_lvl_ctrl_to_mcnr_ctrl_group(level, &hndl->adv_tunings, &ctrls->gauss_var,
                                             &ctrls->luma_blend, &ctrls->chroma_blend);
  ZR_LOG_LOW("%s: Manual settings (gauss_var, luma_blend, chroma_blend) = (%d, %d, %d)\n",
             "set_vpp_ctrl_to_mcnr_algo_ctrl", ctrls->gauss_var, ctrls->luma_blend,
             ctrls->chroma_blend);
  return PLX_SUCCESS;
}

void build_auto(const vpp_svc_mcnr_hndl_t* hndl, mcnr_algo_ctrls_t* ctrls) {
  const vpp_svc_mcnr_adv_tunings_t& tunings = hndl->adv_tunings;
  ctrls->mode = MCNR_ALGO_CTRLS_MODE_AUTO;
  ctrls->gauss_var = hndl->default_gauss_var;
  ctrls->luma_blend = hndl->default_luma_blend;
  ctrls->chroma_blend = hndl->default_chroma_blend;
  ctrls->sad_noise_threshold = tunings.auto_noise_thres;
  ctrls->low_noise_sad = tunings.auto_noise_level[0];
  ctrls->medlo_noise_sad = tunings.auto_noise_level[1];
  ctrls->medhi_noise_sad = tunings.auto_noise_level[2];
  ctrls->high_noise_sad = tunings.auto_noise_level[3];
  for (size_t i = 0; i < std::size(kAutoPoints); ++i) {
    const AutoPoint& point = kAutoPoints[i];
    translate_high_lvl_ctrl_to_mcnr_ctrl_group(
        tunings.auto_high_level_ctrls[i], &tunings, &(ctrls->*point.gauss_var),
        &(ctrls->*point.luma_blend), &(ctrls->*point.chroma_blend));
  }
  ZR_LOG_LOW("%s: Setting auto MCNR\n", "set_vpp_ctrl_to_mcnr_algo_ctrl");
}

PLXResult apply(mcnr_ctx_t core, const mcnr_ctrls_t& ctrls) {
  if (mcnr_set_ctrls(core, &ctrls) == MCNR_OK) return PLX_SUCCESS;
  return ZR_FAIL(PLX_EINVALID, "%s: error setting controls setting through core\n",
                 "set_vpp_ctrl_to_mcnr_algo_ctrl");
}

}  // namespace

uint32_t translate_high_lvl_ctrl_to_mcnr_ctrl(uint32_t high_lvl_ctrl, uint32_t mcnr_ctrl_absmax,
                                              uint32_t mcnr_ctrl_absmin, uint32_t mcnr_ctrl_softmax,
                                              uint32_t mcnr_ctrl_softmin, float mcnr_ctrl_gain) {
  // Unsigned arithmetic: the sum wraps as the tunings' stored form has always had it.
  const uint32_t sum =
      mcnr_ctrl_softmin * (kMaxLevel - high_lvl_ctrl) + mcnr_ctrl_softmax * high_lvl_ctrl;
  // The gain goes in before the division, in single precision: the strengths of the default
  // tunings at level 100 depend on it.
  const float scaled = static_cast<float>(sum) * mcnr_ctrl_gain / kPercent;
  return std::min(std::max(truncate_saturated(scaled), mcnr_ctrl_absmin), mcnr_ctrl_absmax);
}

void translate_high_lvl_ctrl_to_mcnr_ctrl_group(uint32_t high_lvl_ctrl,
                                                const vpp_svc_mcnr_adv_tunings_t* p_adv_tunings,
                                                uint32_t* p_gauss_var, uint32_t* p_luma_blend,
                                                uint32_t* p_chroma_blend) {
  const uint32_t level = std::min(high_lvl_ctrl, kMaxLevel);
  const vpp_svc_mcnr_adv_tunings_t& t = *p_adv_tunings;
  *p_gauss_var =
      translate_high_lvl_ctrl_to_mcnr_ctrl(level, kGaussVarRange.max, kGaussVarRange.min,
                                           t.gaussvar_softmax, t.gaussvar_softmin, t.gaussvar_gain);
  *p_luma_blend = translate_high_lvl_ctrl_to_mcnr_ctrl(level, kBlendRange.max, kBlendRange.min,
                                                       t.lumablend_softmax, t.lumablend_softmin,
                                                       t.lumablend_gain);
  *p_chroma_blend = translate_high_lvl_ctrl_to_mcnr_ctrl(level, kBlendRange.max, kBlendRange.min,
                                                         t.chromablend_softmax,
                                                         t.chromablend_softmin, t.chromablend_gain);
}

PLXResult set_vpp_ctrl_to_mcnr_algo_ctrl(vpp_svc_mcnr_hndl_t* p_mcnr_hndl,
                                         vpp_svc_nr_op_mode_t mode, unsigned int high_lvl_ctrl) {
  ZR_LOG_LOW("%s: Updating parameters (mode=%d level=%d)\n", __func__, mode, high_lvl_ctrl);
  mcnr_ctrls_t ctrls{};
  switch (mode) {
    case NR_MODE_PASSTHROUGH:
      return PLX_SUCCESS;  // The engine goes on with the controls it has.
    case NR_MODE_MANUAL:
      if (PLXResult ret = build_manual(p_mcnr_hndl, high_lvl_ctrl, &ctrls.algo_ctrls)) return ret;
      break;
    case NR_MODE_AUTO:
      build_auto(p_mcnr_hndl, &ctrls.algo_ctrls);
      break;
    default:
      return PLX_EINVALID;
  }
  return apply(p_mcnr_hndl->core_hndl, ctrls);
}
