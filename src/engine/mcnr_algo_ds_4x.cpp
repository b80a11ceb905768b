// The 4x luma downscale: checks the pair of images and splits the rows between the calling thread
// and one worker of the pool; the two downscales of a frame at once, on four threads.
#include <mcnr/engine/mcnr_algo_ds_4x.h>

#include <algorithm>
#include <array>
#include <utility>

#include "engine/mcnr_algo_ds_4x_two.h"
#include "engine/mcnr_algo_ds_4x_zsu.h"
#include "foundation/image/plane_size.h"
#include "foundation/os/help_and_wait.h"
#include "foundation/os/log.h"

namespace {

using Range = mcnr::mcnr_algo_ds_4x_plane_y_zsu_worker_args_t;

constexpr int kFailure = 1;
constexpr uint64_t kScale = 4;
// The rows of a plane are split between the calling thread and at most one worker of the pool.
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
  // A caller's own descriptor may claim a picture that its planes do not hold.
  for (const auto& [desc, what] : {std::pair{&in, "input"}, std::pair{&out, "output"}}) {
    if (!mcnr::holds_420_picture(*desc)) {
      return ZR_FAIL(kFailure, "%s: Planes of the %s image do not hold its %ux%u picture\n", kFunc,
                     what, desc->width, desc->height);
    }
  }
  return 0;
}

void run_range(const Range& range) {
  using namespace mcnr;
  ZSU_SELECT(mcnr_algo_ds_4x_plane_y_zsu_range)(range);
}

void mcnr_algo_ds_4x_plane_y_zsu_worker(void* worker_args) {
  if (worker_args) run_range(*static_cast<Range*>(worker_args));
}

// The output rows of `plane` in `n` ranges of whole rows, the last perhaps shorter.
void split_rows(const Range& plane, uint32_t n, Range* ranges) {
  const uint32_t rows = plane.height / kScale;
  const uint32_t chunk = (rows + n - 1) / n;
  for (uint32_t i = 0; i < n; ++i) {
    ranges[i] = plane;
    ranges[i].start = static_cast<uint32_t>(kScale * std::min(i * chunk, rows));
    ranges[i].end = static_cast<uint32_t>(kScale * std::min((i + 1) * chunk, rows));
  }
}

// The first `count` - 1 ranges on workers of the pool, the last on the calling thread, which then
// also runs those whose workers have not started.
int run_ranges(Range* ranges, uint32_t count, mcnr_thread_pool_t* thread_pool) {
  mcnr_thread_pool_arg_desc_t arg_desc{};
  for (uint32_t i = 0; i < count; ++i) arg_desc.arg[i] = &ranges[i];
  if (int ret = mcnr_thread_pool_execute(thread_pool, count - 1, mcnr_algo_ds_4x_plane_y_zsu_worker,
                                         &arg_desc, MCNR_THREAD_POOL_NO_BLOCK)) {
    return ZR_FAIL(ret, "Unable to execute MCNR DS 4x task on the thread pool, ret: %d\n", ret);
  }
  run_range(ranges[count - 1]);
  mcnr::help_and_wait(thread_pool);
  return 0;
}

// The plane's output rows in two ranges, one on a worker of the pool, when `threads` is 2 or more;
// otherwise in one, on the calling thread.
int run_plane(const Range& plane, uint32_t threads, mcnr_thread_pool_t* thread_pool) {
  const uint32_t n = threads > 1 ? kMaxRanges : 1;
  std::array<Range, kMaxRanges> ranges;
  split_rows(plane, n, ranges.data());
  return run_ranges(ranges.data(), n, thread_pool);
}

// Whole output rows to each range, the last one on the calling thread.
int mcnr_algo_ds_4x_plane_y_zsu(const uint8_t* plane_ptr, uint32_t width, uint32_t height,
                                uint32_t stride, uint8_t* plane_ptr_ds, uint32_t stride_ds,
                                mcnr_thread_pool_t* thread_pool) {
  return run_plane({.plane_ptr = plane_ptr,
                    .width = width,
                    .height = height,
                    .stride = stride,
                    .plane_ptr_ds = plane_ptr_ds,
                    .stride_ds = stride_ds,
                    .start = 0,
                    .end = height},
                   mcnr_thread_pool_get_num_threads(thread_pool), thread_pool);
}

// The luma planes of a checked pair, whole. The size is the one that was checked against the
// output's, which a luma plane has.
Range whole_plane(const image_t& image, const image_t& image_ds) {
  const image_fmt_desc_t& in = image.base.fmt_desc;
  return {.plane_ptr = image_get_plane_ptr(&image, IMAGE_FMT_NV12_PLANE_Y),
          .width = in.width,
          .height = in.height,
          .stride = in.plane_desc[IMAGE_FMT_NV12_PLANE_Y].stride,
          .plane_ptr_ds = image_get_plane_ptr(&image_ds, IMAGE_FMT_NV12_Y_PLANE),
          .stride_ds = image_ds.base.fmt_desc.plane_desc[IMAGE_FMT_NV12_Y_PLANE].stride,
          .start = 0,
          .end = in.height};
}

// A buffer known only by its file descriptor has no address until its owner maps it.
int check_addresses(const image_t& image, const image_t& image_ds) {
  for (const auto& [planes, what] : {std::pair{&image, "input"}, std::pair{&image_ds, "output"}}) {
    if (!image_get_plane_ptr(planes, IMAGE_FMT_NV12_PLANE_Y)) {
      return ZR_FAIL(kFailure, "%s: The %s image has no address\n", "mcnr_algo_ds_4x", what);
    }
  }
  return 0;
}

int check_pair(const image_t* image, const image_t* image_ds, const mcnr_thread_pool_t* pool) {
  ZR_LOG_LOW("%s\n", "mcnr_algo_ds_4x");
  if (!image || !image_ds || !pool) return kFailure;
  if (int ret = check_images(image->base.fmt_desc, image_ds->base.fmt_desc)) return ret;
  return check_addresses(*image, *image_ds);
}

}  // namespace

int mcnr_algo_ds_4x(const image_t* image, const image_t* image_ds,
                    mcnr_thread_pool_t* thread_pool) {
  if (int ret = check_pair(image, image_ds, thread_pool)) return ret;
  const Range plane = whole_plane(*image, *image_ds);
  return mcnr_algo_ds_4x_plane_y_zsu(plane.plane_ptr, plane.width, plane.height, plane.stride,
                                     plane.plane_ptr_ds, plane.stride_ds, thread_pool);
}

namespace mcnr {

int mcnr_algo_ds_4x_two(const image_t* const images[2], const image_t* const images_ds[2],
                        mcnr_thread_pool_t* thread_pool, uint32_t threads, int* failed) {
  constexpr uint32_t kRanges = 2 * kMaxRanges;
  const uint32_t usable =
      thread_pool ? std::min(threads, mcnr_thread_pool_get_num_threads(thread_pool)) : 0;
  if (usable < kRanges) {
    for (int k = 0; k < 2; ++k) {
      *failed = k;
      if (int ret = check_pair(images[k], images_ds[k], thread_pool)) return ret;
      if (int ret = run_plane(whole_plane(*images[k], *images_ds[k]), usable, thread_pool)) {
        return ret;
      }
    }
    return 0;
  }
  std::array<Range, kRanges> ranges;
  for (int k = 0; k < 2; ++k) {
    *failed = k;
    if (int ret = check_pair(images[k], images_ds[k], thread_pool)) return ret;
    split_rows(whole_plane(*images[k], *images_ds[k]), kMaxRanges, &ranges[k * kMaxRanges]);
  }
  *failed = 0;
  return run_ranges(ranges.data(), kRanges, thread_pool);
}

}  // namespace mcnr
