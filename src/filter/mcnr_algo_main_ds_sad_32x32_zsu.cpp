// The driver of the vector form: cuts the frame into strips and hands them out, through a shared
// counter per band of strips, to the pool's workers and the calling thread.

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_zsu.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/zr_atomic.h>
#include <mcnr/foundation/zr_opt_mem.h>
#include <mcnr/foundation/zr_os.h>

#include <algorithm>

#include "filter/vector/records.h"
#include "foundation/os/align.h"
#include "foundation/os/help_and_wait.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

// How a frame's strips are handed out. Each thread has a band of consecutive strips, which it
// walks down, so that most of the rows of the previous frames that a strip reads are still in the
// thread's own cache, read there by the strip above; a thread whose band is done goes on with the
// next strips of the bands after its own. The last strip of each band is walked in two halves of
// the row, so that the threads run out of work within about half a strip of each other: the halves
// share two blocks at the cut, a small price against a thread that idles for a whole strip.
struct StripPlan {
  int num_strips;
  int num_bands;
  int cut_x;  // The column where the halves meet, 0 for none.
  int width;
  zr_atomic_int_t next_piece[MCNR_THREAD_POOL_MAX_THREADS];  // By band: the next piece to take.
};

// One worker's share of a frame.
struct mcnr_algo_main_ds_sad_32x32_zsu_worker_args_t {
  const FilterParams* params;
  uint8_t* scratch;  // The worker's record.
  int id;            // Also the band that the worker starts on.
  StripPlan* plan;
  uint32_t curr_frame_sad;  // The sum of the pieces that this worker took.
};
using WorkerArgs = mcnr_algo_main_ds_sad_32x32_zsu_worker_args_t;

// Strip 0 is the rows above the first row of block centres; strip k from centre row k - 1 on.
int div_blk_size_ceil(int value) { return (value + BLK_SIZE - 1) / BLK_SIZE; }

int get_num_blk_strips(uint32_t height) {
  if (height == 0) return 0;
  if (height <= HALF_BLK_SIZE) return 1;
  return 1 + div_blk_size_ceil(static_cast<int>(height) - HALF_BLK_SIZE);
}

int get_strip_pos_y(int strip) { return strip == 0 ? 0 : strip * BLK_SIZE - HALF_BLK_SIZE; }

uint32_t get_frame_width(const FilterParams& params) { return params.out->base.fmt_desc.width; }

// Each half is at least two windows wide: narrower rows are not cut.
void start_strip_plan(StripPlan& plan, const FilterParams& params, int num_threads) {
  plan.num_strips = get_num_blk_strips(params.out->base.fmt_desc.height);
  plan.num_bands = std::max(std::min(num_threads, plan.num_strips), 1);
  plan.width = static_cast<int>(get_frame_width(params));
  const int cut_x = plan.width / 2 / kWindowAlignment * kWindowAlignment;
  plan.cut_x = num_threads > 1 && cut_x >= 2 * kWindowAlignment ? cut_x : 0;
  for (int band = 0; band < plan.num_bands; ++band) {
    zr_atomic_impl_zentara_xchg32(&plan.next_piece[band], 0);
  }
}

int get_band_first_strip(const StripPlan& plan, int band) {
  return band * plan.num_strips / plan.num_bands;
}

// A band's pieces: its strips, the last in two halves if rows are cut.
int get_num_band_pieces(const StripPlan& plan, int band) {
  const int strips = get_band_first_strip(plan, band + 1) - get_band_first_strip(plan, band);
  return strips + (plan.cut_x != 0 && strips > 0);
}

// A strip's rows from one column up to another.
struct StripPiece {
  int strip;
  int pos_x_start;
  int pos_x_end;
};

StripPiece get_band_piece(const StripPlan& plan, int band, int piece) {
  const int strip = get_band_first_strip(plan, band) + piece;
  const int last = get_band_first_strip(plan, band + 1) - 1;
  if (plan.cut_x == 0 || strip < last) return {strip, 0, plan.width};
  return strip == last ? StripPiece{last, 0, plan.cut_x} : StripPiece{last, plan.cut_x, plan.width};
}

Scratch* get_scratch_record(uint8_t* scratch) {
  return reinterpret_cast<Scratch*>(
      align_up(reinterpret_cast<uintptr_t>(scratch), uintptr_t{alignof(Scratch)}));
}

// The record's own copy of the Gaussian table, doubled (accumulate_y.h), and zero SAD lanes.
void start_frame(const FilterParams& params, Scratch& scratch) {
  for (int sad = 0; sad < MCNR_GAUSSIAN_LUT_SIZE; ++sad) {
    scratch.gaussian_lut_s[sad] = static_cast<uint8_t>(2 * params.gaussian_lut[sad]);
  }
  zr_opt_memset(scratch.curr_frame_sad, 0, sizeof scratch.curr_frame_sad);
}

uint32_t accumulate_curr_frame_sad(const uint32_t (&curr_frame_sad)[32]) {
  uint32_t sum = 0;
  for (const uint32_t lane : curr_frame_sad) sum += lane;
  return sum;
}

using StripKernel = void(const FilterParams*, int, int, int, Scratch*);

void process_blk_strip_subtask(StripKernel* process_blk_strip, const FilterParams& params,
                               const StripPiece& piece, Scratch& static_scratch) {
  process_blk_strip(&params, get_strip_pos_y(piece.strip), piece.pos_x_start, piece.pos_x_end,
                    &static_scratch);
}

// Takes pieces, from its own band first, until none is left.
void mcnr_algo_main_ds_sad_32x32_zsu_worker_intv(void* arg) {
  auto* args = static_cast<WorkerArgs*>(arg);
  if (!args) return ZR_LOG_ERROR("Worker recieved null args\n");

  Scratch& scratch = *get_scratch_record(args->scratch);
  start_frame(*args->params, scratch);
  StripKernel* const kernel = ZSU_SELECT(process_blk_strip);
  StripPlan& plan = *args->plan;
  for (int i = 0; i < plan.num_bands; ++i) {
    const int band = (args->id + i) % plan.num_bands;
    const int num_pieces = get_num_band_pieces(plan, band);
    for (int k; (k = zr_atomic_impl_zentara_fetch_inc32(&plan.next_piece[band])) < num_pieces;) {
      process_blk_strip_subtask(kernel, *args->params, get_band_piece(plan, band, k), scratch);
    }
  }
  args->curr_frame_sad = accumulate_curr_frame_sad(scratch.curr_frame_sad);
}

// The strips of the frame in order on the calling thread. Returns the cycles they took.
long long run_on_calling_thread(const FilterParams& params) {
  Scratch& scratch = *get_scratch_record(params.scratch);
  start_frame(params, scratch);
  const uint64_t start = zr_clock_get_val();
  StripKernel* const kernel = ZSU_SELECT(process_blk_strip);
  const int width = static_cast<int>(get_frame_width(params));
  const int num_strips = get_num_blk_strips(params.out->base.fmt_desc.height);
  for (int strip = 0; strip < num_strips; ++strip) {
    process_blk_strip_subtask(kernel, params, {strip, 0, width}, scratch);
  }
  *params.curr_frame_sad = accumulate_curr_frame_sad(scratch.curr_frame_sad);
  return lld(static_cast<int64_t>(zr_clock_get_val() - start));
}

}  // namespace
}  // namespace mcnr

using namespace mcnr;

int mcnr_algo_main_ds_sad_32x32_zsu(const FilterParams* params) {
  ZR_LOG_LOW("%s\n", __func__);
  if (!params) return MCNR_ERR_NULL_ARG;

  int num_threads = static_cast<int>(params->num_threads);
  if (num_threads < 1) return ZR_FAIL(MCNR_ERR, "At least one thread is required to run.\n");
  const int pool_threads = static_cast<int>(mcnr_thread_pool_get_num_threads(params->thread_pool));
  if (num_threads > pool_threads) {
    ZR_LOG_HIGH("Number of threads %d requested for use is too high, using %d units instead.",
                num_threads, pool_threads);
    num_threads = pool_threads;
  }

  StripPlan plan;
  start_strip_plan(plan, *params, num_threads);
  WorkerArgs args[MCNR_THREAD_POOL_MAX_THREADS];
  mcnr_thread_pool_arg_desc_t arg_desc{};
  uint8_t* const records = reinterpret_cast<uint8_t*>(get_scratch_record(params->scratch));
  for (int i = 0; i < num_threads; ++i) {
    args[i] = {.params = params,
               .scratch = records + i * sizeof(Scratch),
               .id = i,
               .plan = &plan,
               .curr_frame_sad = 0};
    arg_desc.arg[i] = &args[i];
  }

  // The calling thread is the last worker. A pool without workers refuses the count of -1.
  if (int ret = mcnr_thread_pool_execute(
          params->thread_pool, static_cast<uint32_t>(num_threads - 1),
          mcnr_algo_main_ds_sad_32x32_zsu_worker_intv, &arg_desc, MCNR_THREAD_POOL_NO_BLOCK)) {
    return ZR_FAIL(ret, "Unable to execute MCNR DS task on the thread pool, ret: %d\n", ret);
  }
  mcnr_algo_main_ds_sad_32x32_zsu_worker_intv(&args[num_threads - 1]);
  // A worker that has not started by then would find no piece left: its record is only summed.
  help_and_wait(params->thread_pool);

  uint32_t frame_sad = 0;
  for (int i = 0; i < num_threads; ++i) frame_sad += args[i].curr_frame_sad;
  *params->curr_frame_sad = frame_sad;
  ZR_LOG_LOW("Curr frame sad: %u\n", frame_sad);
  return MCNR_OK;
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
  const image_fmt_desc_t& out = params->out->base.fmt_desc;
  ZR_LOG_CHECKSUM("Running opt from %dx%d to %dx%d\n", 0, 0, static_cast<int>(out.width),
                  static_cast<int>(out.height));
  const long long cycles = run_on_calling_thread(*params);
  ZR_LOG_CHECKSUM("Curr frame sad: %u\n", *params->curr_frame_sad);
  ZR_LOG_CHECKSUM("ZSU process block strip Cycles: %lld\n", cycles);

  // The strips cover the borders too, so this is only the cost of reading the clock.
  const uint64_t boundary_start = zr_clock_get_val();
  ZR_LOG_CHECKSUM("Boundary Cycles: %lld\n",
                  lld(static_cast<int64_t>(zr_clock_get_val() - boundary_start)));
  return MCNR_OK;
}
