// The filter's entry: checks the whole parameter block, then hands it to the vector form. The
// memory queries answer for the vector form, since that is the form that runs.

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_zsu.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <span>

#include "foundation/image/plane_size.h"
#include "foundation/os/log.h"

namespace {

using Params = mcnr_algo_main_ds_sad_32x32_params_t;

constexpr uint32_t kDsShift = 2;            // Quarter-size images are W >> 2 by H >> 2.
constexpr uint64_t kBlockSize = 32;         // Pixels per motion vector, across and down.
constexpr uint64_t kMaxUncoveredEdge = 16;  // A last partial block this small needs no vector.
constexpr uint32_t kMaxWeight = 64;         // Blends and table weights are in 64ths.

// A full-size image has its luma and chroma planes, a quarter-size one its luma alone; each plane
// has an address and holds its share of the picture.
bool planes_hold_picture(const image_t* image) {
  const image_fmt_desc_t& desc = image->base.fmt_desc;
  const uint32_t planes = desc.fmt == IMAGE_FMT_NV12 ? 2 : 1;
  if (!mcnr::holds_420_picture(desc, planes)) return false;
  for (uint32_t i = 0; i < planes; ++i) {
    if (!image_get_plane_ptr(image, i)) return false;
  }
  return true;
}

bool image_valid(const image_t* image, int32_t exp_fmt, uint32_t exp_width, uint32_t exp_height) {
  const image_fmt_desc_t& desc = image->base.fmt_desc;
  if (desc.fmt != exp_fmt) return ZR_FAIL(false, "Unexpected format: %d\n", desc.fmt);
  if (desc.width != exp_width) return ZR_FAIL(false, "Unexpected width: %u\n", desc.width);
  if (desc.height != exp_height) return ZR_FAIL(false, "Unexpected height: %u\n", desc.height);
  if (!planes_hold_picture(image)) return ZR_FAIL(false, "Planes do not hold the picture\n");
  return true;
}

bool has_null(const Params* params) {
  return !params || !params->in_curr || !params->in_curr_ds || !params->in_iir ||
         !params->out_iir || !params->in_iir_ds || !params->mv_field || !params->mv_field->ptr ||
         !params->gaussian_lut || !params->out || !params->thread_pool || !params->curr_frame_sad;
}

// Whether a weight of the table is above kMaxWeight.
bool table_too_heavy(const Params& params) {
  const std::span table{params.gaussian_lut, MCNR_GAUSSIAN_LUT_SIZE};
  return std::ranges::any_of(table, [](uint8_t weight) { return weight > kMaxWeight; });
}

// Motion vectors needed along a side of `size` pixels.
uint64_t num_vectors(uint32_t size) { return (size + kMaxUncoveredEdge - 1) / kBlockSize; }

// The line of the first rule that the images, the field, the table, the scratch or the pool break,
// or null when they keep them all. Rules on the current frame's formats come first.
const char* find_problem(const Params& params) {
  const uint32_t width = params.in_curr->base.fmt_desc.width;
  const uint32_t height = params.in_curr->base.fmt_desc.height;
  const auto is_frame = [&](const image_t* image) {
    return image_valid(image, IMAGE_FMT_NV12, width, height);
  };
  const auto is_quarter = [&](const image_t* image) {
    return image_valid(image, IMAGE_FMT_NV12_Y, width >> kDsShift, height >> kDsShift);
  };

  // Chroma comes in pairs of columns and rows.
  if (width % 2 != 0 || height % 2 != 0) return "Odd frame size\n";
  if (!is_frame(params.in_curr)) return "Invalid current image\n";
  if (!is_quarter(params.in_curr_ds)) return "Invalid current ds image\n";
  if (!is_frame(params.in_iir)) return "Invalid in iir image\n";
  if (!is_frame(params.out_iir)) return "Invalid out iir image\n";
  if (!is_quarter(params.in_iir_ds)) return "Invalid iir ds image\n";
  if (params.mv_field->width < num_vectors(width) ||
      params.mv_field->height < num_vectors(height)) {
    return "MV field too small\n";
  }
  if (params.gaussian_lut_size != MCNR_GAUSSIAN_LUT_SIZE) return "Invalid gaussian lut size\n";
  if (table_too_heavy(params)) return "Gaussian lut weight above 64\n";
  if (params.luma_blend > kMaxWeight) return "Luma blend above 64\n";
  if (params.chroma_blend > kMaxWeight) return "Chroma blend above 64\n";
  // The query saturates, so that no thread count wraps to a size that a small buffer passes.
  const uint32_t scratch_size =
      mcnr_algo_main_ds_sad_32x32_get_scratch_size(width, height, params.num_threads);
  if (scratch_size > params.scratch_size) return "Scratch buffer too small\n";
  if (scratch_size != 0 && !params.scratch) return "Invalid scratch\n";
  if (!is_frame(params.out)) return "Invalid output image\n";
  if (mcnr_thread_pool_get_num_threads(params.thread_pool) == 0) {
    return "At least one thread is required to run MCNR\n";
  }
  return nullptr;
}

int verify_params(const Params* params) {
  if (has_null(params)) return MCNR_ERR_NULL_ARG;

  const int32_t fmt = params->in_curr->base.fmt_desc.fmt;
  if (fmt != IMAGE_FMT_NV12) return ZR_FAIL(MCNR_ERR, "Invalid fmt: %d\n", fmt);
  const int32_t ds_fmt = params->in_curr_ds->base.fmt_desc.fmt;
  if (ds_fmt != IMAGE_FMT_NV12_Y) return ZR_FAIL(MCNR_ERR, "Invalid ds fmt: %d\n", ds_fmt);
  if (const char* problem = find_problem(*params)) return ZR_FAIL(MCNR_ERR, "%s", problem);
  return MCNR_OK;
}

}  // namespace

int mcnr_algo_main_ds_sad_32x32(const Params* params) {
  ZR_LOG_LOW("%s\n", __func__);
  if (int ret = verify_params(params)) return ZR_FAIL(ret, "%s: Invalid params\n", __func__);
  return mcnr_algo_main_ds_sad_32x32_zsu(params);
}

void mcnr_algo_main_ds_sad_32x32_get_ds_pad_params(uint32_t width, uint32_t height,
                                                   mcnr_algo_image_pad_params_t* pad_params) {
  mcnr_algo_main_ds_sad_32x32_zsu_get_ds_pad_params(width, height, pad_params);
}

void mcnr_algo_main_ds_sad_32x32_get_iir_pad_params(uint32_t width, uint32_t height,
                                                    mcnr_algo_image_pad_params_t* pad_params) {
  mcnr_algo_main_ds_sad_32x32_zsu_get_iir_pad_params(width, height, pad_params);
}

void mcnr_algo_main_ds_sad_32x32_init_ds_pad_buf(buf_desc_t* buf,
                                                 const mcnr_algo_image_pad_params_t* pad_params,
                                                 const mcnr_algo_image_pad_desc_t* pad_desc) {
  mcnr_algo_main_ds_sad_32x32_zsu_init_ds_pad_buf(buf, pad_params, pad_desc);
}

void mcnr_algo_main_ds_sad_32x32_init_iir_pad_buf(buf_desc_t* buf,
                                                  const mcnr_algo_image_pad_params_t* pad_params,
                                                  const mcnr_algo_image_pad_desc_t* pad_desc) {
  mcnr_algo_main_ds_sad_32x32_zsu_init_iir_pad_buf(buf, pad_params, pad_desc);
}

uint32_t mcnr_algo_main_ds_sad_32x32_get_scratch_size(uint32_t width, uint32_t height,
                                                      uint32_t max_num_threads) {
  return mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(width, height, max_num_threads);
}
