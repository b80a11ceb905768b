// The controls that steer the filter's strength.
//
// A strength is three numbers. The variance, in hundredths, is the width of the Gaussian that turns
// a candidate's normalised SAD into its weight: the larger it is, the larger a difference between
// frames that still counts as noise. The two blends, 0 to 64, are the share in 64ths of the
// filtered picture in the recursive frame that the next frame is blended with; the rest is the
// input.
//
// In manual mode the strength is the manual one. In automatic mode the filter measures the noise
// of every frame, classifies it into levels 0 (least) to 4 by four limits, and takes the strength
// of the level; until it has measured a frame it uses the manual strength.
//
// The control manager trusts the ranges below; the engine checks them before it hands controls on.
#pragma once

#include <stdint.h>

enum {
  MCNR_ALGO_CTRLS_MODE_AUTO = 0,
  MCNR_ALGO_CTRLS_MODE_MANUAL = 1,
  MCNR_ALGO_CTRLS_MODE_MAX = 2,
};

typedef struct mcnr_algo_ctrls_t {
  int mode;  // MCNR_ALGO_CTRLS_MODE_AUTO or MCNR_ALGO_CTRLS_MODE_MANUAL.

  // The manual strength: variance at least 1, blends at most 64.
  uint32_t gauss_var;
  uint32_t luma_blend;
  uint32_t chroma_blend;

  // Normalised SADs up to this count towards the frame SAD that measures the noise. Not read by
  // the control manager: it is the filter's `sad_thresh`. 0 to 255 in automatic mode.
  uint32_t sad_noise_threshold;

  // The largest average frame SAD, in tenths per pixel, of noise levels 3, 2, 1 and 0; above
  // high_noise_sad is level 4. 0 to 255, rising from low_noise_sad to high_noise_sad.
  uint32_t high_noise_sad;
  uint32_t medhi_noise_sad;
  uint32_t medlo_noise_sad;
  uint32_t low_noise_sad;

  // The strengths of levels 4 (auto_max), 0 (auto_min), 1 (lo), 2 (medlo) and 3 (medhi). Every
  // variance is at least gauss_var_auto_min, itself at least 1; every blend at most 64.
  uint32_t gauss_var_auto_max;
  uint32_t gauss_var_auto_min;
  uint32_t gauss_var_lo;
  uint32_t gauss_var_medlo;
  uint32_t gauss_var_medhi;
  uint32_t luma_blend_auto_max;
  uint32_t luma_blend_auto_min;
  uint32_t luma_blend_lo;
  uint32_t luma_blend_medlo;
  uint32_t luma_blend_medhi;
  uint32_t chroma_blend_auto_max;
  uint32_t chroma_blend_auto_min;
  uint32_t chroma_blend_lo;
  uint32_t chroma_blend_medlo;
  uint32_t chroma_blend_medhi;
} mcnr_algo_ctrls_t;
