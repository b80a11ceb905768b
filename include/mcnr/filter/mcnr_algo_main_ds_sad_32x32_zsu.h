// The filter's vector form. It cuts a frame into horizontal strips and hands them out to the pool's
// workers and the calling thread, each with a scratch record of its own. It trusts its parameters:
// mcnr_algo_main_ds_sad_32x32 checks them first.
#pragma once

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// On min(num_threads, the pool's workers) threads. Returns MCNR_OK with everything written,
// MCNR_ERR_NULL_ARG for a null `params`, MCNR_ERR when `num_threads` is not positive as an int, or
// the pool's failure when it refuses the work.
MCNR_API int mcnr_algo_main_ds_sad_32x32_zsu(const mcnr_algo_main_ds_sad_32x32_params_t* params);

// On the calling thread alone, with one scratch record, logging its cycles: as a function, as a
// thread's entry function that takes the parameters, and with more timing lines. They check
// nothing and return MCNR_OK.
MCNR_API int mcnr_algo_main_ds_sad_32x32_zsu_(const mcnr_algo_main_ds_sad_32x32_params_t* params);
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_w(void* arg);
MCNR_API int mcnr_algo_main_ds_sad_32x32_zsu_debug(
    const mcnr_algo_main_ds_sad_32x32_params_t* params);

// The vector form's answers to the memory queries of mcnr_algo_main_ds_sad_32x32.h.
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_get_ds_pad_params(
    uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* pad_params);
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_get_iir_pad_params(
    uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* pad_params);
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_init_ds_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params,
    const mcnr_algo_image_pad_desc_t* pad_desc);
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_init_iir_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params,
    const mcnr_algo_image_pad_desc_t* pad_desc);
MCNR_API uint32_t mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(uint32_t width, uint32_t height,
                                                                   uint32_t max_num_threads);

MCNR_END_DECLS
