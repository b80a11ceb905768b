// The tunables, which shape how a mode and a level become filter strengths.
#pragma once

#include <mcnr/platform/api.h>
#include <mcnr/service/vpp_svc_tuning.h>

MCNR_BEGIN_DECLS

// Each of the three strengths runs from its soft minimum at level 0 to its soft maximum at level
// 100, is multiplied by its gain, and is then held to the filter's range.
enum {
  MCNRTUNE_GAUSSVAR_SOFTMAX = 0,
  MCNRTUNE_GAUSSVAR_SOFTMIN = 1,
  MCNRTUNE_GAUSSVAR_GAIN = 2,
  MCNRTUNE_LUMABLEND_SOFTMAX = 3,
  MCNRTUNE_LUMABLEND_SOFTMIN = 4,
  MCNRTUNE_LUMABLEND_GAIN = 5,
  MCNRTUNE_CHROMABLEND_SOFTMAX = 6,
  MCNRTUNE_CHROMABLEND_SOFTMIN = 7,
  MCNRTUNE_CHROMABLEND_GAIN = 8,
  MCNRTUNE_AUTO_NOISE_THRES = 9,    // The largest difference that automatic mode counts as noise.
  MCNRTUNE_AUTO_NOISE_LEVELS = 10,  // The four limits between its five noise levels, rising.
  MCNRTUNE_AUTO_HL_CTRLS = 11,      // The level, 0 to 100, that it uses at each of them, rising.
  MCNRTUNE_ID_NUM = 12,
};

// Row i defines the tunable with identifier i. The table is the library's and constant: any thread
// may read it, and none may write it.
MCNR_API extern const t_StVppSvcTuningDef astMcnrTuningParams[MCNRTUNE_ID_NUM];

MCNR_END_DECLS
