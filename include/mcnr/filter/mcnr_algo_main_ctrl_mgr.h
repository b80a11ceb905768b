// The filter strength of one stream, and its adaptation to the measured noise.
//
// A manager owns nothing and belongs to one thread at a time. It trusts the controls to be in their
// ranges. Functions return MCNR_OK, or MCNR_ERR_NULL_ARG with nothing changed.
#pragma once

#include <mcnr/filter/mcnr_ctrls.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

enum { MCNR_GAUSSIAN_LUT_SIZE = 64, MCNR_NOISE_LEVEL_LUT_SIZE = 64 };

typedef struct mcnr_algo_main_ctrl_mgr_t {
  uint8_t gaussian_lut[MCNR_GAUSSIAN_LUT_SIZE];  // A candidate's weight, 0 to 64, by its SAD.
  uint32_t luma_blend;
  uint32_t chroma_blend;
  uint8_t noise_level_lut[MCNR_NOISE_LEVEL_LUT_SIZE];  // The noise level by avg_frame_sad.
  uint32_t curr_noise_level;
  uint32_t avg_frame_sad;   // Running average of curr_frame_sad, at most 63.
  uint32_t curr_frame_sad;  // Of the last measured frame, in tenths per pixel.
  int32_t cnt;              // Index of the last measured frame; 0 while there was none.
} mcnr_algo_main_ctrl_mgr_t;

typedef struct mcnr_algo_main_update_params_t {
  uint32_t curr_frame_sad;  // As the filter reported it.
  uint32_t width;           // Not 0.
  uint32_t height;          // Not 0.
} mcnr_algo_main_update_params_t;

MCNR_API int mcnr_algo_main_ctrl_mgr_init(mcnr_algo_main_ctrl_mgr_t* mgr);
MCNR_API void mcnr_algo_main_ctrl_mgr_destroy(mcnr_algo_main_ctrl_mgr_t* mgr);

// Applies new controls at once.
MCNR_API int mcnr_algo_main_ctrl_mgr_update_ctrls(mcnr_algo_main_ctrl_mgr_t* mgr,
                                                  const mcnr_algo_ctrls_t* ctrls);

// Sets the strength that follows frame `cnt` of a sequence. Frame 0 is not filtered, so it needs no
// `params`.
MCNR_API int mcnr_algo_main_ctrl_mgr_update(mcnr_algo_main_ctrl_mgr_t* mgr,
                                            const mcnr_algo_main_update_params_t* params,
                                            const mcnr_algo_ctrls_t* ctrls, int32_t cnt);

static inline uint32_t mcnr_algo_main_ctrl_mgr_get_luma_blend_strength(
    const mcnr_algo_main_ctrl_mgr_t* mgr) {
  return mgr->luma_blend;
}

static inline uint32_t mcnr_algo_main_ctrl_mgr_get_chroma_blend_strength(
    const mcnr_algo_main_ctrl_mgr_t* mgr) {
  return mgr->chroma_blend;
}

MCNR_END_DECLS
