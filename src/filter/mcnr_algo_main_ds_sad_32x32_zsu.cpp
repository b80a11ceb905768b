// The driver of the vector form: cuts the frame into strips and spreads them over the threads.

#include <mcnr/filter/mcnr_algo_main_ctrl_mgr.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/zr_atomic.h>

#include <algorithm>
#include <numeric>

#include "filter/vector/records.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"
#include "foundation/os/zr_arch.h"

namespace mcnr {
namespace {

constexpr int kMaxThreads = std::extent_v<decltype(mcnr_thread_pool_arg_desc_t::arg)>;

struct mcnr_algo_main_ds_sad_32x32_zsu_worker_args_t {
  const FilterParams* params;
  Scratch* scratch;
  zr_atomic_int_t* work_index;  // The next strip that nobody has taken.
  uint32_t curr_frame_sad;      // Receives the share of the strips that this worker took.
};
using WorkerArgs = mcnr_algo_main_ds_sad_32x32_zsu_worker_args_t;

// One strip above the first row of block centres, and one from each of them on.
int get_num_blk_strips(uint32_t height) { return height == 0 ? 0 : 1 + get_num_centres(height); }

Scratch* get_scratch_records(const FilterParams& params) {
  return reinterpret_cast<Scratch*>(
      align_up(reinterpret_cast<uintptr_t>(params.scratch), alignof(Scratch)));
}

process_blk_ctx_t start_frame(const FilterParams& params, Scratch& scratch) {
  for (int sad = 0; sad < MCNR_GAUSSIAN_LUT_SIZE; ++sad) {
    scratch.gaussian_lut_s[sad] = 2 * params.gaussian_lut[sad];
  }
  std::fill(std::begin(scratch.curr_frame_sad), std::end(scratch.curr_frame_sad), 0);

  return {.in_frame_curr = nv12_view(params.in_curr),
          .in_frame_prev = nv12_view(params.in_iir),
          .in_frame_curr_ds = plane_view(params.in_curr_ds),
          .in_frame_prev_ds = plane_view(params.in_iir_ds),
          .mv_field = *params.mv_field,
          .out_frame_iir = nv12_view(params.out_iir),
          .out_frame = nv12_view(params.out),
          .static_scratch = &scratch,
          .luma_blend = static_cast<uint16_t>(params.luma_blend),
          .chroma_blend = static_cast<uint16_t>(params.chroma_blend),
          .sad_thresh = static_cast<uint8_t>(std::min<uint32_t>(params.sad_thresh, UINT8_MAX))};
}

uint32_t accumulate_curr_frame_sad(const Scratch& scratch) {
  return std::accumulate(std::begin(scratch.curr_frame_sad), std::end(scratch.curr_frame_sad), 0u);
}

// Takes strips until none is left.
void mcnr_algo_main_ds_sad_32x32_zsu_worker_intv(void* arg) {
  auto* args = static_cast<WorkerArgs*>(arg);
  if (!args) return ZR_LOG_ERROR("Worker recieved null args\n");

  process_blk_ctx_t ctx = start_frame(*args->params, *args->scratch);
  const int num_strips = get_num_blk_strips(ctx.out_frame.y.height_);
  for (int strip; (strip = zr_atomic_impl_zentara_fetch_inc32(args->work_index)) < num_strips;) {
    ZSU_SELECT(process_blk_strip)(ctx, std::max(strip * BLK_SIZE - HALF_BLK_SIZE, 0));
  }
  args->curr_frame_sad = accumulate_curr_frame_sad(*args->scratch);
}

// Returns the cycles it took.
long long run_on_calling_thread(const FilterParams& params) {
  const uint64_t start = zr_clock_get_val();
  zr_atomic_int_t work_index{};
  WorkerArgs args{&params, get_scratch_records(params), &work_index};
  mcnr_algo_main_ds_sad_32x32_zsu_worker_intv(&args);
  *params.curr_frame_sad = args.curr_frame_sad;
  return lld(zr_clock_get_val() - start);
}

int run_on_pool(const FilterParams& params, int num_threads) {
  zr_atomic_int_t work_index{};
  WorkerArgs args[kMaxThreads];
  mcnr_thread_pool_arg_desc_t arg_desc{};
  for (int i = 0; i < num_threads; ++i) {
    args[i] = {&params, get_scratch_records(params) + i, &work_index};
    arg_desc.arg[i] = &args[i];
  }

  // The calling thread is the last worker. A pool without any refuses the count of -1.
  if (int ret = mcnr_thread_pool_execute(params.thread_pool, num_threads - 1,
                                         mcnr_algo_main_ds_sad_32x32_zsu_worker_intv, &arg_desc,
                                         MCNR_THREAD_POOL_NO_BLOCK)) {
    return ZR_FAIL(ret, "Unable to execute MCNR DS task on the thread pool, ret: %d\n", ret);
  }
  mcnr_algo_main_ds_sad_32x32_zsu_worker_intv(&args[num_threads - 1]);
  mcnr_thread_pool_wait(params.thread_pool);

  *params.curr_frame_sad = 0;
  for (int i = 0; i < num_threads; ++i) *params.curr_frame_sad += args[i].curr_frame_sad;
  ZR_LOG_LOW("Curr frame sad: %u\n", *params.curr_frame_sad);
  return MCNR_OK;
}

}  // namespace
}  // namespace mcnr

using namespace mcnr;

int mcnr_algo_main_ds_sad_32x32_zsu(const FilterParams* params) {
  ZR_LOG_LOW("%s\n", __func__);
  if (!params) return MCNR_ERR_NULL_ARG;

  const int requested = static_cast<int>(params->num_threads);
  if (requested < 1) return ZR_FAIL(MCNR_ERR, "At least one thread is required to run.\n");

  const int available = mcnr_thread_pool_get_num_threads(params->thread_pool);
  if (requested > available) {
    ZR_LOG_HIGH("Number of threads %d requested for use is too high, using %d units instead.",
                requested, available);
  }
  return run_on_pool(*params, std::min(requested, available));
}

int mcnr_algo_main_ds_sad_32x32_zsu_(const FilterParams* params) {
  ZR_LOG_LOW("%s\n", __func__);
  const long long cycles = run_on_calling_thread(*params);
  ZR_LOG_CHECKSUM("ZSU process block strip Cycles: %lld\n", cycles);
  return MCNR_OK;
}

void mcnr_algo_main_ds_sad_32x32_zsu_w(void* arg) {
  mcnr_algo_main_ds_sad_32x32_zsu_(static_cast<const FilterParams*>(arg));
}

int mcnr_algo_main_ds_sad_32x32_zsu_debug(const FilterParams* params) {
  ZR_LOG_LOW("%s\n", __func__);
  const ImagePlaneView out = plane_view(params->out);
  ZR_LOG_CHECKSUM("Running opt from %dx%d to %dx%d\n", 0, 0, out.height_, out.width_);

  const long long cycles = run_on_calling_thread(*params);
  ZR_LOG_CHECKSUM("Curr frame sad: %u\n", *params->curr_frame_sad);
  ZR_LOG_CHECKSUM("ZSU process block strip Cycles: %lld\n", cycles);

  // The strips cover the borders too, so this is only the cost of reading the clock.
  const uint64_t boundary_start = zr_clock_get_val();
  ZR_LOG_CHECKSUM("Boundary Cycles: %lld\n", lld(zr_clock_get_val() - boundary_start));
  return MCNR_OK;
}
