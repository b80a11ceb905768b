// The filter strength of one stream, and its adaptation to the measured noise.
//
// The manager turns the controls into what the filter consumes: the Gaussian table, which weighs a
// candidate by its normalised SAD, and the luma and chroma blends. In automatic mode it measures
// the frame SAD that the filter returns after every frame, keeps a running average of it, and loads
// the strength of the average's noise level for the frames that follow.
//
// A manager owns nothing and holds no pointers, so it may be copied; it belongs to one thread at a
// time and must not change while the filter reads its table. It trusts the controls to be in the
// ranges of mcnr_ctrls.h. The functions return MCNR_OK, or MCNR_ERR_NULL_ARG with nothing changed.
#pragma once

#include <mcnr/filter/mcnr_ctrls.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

enum { MCNR_GAUSSIAN_LUT_SIZE = 64, MCNR_NOISE_LEVEL_LUT_SIZE = 64 };

typedef struct mcnr_algo_main_ctrl_mgr_t {
  uint8_t gaussian_lut[MCNR_GAUSSIAN_LUT_SIZE];        // A candidate's weight, 0 to 64, by its SAD.
  uint32_t luma_blend;                                 // 0 to 64.
  uint32_t chroma_blend;                               // 0 to 64.
  uint8_t noise_level_lut[MCNR_NOISE_LEVEL_LUT_SIZE];  // The noise level, 0 to 4, by avg_frame_sad.
  uint32_t curr_noise_level;                           // The level last looked up.
  uint32_t avg_frame_sad;   // Running average of curr_frame_sad, at most 63.
  uint32_t curr_frame_sad;  // Of the last measured frame, in tenths of a SAD unit per pixel;
                            // UINT32_MAX where the measure does not fit, never wrapped.
  int32_t cnt;              // Index in its sequence of the last measured frame, 0 until one was;
                            // a new sequence keeps it.
} mcnr_algo_main_ctrl_mgr_t;

typedef struct mcnr_algo_main_update_params_t {
  uint32_t curr_frame_sad;  // As the filter returned it.
  uint32_t width;           // Of the frame; width x height is not 0 and fits 32 bits.
  uint32_t height;
} mcnr_algo_main_update_params_t;

// Clears every field, the tables included.
MCNR_API int mcnr_algo_main_ctrl_mgr_init(mcnr_algo_main_ctrl_mgr_t* mgr);

// Does nothing: the manager holds nothing to release.
MCNR_API void mcnr_algo_main_ctrl_mgr_destroy(mcnr_algo_main_ctrl_mgr_t* mgr);

// Applies new controls at once: in automatic mode, rebuilds the noise levels from the new limits
// and takes the strength of the stored average's level (the manual one until a frame has been
// measured, in this sequence or an earlier one); in manual mode, takes the manual strength.
MCNR_API int mcnr_algo_main_ctrl_mgr_update_ctrls(mcnr_algo_main_ctrl_mgr_t* mgr,
                                                  const mcnr_algo_ctrls_t* ctrls);

// Measures frame `cnt` of a sequence and sets the strength of the frames after it. Frame 0 is not
// filtered: it only sets the manual strength, needs no `params` and measures nothing. In automatic
// mode the table is rebuilt only for frame 1 and when the noise level changes.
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
