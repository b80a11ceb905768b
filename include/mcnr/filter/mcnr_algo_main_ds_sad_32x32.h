// The temporal filter: blends a frame with the recursive frame before it, displaced along one
// motion vector per 32x32 block, and measures the noise.
//
// Every pixel takes the vectors of the up to four blocks whose centres surround it, weighted by its
// position between them. Each candidate is scored by the mean absolute difference of 3x3
// quarter-size luma samples around the pixel and around its displaced position, and weighed by the
// Gaussian table at that score; the weight that the candidates leave stays with the current pixel.
// The filter writes the filtered frame `out`, the recursive frame for the next call `out_iir` (the
// filtered frame blended back with the input by the blend strengths), and the frame SAD: the sum of
// the candidates' scores that do not exceed `sad_thresh`, which the control manager measures the
// noise by.
//
// The filter keeps no state, allocates nothing and only borrows what it is given.
#pragma once

#include <mcnr/filter/mcnr_algo_image_pad.h>
#include <mcnr/filter/mcnr_algo_main_ctrl_mgr.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/image.h>
#include <mcnr/foundation/mcnr_thread_pool.h>
#include <mcnr/foundation/mv.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// One frame of W x H pixels, W and H even. Full-size images are IMAGE_FMT_NV12 of W x H, with both
// planes; quarter-size ones are IMAGE_FMT_NV12_Y of W / 4 x H / 4 (rounded down), each sample
// computed from the full-size luma however the caller likes. All images and the field have an
// address, and each plane holds its share of the picture; `out` and `out_iir` share no byte with
// each other or with the inputs. For the vector form, `in_iir` and the two quarter-size images lie
// inside the padding that the memory queries ask for; the padding may hold anything.
typedef struct mcnr_algo_main_ds_sad_32x32_params_t {
  const image_t* in_curr;     // The frame to filter.
  const image_t* in_curr_ds;  // Its quarter-size luma.
  const image_t* in_iir;      // The recursive frame that the call before left.
  const image_t* out_iir;     // Its pixels receive the recursive frame for the next call.
  const image_t* in_iir_ds;   // The quarter-size luma of in_iir.

  // At least (W + 15) / 32 x (H + 15) / 32 vectors, each from a block of in_curr to its match in
  // in_iir, in full-size pixels. Vectors may have any value; those that leave the frame are not
  // used.
  const mv_field_t* mv_field;

  uint32_t num_threads;  // Workers wanted, the calling thread among them; at most the pool's.

  // MCNR_GAUSSIAN_LUT_SIZE weights, 0 to 64, by normalised SAD, as the control manager builds
  // them. Only read.
  uint8_t* gaussian_lut;
  uint32_t gaussian_lut_size;  // MCNR_GAUSSIAN_LUT_SIZE.

  // The share of `out` in out_iir, 0 to 64; the rest is in_curr.
  uint32_t luma_blend;
  uint32_t chroma_blend;

  // Normalised SADs up to this count towards the frame SAD. Every SAD is at most 255, so a larger
  // threshold counts them all.
  uint32_t sad_thresh;

  // The vector form's working memory, mcnr_algo_main_ds_sad_32x32_get_scratch_size bytes for
  // num_threads workers, at any alignment. Its contents do not matter before or after a call.
  uint8_t* scratch;
  uint32_t scratch_size;

  image_t* out;                     // Receives the filtered frame.
  uint32_t* curr_frame_sad;         // Receives the frame SAD.
  mcnr_thread_pool_t* thread_pool;  // Idle, with at least one worker.
} mcnr_algo_main_ds_sad_32x32_params_t;

// Checks the parameters and filters the frame with the vector form on the pool. Returns MCNR_OK
// with `out`, `out_iir` and `*curr_frame_sad` written; MCNR_ERR_NULL_ARG for a null pointer (the
// block, an image, the field or its vectors, the table, the frame SAD or the pool) and MCNR_ERR
// for any other broken rule above, with an error line naming it and nothing written; or the vector
// form's failure. Not checked: the padding, that the outputs share no byte with each other or the
// inputs, and the field's `elem_stride`; and a `num_threads` above the pool's is lowered to it.
MCNR_API int mcnr_algo_main_ds_sad_32x32(const mcnr_algo_main_ds_sad_32x32_params_t* params);

// The memory that the filter needs for frames of width x height.

// The padding of the two quarter-size images, in quarter-size rows and columns. A null
// `pad_params` is ignored.
MCNR_API void mcnr_algo_main_ds_sad_32x32_get_ds_pad_params(
    uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* pad_params);

// The padding of the recursive frames, in full-size rows and columns. A null `pad_params` is
// ignored.
MCNR_API void mcnr_algo_main_ds_sad_32x32_get_iir_pad_params(
    uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* pad_params);

// Prepare a padded buffer before its first use: zero all `size` bytes of `buf`, which has an
// address. Nothing happens when `pad_desc` is null; its contents and `pad_params` are not read.
MCNR_API void mcnr_algo_main_ds_sad_32x32_init_ds_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params,
    const mcnr_algo_image_pad_desc_t* pad_desc);
MCNR_API void mcnr_algo_main_ds_sad_32x32_init_iir_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params,
    const mcnr_algo_image_pad_desc_t* pad_desc);

// The scratch bytes for up to `max_num_threads` workers, whatever the frame size.
MCNR_API uint32_t mcnr_algo_main_ds_sad_32x32_get_scratch_size(uint32_t width, uint32_t height,
                                                               uint32_t max_num_threads);

MCNR_END_DECLS
