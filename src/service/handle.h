// The instance record behind a service handle, and what its files share.
#pragma once

#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/platform/plx.h>
#include <mcnr/service/vpp_svc_types.h>

#include <cstdint>

// The tunables of one instance, in the order of their identifiers. The gains are held as floats
// and carried as 16.16 fixed point.
struct vpp_svc_mcnr_adv_tunings_t {
  uint32_t gaussvar_softmax;
  uint32_t gaussvar_softmin;
  float gaussvar_gain;
  uint32_t lumablend_softmax;
  uint32_t lumablend_softmin;
  float lumablend_gain;
  uint32_t chromablend_softmax;
  uint32_t chromablend_softmin;
  float chromablend_gain;
  uint32_t auto_noise_thres;
  uint32_t auto_noise_level[4];
  uint32_t auto_high_level_ctrls[5];

  bool operator==(const vpp_svc_mcnr_adv_tunings_t&) const = default;
};

static_assert(sizeof(vpp_svc_mcnr_adv_tunings_t) == 19 * sizeof(uint32_t),
              "Each tunable value is one word");

// What a new instance starts from: in automatic mode they give the engine's default controls.
extern const vpp_svc_mcnr_adv_tunings_t default_adv_tunings;

struct vpp_svc_mcnr_hndl_t {
  mcnr_ctx_t core_hndl;
  uint16_t width;  // Of the last open, failed or not: every frame must have it.
  uint16_t height;
  vpp_svc_mcnr_adv_tunings_t adv_tunings;
  // The engine's default manual strengths, which automatic mode hands on unchanged.
  uint32_t default_gauss_var;
  uint32_t default_luma_blend;
  uint32_t default_chroma_blend;
  // What the engine holds, so that a deinit can take it back in order.
  bool scratch_set;
  bool opened;
  // A call started a sequence that the engine still holds. A context whose state says running is
  // believed only while this is set.
  bool running;
};

inline vpp_svc_mcnr_hndl_t* to_instance(vpp_func_hndl_t hndl) {
  return static_cast<vpp_svc_mcnr_hndl_t*>(hndl);
}

// Builds the engine's controls from a mode, a level and the instance's tunings, and applies them.
// PLX_EINVALID for an unknown mode or a set that the engine refuses.
PLXResult set_vpp_ctrl_to_mcnr_algo_ctrl(vpp_svc_mcnr_hndl_t* p_mcnr_hndl,
                                         vpp_svc_nr_op_mode_t mode, unsigned int high_lvl_ctrl);

// The strengths of one level, 0 to 100 (more counts as 100).
void translate_high_lvl_ctrl_to_mcnr_ctrl_group(uint32_t high_lvl_ctrl,
                                                const vpp_svc_mcnr_adv_tunings_t* p_adv_tunings,
                                                uint32_t* p_gauss_var, uint32_t* p_luma_blend,
                                                uint32_t* p_chroma_blend);

// One strength: from its soft minimum at level 0 to its soft maximum at level 100, scaled by the
// gain and held to the absolute range.
uint32_t translate_high_lvl_ctrl_to_mcnr_ctrl(uint32_t high_lvl_ctrl, uint32_t mcnr_ctrl_absmax,
                                              uint32_t mcnr_ctrl_absmin, uint32_t mcnr_ctrl_softmax,
                                              uint32_t mcnr_ctrl_softmin, float mcnr_ctrl_gain);
