#include <mcnr/filter/mcnr_algo_main_ctrl_mgr.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

static_assert(sizeof(mcnr_algo_ctrls_t) == 24 * sizeof(uint32_t), "24 controls of 32 bits");

namespace {

using Manager = mcnr_algo_main_ctrl_mgr_t;

constexpr double kFullWeight = 64;
constexpr double kVarianceUnit = 100;  // Variances are given in hundredths.
constexpr uint64_t kSadTenths = 10;    // The measured noise is in tenths of a SAD unit per pixel.
constexpr uint64_t kRoundingTerm = 5;  // Added to the half divisor, as the measure defines it.

void gaussian_lut_init(std::span<uint8_t, MCNR_GAUSSIAN_LUT_SIZE> gaussian_lut,
                       uint32_t gauss_var) {
  const double sigma = gauss_var / kVarianceUnit;
  const double denominator = sigma * sigma + sigma * sigma;
  for (size_t sad = 0; sad < gaussian_lut.size(); ++sad) {
    const double sad_value = static_cast<double>(sad);
    // The rounding of the exponent to single precision is part of the table's definition.
    const float exponent = static_cast<float>(-(sad_value * sad_value) / denominator);
    const auto weight = static_cast<uint32_t>(std::exp(double{exponent}) * kFullWeight);
    gaussian_lut[sad] = static_cast<uint8_t>(weight);
  }
}

// Level n holds the averages up to limit n; the first limit that holds wins, so limits that do not
// rise leave levels out.
void noise_lut_init(std::span<uint8_t, MCNR_NOISE_LEVEL_LUT_SIZE> noise_level_lut,
                    const mcnr_algo_ctrls_t& ctrls) {
  const uint32_t limits[] = {ctrls.low_noise_sad, ctrls.medlo_noise_sad, ctrls.medhi_noise_sad,
                             ctrls.high_noise_sad};
  for (uint32_t sad = 0; sad < noise_level_lut.size(); ++sad) {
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

bool is_auto(const mcnr_algo_ctrls_t& ctrls) { return ctrls.mode == MCNR_ALGO_CTRLS_MODE_AUTO; }

// The frame SAD in tenths per pixel, rounded to nearest. Ten times the SAD of a very noisy frame
// does not fit 32 bits, and a wrapped product would read as a clean frame, so the measure is taken
// in 64 bits and held at the largest value that the field keeps.
void update_curr_sad(Manager& mgr, const mcnr_algo_main_update_params_t& params) {
  const uint64_t tenths = kSadTenths * params.curr_frame_sad;
  const uint64_t pixels = uint64_t{params.width} * params.height;
  const uint64_t per_pixel = (tenths + pixels / 2 + kRoundingTerm) / pixels;
  mgr.curr_frame_sad = static_cast<uint32_t>(std::min<uint64_t>(per_pixel, UINT32_MAX));
}

uint32_t clip_idx(uint64_t sad) {
  return static_cast<uint32_t>(std::min<uint64_t>(sad, MCNR_NOISE_LEVEL_LUT_SIZE - 1));
}

// The first measured frame starts the average; later ones move it half way, rounding up. The sum
// is taken in 64 bits for the same reason as the measure.
void update_avg_frame_sad(Manager& mgr, bool first) {
  const uint64_t sum = uint64_t{mgr.curr_frame_sad} + mgr.avg_frame_sad + 1;
  mgr.avg_frame_sad = clip_idx(first ? mgr.curr_frame_sad : sum >> 1);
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

  if (!is_auto(*ctrls)) {
    update_var_strength_manual(*mgr, *ctrls);
    return MCNR_OK;
  }

  noise_lut_init(mgr->noise_level_lut, *ctrls);
  if (mgr->cnt == 0) {
    update_var_strength_manual(*mgr, *ctrls);  // No frame has been measured yet.
  } else {
    mgr->curr_noise_level = mgr->noise_level_lut[mgr->avg_frame_sad];
    update_var_strength_auto(*mgr, *ctrls, mgr->curr_noise_level);
  }
  return MCNR_OK;
}

int mcnr_algo_main_ctrl_mgr_update(Manager* mgr, const mcnr_algo_main_update_params_t* params,
                                   const mcnr_algo_ctrls_t* ctrls, int32_t cnt) {
  if (!mgr || !ctrls || (cnt != 0 && !params)) return MCNR_ERR_NULL_ARG;

  // Frame 0 of a sequence is passed through unfiltered: there is nothing to measure.
  if (cnt == 0) {
    update_var_strength_manual(*mgr, *ctrls);
    return MCNR_OK;
  }

  const bool first = cnt == 1;
  update_curr_sad(*mgr, *params);
  update_avg_frame_sad(*mgr, first);

  const uint32_t level = mgr->noise_level_lut[mgr->avg_frame_sad];
  const bool level_changed = std::exchange(mgr->curr_noise_level, level) != level;
  if (is_auto(*ctrls) && (first || level_changed)) update_var_strength_auto(*mgr, *ctrls, level);

  mgr->cnt = cnt;
  return MCNR_OK;
}
