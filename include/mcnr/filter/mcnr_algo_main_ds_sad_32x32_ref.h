// The filter's scalar form: the definition of what the filter computes, pixel by pixel. The vector
// form gives the same bytes and is tested against it.
#pragma once

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>
#include <mcnr/platform/api.h>

MCNR_BEGIN_DECLS

// Filters the frame on the calling thread. It trusts `params` to follow the rules of
// mcnr_algo_main_ds_sad_32x32_params_t but needs no padding, scratch or pool, and ignores
// `num_threads`. Returns MCNR_OK, or MCNR_ERR when the input cannot be copied to `out`, with
// `*curr_frame_sad` not written.
MCNR_API int mcnr_algo_main_ds_sad_32x32_ref(const mcnr_algo_main_ds_sad_32x32_params_t* params);

MCNR_END_DECLS
