// The temporal filter: blends a frame with the recursive frame before it, along one motion vector
// per 32x32 block. It keeps no state, allocates nothing and only borrows what it is given.
#pragma once

#include <mcnr/filter/mcnr_algo_image_pad.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/image.h>
#include <mcnr/foundation/mcnr_thread_pool.h>
#include <mcnr/foundation/mv.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// For a frame of W x H pixels. Full-size images are IMAGE_FMT_NV12; quarter-size ones are
// IMAGE_FMT_NV12_Y of W / 4 x H / 4. All have an address. `in_iir` and the quarter-size images lie
// inside the padding that the queries below ask for, whose contents do not matter.
typedef struct mcnr_algo_main_ds_sad_32x32_params_t {
  const image_t* in_curr;     // The frame to filter.
  const image_t* in_curr_ds;  // Its quarter-size luma.
  const image_t* in_iir;      // The recursive frame that the frame before left.
  const image_t* out_iir;     // Its pixels receive the recursive frame for the next.
  const image_t* in_iir_ds;   // The quarter-size luma of in_iir.

  // At least (W + 15) / 32 x (H + 15) / 32 vectors of any value, each from a block of in_curr to
  // its match in in_iir.
  const mv_field_t* mv_field;

  uint32_t num_threads;        // The caller is one of them.
  uint8_t* gaussian_lut;       // A candidate's weight, 0 to 64, by its SAD. Only read.
  uint32_t gaussian_lut_size;  // 64.
  uint32_t luma_blend;         // The share of `out` in out_iir, 0 to 64; the rest is in_curr.
  uint32_t chroma_blend;
  uint32_t sad_thresh;  // SADs up to this count towards the frame SAD.
  uint8_t* scratch;
  uint32_t scratch_size;
  image_t* out;                     // Receives the filtered frame.
  uint32_t* curr_frame_sad;         // Receives the frame SAD, a measure of the noise.
  mcnr_thread_pool_t* thread_pool;  // Idle, with at least one worker.
} mcnr_algo_main_ds_sad_32x32_params_t;

// Checks the parameters and filters the frame. Returns MCNR_OK, or MCNR_ERR_NULL_ARG or MCNR_ERR
// with nothing written.
MCNR_API int mcnr_algo_main_ds_sad_32x32(const mcnr_algo_main_ds_sad_32x32_params_t* params);

// The memory that the filter needs for frames of a size. The init functions zero a padded buffer.
MCNR_API void mcnr_algo_main_ds_sad_32x32_get_ds_pad_params(
    uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* pad_params);
MCNR_API void mcnr_algo_main_ds_sad_32x32_init_ds_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params,
    const mcnr_algo_image_pad_desc_t* pad_desc);
MCNR_API void mcnr_algo_main_ds_sad_32x32_get_iir_pad_params(
    uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* pad_params);
MCNR_API void mcnr_algo_main_ds_sad_32x32_init_iir_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params,
    const mcnr_algo_image_pad_desc_t* pad_desc);
MCNR_API uint32_t mcnr_algo_main_ds_sad_32x32_get_scratch_size(uint32_t width, uint32_t height,
                                                               uint32_t max_num_threads);

// The forms of the filter. All give the same bytes, and all trust their parameters.

// The scalar form, which is the definition. It needs no padding, scratch or pool.
MCNR_API int mcnr_algo_main_ds_sad_32x32_ref(const mcnr_algo_main_ds_sad_32x32_params_t* params);

// The vector form, on at most as many threads as the pool has workers.
MCNR_API int mcnr_algo_main_ds_sad_32x32_zsu(const mcnr_algo_main_ds_sad_32x32_params_t* params);

// The vector form on the calling thread alone, logging its cycles: as a function, as a thread's
// entry that takes the parameters, and with more lines.
MCNR_API int mcnr_algo_main_ds_sad_32x32_zsu_(const mcnr_algo_main_ds_sad_32x32_params_t* params);
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_w(void* arg);
MCNR_API int mcnr_algo_main_ds_sad_32x32_zsu_debug(
    const mcnr_algo_main_ds_sad_32x32_params_t* params);

// The vector form's answers to the memory queries.
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_get_ds_pad_params(
    uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* pad_params);
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_init_ds_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params,
    const mcnr_algo_image_pad_desc_t* pad_desc);
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_get_iir_pad_params(
    uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* pad_params);
MCNR_API void mcnr_algo_main_ds_sad_32x32_zsu_init_iir_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params,
    const mcnr_algo_image_pad_desc_t* pad_desc);
MCNR_API uint32_t mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(uint32_t width, uint32_t height,
                                                                   uint32_t max_num_threads);

MCNR_END_DECLS
