// The tunables: their definitions, which the service copies out whole, and the values a new
// instance starts from.
#include <mcnr/foundation/zr_opt_mem.h>
#include <mcnr/service/vpp_svc_mcnr.h>

#include <cstddef>

#include "foundation/os/log.h"
#include "service/handle.h"

static_assert(offsetof(t_StVppSvcTuningDef, u32Id) == 200 &&
                  offsetof(t_StVppSvcTuningDef, eType) == 204 &&
                  offsetof(t_StVppSvcTuningDef, min) == 208 &&
                  offsetof(t_StVppSvcTuningDef, max) == 212 &&
                  offsetof(t_StVppSvcTuningDef, u32Count) == 216,
              "A row of the tuning table is a format");

namespace {

// Gains in 16.16 fixed point.
constexpr uint32_t kMinGainFixed = 0x1999;   // Just under 0.1.
constexpr uint32_t kMaxGainFixed = 0xA0000;  // 10.0.
constexpr uint32_t kMaxVarTuning = 5000;     // Ten times the variance's absolute maximum.
constexpr uint32_t kMaxBlendTuning = 640;    // Ten times a blend's.
constexpr uint32_t kMaxSadTuning = 255;
constexpr uint32_t kMaxLevelTuning = 100;

constexpr t_StVppSvcTuningDef row(const char* name, uint32_t id, t_EVppSvcTuningType type,
                                  uint32_t min, uint32_t max, uint32_t count) {
  t_StVppSvcTuningDef def{};
  for (size_t i = 0; name[i] != '\0'; ++i) def.pcId[i] = name[i];
  def.u32Id = id;
  def.eType = type;
  def.min.U32 = min;
  def.max.U32 = max;
  def.u32Count = count;
  return def;
}

#define MCNR_TUNABLE(id, ...) row(#id, id, __VA_ARGS__)

}  // namespace

const t_StVppSvcTuningDef astMcnrTuningParams[MCNRTUNE_ID_NUM] = {
    MCNR_TUNABLE(MCNRTUNE_GAUSSVAR_SOFTMAX, VPP_SVC_TUNING_TYPE_U32, 1, kMaxVarTuning, 1),
    MCNR_TUNABLE(MCNRTUNE_GAUSSVAR_SOFTMIN, VPP_SVC_TUNING_TYPE_U32, 1, kMaxVarTuning, 1),
    MCNR_TUNABLE(MCNRTUNE_GAUSSVAR_GAIN, VPP_SVC_TUNING_TYPE_FIXED16P16, kMinGainFixed,
                 kMaxGainFixed, 1),
    MCNR_TUNABLE(MCNRTUNE_LUMABLEND_SOFTMAX, VPP_SVC_TUNING_TYPE_U32, 0, kMaxBlendTuning, 1),
    MCNR_TUNABLE(MCNRTUNE_LUMABLEND_SOFTMIN, VPP_SVC_TUNING_TYPE_U32, 0, kMaxBlendTuning, 1),
    MCNR_TUNABLE(MCNRTUNE_LUMABLEND_GAIN, VPP_SVC_TUNING_TYPE_FIXED16P16, kMinGainFixed,
                 kMaxGainFixed, 1),
    MCNR_TUNABLE(MCNRTUNE_CHROMABLEND_SOFTMAX, VPP_SVC_TUNING_TYPE_U32, 0, kMaxBlendTuning, 1),
    MCNR_TUNABLE(MCNRTUNE_CHROMABLEND_SOFTMIN, VPP_SVC_TUNING_TYPE_U32, 0, kMaxBlendTuning, 1),
    MCNR_TUNABLE(MCNRTUNE_CHROMABLEND_GAIN, VPP_SVC_TUNING_TYPE_FIXED16P16, kMinGainFixed,
                 kMaxGainFixed, 1),
    MCNR_TUNABLE(MCNRTUNE_AUTO_NOISE_THRES, VPP_SVC_TUNING_TYPE_U32, 0, kMaxSadTuning, 1),
    MCNR_TUNABLE(MCNRTUNE_AUTO_NOISE_LEVELS, VPP_SVC_TUNING_TYPE_U32, 0, kMaxSadTuning, 4),
    MCNR_TUNABLE(MCNRTUNE_AUTO_HL_CTRLS, VPP_SVC_TUNING_TYPE_U32, 0, kMaxLevelTuning, 5),
};

static_assert(sizeof astMcnrTuningParams == 2640, "The table is copied out whole");

const vpp_svc_mcnr_adv_tunings_t default_adv_tunings{
    .gaussvar_softmax = 450,
    .gaussvar_softmin = 93,
    .gaussvar_gain = 1.0f,
    .lumablend_softmax = 64,
    .lumablend_softmin = 45,
    .lumablend_gain = 1.03f,
    .chromablend_softmax = 50,
    .chromablend_softmin = 20,
    .chromablend_gain = 0.88f,
    .auto_noise_thres = 4,
    .auto_noise_level = {23, 27, 33, 48},
    .auto_high_level_ctrls = {8, 34, 47, 77, 86},
};

void vpp_svc_get_num_tuning_params_mcnr(unsigned int* pNum) {
  ZR_LOG_LOW("%s: Enter\n", __func__);
  if (pNum) *pNum = MCNRTUNE_ID_NUM;
  ZR_LOG_LOW("%s: Exit\n", __func__);
}

PLXResult vpp_svc_get_tuning_params_mcnr(unsigned char* pBuf, int pBufLen) {
  ZR_LOG_LOW("%s: Enter\n", __func__);
  if (!pBuf) return ZR_FAIL(PLX_EBADPARM, "%s: Invalid input parameters\n", __func__);
  if (pBufLen >= 0 && static_cast<size_t>(pBufLen) >= sizeof astMcnrTuningParams) {
    zr_opt_memcpy(pBuf, astMcnrTuningParams, sizeof astMcnrTuningParams);
    return PLX_SUCCESS;
  }
  ZR_LOG_LOW("%s: Exit\n", __func__);
  return PLX_EINVALID;
}
