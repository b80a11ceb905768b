#include <mcnr/filter/mcnr_algo_main_ctrl_mgr.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

static_assert(sizeof(mcnr_ctrls_t) == 96);

namespace {

using Manager = mcnr_algo_main_ctrl_mgr_t;

constexpr double kFullWeight = 64;

void gaussian_lut_init(std::span<uint8_t> gaussian_lut, uint32_t gauss_var) {
  const double sigma = gauss_var / 100.0;
  const double denominator = sigma * sigma + sigma * sigma;
  for (size_t sad = 0; sad < gaussian_lut.size(); ++sad) {
    // The rounding to single precision is part of the table's definition.
    const auto exponent = static_cast<float>(-static_cast<double>(sad * sad) / denominator);
    gaussian_lut[sad] = static_cast<uint8_t>(std::exp(double{exponent}) * kFullWeight);
  }
}

void noise_lut_init(std::span<uint8_t> noise_level_lut, const mcnr_algo_ctrls_t& ctrls) {
  const uint32_t limits[] = {ctrls.low_noise_sad, ctrls.medlo_noise_sad, ctrls.medhi_noise_sad,
                             ctrls.high_noise_sad};
  for (size_t sad = 0; sad < noise_level_lut.size(); ++sad) {
    uint8_t level = 0;
    while (level < std::size(limits) && sad > limits[level]) ++level;
    noise_level_lut[sad] = level;
  }
}

struct Strength {
  uint32_t gauss_var;
  uint32_t luma_blend;
  uint32_t chroma_blend;
};

void update_var_strength(Manager& mgr, const Strength& strength) {
  gaussian_lut_init(mgr.gaussian_lut, strength.gauss_var);
  mgr.luma_blend = strength.luma_blend;
  mgr.chroma_blend = strength.chroma_blend;
}

void update_var_strength_manual(Manager& mgr, const mcnr_algo_ctrls_t& ctrls) {
  update_var_strength(mgr, {ctrls.gauss_var, ctrls.luma_blend, ctrls.chroma_blend});
}

void update_var_strength_auto(Manager& mgr, const mcnr_algo_ctrls_t& ctrls, uint32_t level) {
  const Strength by_level[] = {
      {ctrls.gauss_var_auto_min, ctrls.luma_blend_auto_min, ctrls.chroma_blend_auto_min},
      {ctrls.gauss_var_lo, ctrls.luma_blend_lo, ctrls.chroma_blend_lo},
      {ctrls.gauss_var_medlo, ctrls.luma_blend_medlo, ctrls.chroma_blend_medlo},
      {ctrls.gauss_var_medhi, ctrls.luma_blend_medhi, ctrls.chroma_blend_medhi},
      {ctrls.gauss_var_auto_max, ctrls.luma_blend_auto_max, ctrls.chroma_blend_auto_max},
  };
  update_var_strength(mgr, by_level[level]);
}

void update_curr_sad(Manager& mgr, const mcnr_algo_main_update_params_t& params) {
  // Ten times the SAD of a very noisy frame does not fit in 32 bits.
  const uint64_t tenths = 10 * uint64_t{params.curr_frame_sad};
  const uint64_t pixels = uint64_t{params.width} * params.height;
  mgr.curr_frame_sad = (tenths + pixels / 2 + 5) / pixels;
}

uint32_t clip_idx(uint32_t sad) { return std::min<uint32_t>(sad, MCNR_NOISE_LEVEL_LUT_SIZE - 1); }

void update_avg_frame_sad(Manager& mgr, bool first) {
  mgr.avg_frame_sad =
      clip_idx(first ? mgr.curr_frame_sad : (mgr.curr_frame_sad + mgr.avg_frame_sad + 1) / 2);
}

}  // namespace

int mcnr_algo_main_ctrl_mgr_init(Manager* mgr) {
  if (!mgr) return MCNR_ERR_NULL_ARG;
  *mgr = {};
  return MCNR_OK;
}

void mcnr_algo_main_ctrl_mgr_destroy(Manager* /*mgr*/) {}

int mcnr_algo_main_ctrl_mgr_update_ctrls(Manager* mgr, const mcnr_algo_ctrls_t* ctrls) {
  if (!mgr || !ctrls) return MCNR_ERR_NULL_ARG;

  const bool automatic = ctrls->mode != MCNR_ALGO_CTRLS_MODE_MANUAL;
  if (automatic) noise_lut_init(mgr->noise_level_lut, *ctrls);

  if (automatic && mgr->cnt != 0) {
    mgr->curr_noise_level = mgr->noise_level_lut[mgr->avg_frame_sad];
    update_var_strength_auto(*mgr, *ctrls, mgr->curr_noise_level);
  } else {
    update_var_strength_manual(*mgr, *ctrls);
  }
  return MCNR_OK;
}

int mcnr_algo_main_ctrl_mgr_update(Manager* mgr, const mcnr_algo_main_update_params_t* params,
                                   const mcnr_algo_ctrls_t* ctrls, int32_t cnt) {
  if (!mgr || !ctrls || (cnt != 0 && !params)) return MCNR_ERR_NULL_ARG;

  if (cnt == 0) {
    update_var_strength_manual(*mgr, *ctrls);
    return MCNR_OK;
  }

  const bool first = cnt == 1;
  update_curr_sad(*mgr, *params);
  update_avg_frame_sad(*mgr, first);

  const uint32_t level = mgr->noise_level_lut[mgr->avg_frame_sad];
  const bool level_changed = std::exchange(mgr->curr_noise_level, level) != level;
  if (ctrls->mode == MCNR_ALGO_CTRLS_MODE_AUTO && (first || level_changed)) {
    update_var_strength_auto(*mgr, *ctrls, level);
  }
  mgr->cnt = cnt;
  return MCNR_OK;
}
