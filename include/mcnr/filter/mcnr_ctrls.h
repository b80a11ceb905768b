// The controls that steer the filter's strength.
//
// A strength is three numbers. The variance, at least 1, says how large a difference between frames
// still counts as noise: it is the width of a Gaussian in hundredths of a luma step. The two
// blends, 0 to 64, are the share in 64ths of the filtered picture in the reference for the next
// frame.
#pragma once

#include <stdint.h>

enum {
  MCNR_ALGO_CTRLS_MODE_AUTO = 0,    // The strength follows the measured noise level, 0 to 4.
  MCNR_ALGO_CTRLS_MODE_MANUAL = 1,  // The strength is the manual one.
  MCNR_ALGO_CTRLS_MODE_MAX = 2,
};

typedef struct mcnr_algo_ctrls_t {
  int mode;

  // The manual strength. Automatic mode uses it until it has measured a frame.
  uint32_t gauss_var;
  uint32_t luma_blend;
  uint32_t chroma_blend;

  // The rest steers automatic mode, and is checked only there.

  // Differences up to this, 0 to 255, count towards the measured noise.
  uint32_t sad_noise_threshold;

  // The most noise, 0 to 255, that is still level 3, 2, 1 and 0. None is above the one before it.
  uint32_t high_noise_sad;
  uint32_t medhi_noise_sad;
  uint32_t medlo_noise_sad;
  uint32_t low_noise_sad;

  // The strengths of levels 4, 0, 1, 2 and 3. None falls as the level rises.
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

typedef struct mcnr_ctrls_t {
  mcnr_algo_ctrls_t algo_ctrls;
} mcnr_ctrls_t;
