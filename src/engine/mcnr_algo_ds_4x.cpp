// The 4x luma downscale: checks the pair of images and splits the rows between the calling thread
// and one worker of the pool.
#include <mcnr/engine/mcnr_algo_ds_4x.h>

#include <algorithm>
#include <array>

#include "engine/mcnr_algo_ds_4x_zsu.h"
#include "foundation/os/log.h"

namespace {

using mcnr::mcnr_algo_ds_4x_plane_y_zsu_worker_args_t;

constexpr int kFailure = 1;
constexpr uint64_t kScale = 4;
// The rows are split between the calling thread and at most one worker of the pool.
constexpr uint32_t kMaxRanges = 2;

constexpr std::array<int32_t, 4> kInputFormats{IMAGE_FMT_NV12, IMAGE_FMT_NV12_Y, IMAGE_FMT_NV21,
                                               IMAGE_FMT_NV21_Y};
constexpr std::array<int32_t, 2> kOutputFormats{IMAGE_FMT_NV12_Y, IMAGE_FMT_NV21_Y};

template <size_t N>
bool is_one_of(int32_t fmt, const std::array<int32_t, N>& formats) {
  return std::find(formats.begin(), formats.end(), fmt) != formats.end();
}

// Counted in 64 bits: four times a huge width must not wrap onto the input's.
bool is_quarter(const image_fmt_desc_t& in, const image_fmt_desc_t& out) {
  return out.width * kScale == in.width && out.height * kScale == in.height;
}

int check_images(const image_fmt_desc_t& in, const image_fmt_desc_t& out) {
  constexpr const char* kFunc = "mcnr_algo_ds_4x";
  if (!is_quarter(in, out)) {
    return ZR_FAIL(kFailure, "%s: Invalid scaling %dx%d to %dx%d requested\n", kFunc, in.width,
                   in.height, out.width, out.height);
  }
  if (!is_one_of(in.fmt, kInputFormats)) {
    return ZR_FAIL(kFailure, "%s: Invalid input image format %d\n", kFunc, in.fmt);
  }
  if (!is_one_of(out.fmt, kOutputFormats)) {
    return ZR_FAIL(kFailure, "%s: Invalid output image format %d\n", kFunc, out.fmt);
  }
  return 0;
}

void run_range(const mcnr_algo_ds_4x_plane_y_zsu_worker_args_t& range) {
  using namespace mcnr;
  ZSU_SELECT(mcnr_algo_ds_4x_plane_y_zsu_range)(range);
}

void mcnr_algo_ds_4x_plane_y_zsu_worker(void* worker_args) {
  if (worker_args) run_range(*static_cast<mcnr_algo_ds_4x_plane_y_zsu_worker_args_t*>(worker_args));
}

// Whole output rows to each range, the last one on the calling thread.
int mcnr_algo_ds_4x_plane_y_zsu(const uint8_t* plane_ptr, uint32_t width, uint32_t height,
                                uint32_t stride, uint8_t* plane_ptr_ds, uint32_t stride_ds,
                                mcnr_thread_pool_t* thread_pool) {
  const uint32_t n = mcnr_thread_pool_get_num_threads(thread_pool) > 1 ? kMaxRanges : 1;
  const uint32_t rows = height / kScale;
  const uint32_t chunk = (rows + n - 1) / n;
  std::array<mcnr_algo_ds_4x_plane_y_zsu_worker_args_t, kMaxRanges> ranges;
  mcnr_thread_pool_arg_desc_t arg_desc{};
  for (uint32_t i = 0; i < n; ++i) {
    ranges[i] = {.plane_ptr = plane_ptr,
                 .width = width,
                 .height = height,
                 .stride = stride,
                 .plane_ptr_ds = plane_ptr_ds,
                 .stride_ds = stride_ds,
                 .start = static_cast<uint32_t>(kScale * std::min(i * chunk, rows)),
                 .end = static_cast<uint32_t>(kScale * std::min((i + 1) * chunk, rows))};
    arg_desc.arg[i] = &ranges[i];
  }

  if (int ret = mcnr_thread_pool_execute(thread_pool, n - 1, mcnr_algo_ds_4x_plane_y_zsu_worker,
                                         &arg_desc, MCNR_THREAD_POOL_NO_BLOCK)) {
    return ZR_FAIL(ret, "Unable to execute MCNR DS 4x task on the thread pool, ret: %d\n", ret);
  }
  run_range(ranges[n - 1]);
  mcnr_thread_pool_wait(thread_pool);
  return 0;
}

}  // namespace

int mcnr_algo_ds_4x(const image_t* image, const image_t* image_ds,
                    mcnr_thread_pool_t* thread_pool) {
  ZR_LOG_LOW("%s\n", __func__);
  if (!image || !image_ds || !thread_pool) return kFailure;
  const image_fmt_desc_t& in = image->base.fmt_desc;
  const image_fmt_desc_t& out = image_ds->base.fmt_desc;
  if (int ret = check_images(in, out)) return ret;

  // The size that was checked against the output's, which a luma plane has.
  return mcnr_algo_ds_4x_plane_y_zsu(image_get_plane_ptr(image, IMAGE_FMT_NV12_PLANE_Y), in.width,
                                     in.height, in.plane_desc[IMAGE_FMT_NV12_PLANE_Y].stride,
                                     image_get_plane_ptr(image_ds, IMAGE_FMT_NV12_Y_PLANE),
                                     out.plane_desc[IMAGE_FMT_NV12_Y_PLANE].stride, thread_pool);
}
