// The two optical-flow paths, the worker that runs a pass one frame ahead, and the joining of a
// pass's vectors and statistics into the motion info that the filter reads.
#include "engine/mcnr_dsp_ofe.h"

#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/image_plane.h>
#include <mcnr/foundation/mcnr_thread_pool.h>
#include <mcnr/foundation/zr_opt_mem.h>

#include <algorithm>

#include "engine/mcnr_dsp_clock.h"
#include "engine/mcnr_dsp_copy.h"
#include "engine/mcnr_ofe.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

constexpr uint32_t kWorkers = 1;

const buf_desc_t* ofe_frame(const mcnr_ctx& ctx, int32_t k) {
  return image_get_const_buf_desc(&ctx.ofe_in[k & 1]);
}

// The pass of frame k (from 1): backward, from frame k into frame k - 1. The engine tells the
// optical-flow engine when frame 1 starts a sequence, as it has no earlier pass to build on.
int run_pass(mcnr_ctx_t ctx, int32_t k) {
  const mbi_t* pair = ctx->ofe_mbi[0];
  return mcnr_ofe_process(&ctx->ofe_ctx, ofe_frame(*ctx, k), ofe_frame(*ctx, k - 1),
                          &pair[MCNR_DSP_MBI_MV], &pair[MCNR_DSP_MBI_STATS], MCNR_OFE_DIR_BWD,
                          k == 1);
}

void log_pass_time(const Stopwatch& watch) {
  ZR_LOG_LOW("OFE process time: %llu\n", llu(watch.us()));
  ZR_LOG_LOW("OFE process cycles: %llu\n", llu(watch.cycles()));
}

int join_mbi(mcnr_ctx_t ctx) {
  const mbi_t* pair = ctx->ofe_mbi[0];
  if (int ret =
          concatenate_mbi(&ctx->algo_mbi[0], &pair[MCNR_DSP_MBI_MV], &pair[MCNR_DSP_MBI_STATS])) {
    return ZR_FAIL(MCNR_ERR, "Failed to concatenate MBI, ret: %d\n", ret);
  }
  return MCNR_OK;
}

// Frame 0 of a sequence is filtered without motion info.
const mbi_t* motion_of(const mcnr_ctx& ctx, int32_t k) {
  return k > 0 ? &ctx.algo_mbi[0] : nullptr;
}

int compute_motion(mcnr_ctx_t ctx, int32_t k) {
  ZR_LOG_LOW("Running OFE\n");
  const Stopwatch watch;
  if (int ret = run_pass(ctx, k)) return ZR_FAIL(ret, "Failed to run OFE, ret: %d\n", ret);
  log_pass_time(watch);
  return join_mbi(ctx);
}

// Ends the outstanding pass, and joins its motion when it is the one frame c needs. In a new
// sequence (c 0) the wait only ends a pass that a failed call left running. A pass of frame
// c + 1 was posted by a call for frame c that failed afterwards: that call had joined the motion
// of frame c already, and joining again would give frame c the motion of the frame after it.
int collect_pass(mcnr_ctx_t ctx, int32_t c) {
  const int ret = ofe_thread_wait_until_done(ctx);
  if (c == 0 || ctx->ofe_thread.cnt != c) return MCNR_OK;
  if (ret) return ZR_FAIL(MCNR_ERR, "Failed to run OFE process on OFE thread, ret: %d\n", ret);
  return join_mbi(ctx);
}

// The planes of a new frame that the search reads: the luma plane, or the one plane of a
// compressed frame. Then the others.
struct PlaneRange {
  uint32_t first;
  uint32_t count;
};

uint32_t common_planes(const image_t& src, const image_t& dst) {
  return std::min(src.base.fmt_desc.num_planes, dst.base.fmt_desc.num_planes);
}

PlaneRange new_frame_planes(const image_t& src, const image_t& dst, bool searched) {
  const uint32_t planes = common_planes(src, dst);
  const uint32_t first = std::min(planes, 1U);
  return searched ? PlaneRange{0, first} : PlaneRange{first, planes - first};
}

// The cycles that each new frame's copy has taken so far, in its two parts.
struct CopyCycles {
  uint64_t of_frame[MCNR_DSP_MAX_INPUTS] = {};
};

// The n frames of a call after frame c are frames c + 1 .. c + n, the newest last. The planes that
// the search reads come first, in bands over the algorithm pool, which is idle then, as is every
// core: the search waits for them. The others follow on the calling thread alone once the search
// runs: the search keeps the cores busy, and a pool run would wait for the last of its workers to
// get one. A frame's cycle line, once both parts are done, counts the two.
int copy_new_frames(mcnr_ctx_t ctx, const image_t* in, uint32_t n, int32_t c, bool searched,
                    CopyCycles& cycles) {
  for (uint32_t i = 0; i < n; ++i) {
    const Stopwatch watch;
    image_t* frame = &ctx->ofe_in[(c + n - i) & 1];
    const PlaneRange range = new_frame_planes(in[i], *frame, searched);
    const zr_index_t first{static_cast<int>(range.first)};
    const int ret = searched
                        ? copy_planes_in_bands(in[i], frame, range.first, range.count,
                                               &ctx->algo_ctx.thread_pool, ctx->call_threads)
                        : image_planes_copy_to(image_get_const_planes_intf(&in[i]), first,
                                               image_get_planes_intf(frame), first, {range.count});
    if (ret) {
      return ZR_FAIL(MCNR_ERR, "Unable to copy input frame %d into scratch, ret: %d\n",
                     static_cast<int>(i), ret);
    }
    cycles.of_frame[i] += watch.cycles();
    if (!searched) ZR_LOG_LOW("OFE buf copy cycles: %llu\n", llu(cycles.of_frame[i]));
  }
  return MCNR_OK;
}

}  // namespace

int algo_ofe_sequential_process(mcnr_ctx_t ctx, const image_t* in,
                                const mcnr_process_params_t* params, image_t* out) {
  ZR_LOG_LOW("%s\n", __func__);
  const int32_t c = ctx->cnt;
  // A pass that a failed pipelined call left running still reads the optical-flow frames.
  ofe_thread_wait_until_done(ctx);

  ZR_LOG_LOW("Copying input image into OFE buffer\n");
  image_t* frame = &ctx->ofe_in[c & 1];
  if (int ret = copy_planes_in_bands(*in, frame, 0, common_planes(*in, *frame),
                                     &ctx->algo_ctx.thread_pool, ctx->call_threads)) {
    return ZR_FAIL(MCNR_ERR, "Unable to copy input frame into OFE buffer, ret: %d\n", ret);
  }
  if (c > 0) {
    if (int ret = compute_motion(ctx, c)) return ret;
  }
  if (int ret = algo_process(ctx, frame, motion_of(*ctx, c), params, out)) {
    return ZR_FAIL(ret, "Failed to run Algo process\n");
  }
  return MCNR_OK;
}

int algo_ofe_parallel_process(mcnr_ctx_t ctx, const image_t* in, uint32_t num_in,
                              const mcnr_process_params_t* params, image_t* out) {
  ZR_LOG_LOW("%s\n", __func__);
  // The pipeline's input rules refuse more, before this is reached.
  if (num_in > MCNR_DSP_MAX_INPUTS) return MCNR_ERR;
  const int32_t c = ctx->cnt;
  if (int ret = collect_pass(ctx, c)) return ret;
  CopyCycles cycles;
  if (int ret = copy_new_frames(ctx, in, num_in, c, true, cycles)) return ret;
  if (num_in > 0 && ofe_thread_issue_process_cmd(ctx, c + 1) != 0) return MCNR_ERR;
  if (int ret = copy_new_frames(ctx, in, num_in, c, false, cycles)) return ret;

  // Frame c is filtered while the worker searches the frame after it: both only read frame c.
  if (int ret = algo_process(ctx, &ctx->ofe_in[c & 1], motion_of(*ctx, c), params, out)) {
    return ZR_FAIL(ret, "Failed to run Algo process, ret: %d\n", ret);
  }
  return MCNR_OK;
}

void ofe_thread_main(void* args) {
  const mcnr_ctx_t ctx = static_cast<mcnr_ctx_t>(args);
  mcnr_dsp_ofe_thread_t& thread = ctx->ofe_thread;
  const int32_t cmd = thread.cmd_id;
  thread.cmd_ret = MCNR_OK;
  ZR_LOG_MEDIUM("Thread received cmd: %d\n", cmd);
  if (cmd != MCNR_DSP_OFE_THREAD_CMD_PROCESS) {
    ZR_LOG_ERROR("OFE thread received unknown command: %d\n", cmd);
    thread.cmd_ret = MCNR_ERR;
    return;
  }

  // Frame 0 has no frame before it to search against.
  if (const int32_t k = thread.cnt; k > 0) {
    const Stopwatch watch;
    const int ret = run_pass(ctx, k);
    if (ret) ZR_LOG_ERROR("Failed to run OFE, ret: %d\n", ret);
    log_pass_time(watch);
    thread.cmd_ret = ret;
  }
  if (thread.cmd_ret == MCNR_OK) ZR_LOG_LOW("Thread processed cmd: %d\n", cmd);
}

int ofe_thread_issue_process_cmd(mcnr_ctx_t ctx, int32_t cnt) {
  ctx->ofe_thread.cmd_id = MCNR_DSP_OFE_THREAD_CMD_PROCESS;
  ctx->ofe_thread.cnt = cnt;
  // A call on one thread has nothing to run the pass beside: handed to the worker it would only
  // share a core with the filter, at the cost of the switches between them and of the worker's
  // spin.
  if (ctx->call_threads == 1) {
    ofe_thread_main(ctx);
    return 0;
  }
  const mcnr_thread_pool_arg_desc_t args{.arg = {ctx}};
  return mcnr_thread_pool_execute(&ctx->ofe_thread.pool, kWorkers, ofe_thread_main, &args,
                                  MCNR_THREAD_POOL_NO_BLOCK);
}

int ofe_thread_wait_until_done(mcnr_ctx_t ctx) {
  mcnr_thread_pool_wait(&ctx->ofe_thread.pool);
  return ctx->ofe_thread.cmd_ret;
}

int concatenate_mbi(const mbi_t* dst, const mbi_t* first, const mbi_t* second) {
  const uint32_t first_size = first->base.fmt_desc.mbi_size;
  const uint32_t second_size = second->base.fmt_desc.mbi_size;
  // Summed without wrapping: a wrapped sum would pass the test and copy past the end of `dst`.
  if (uint64_t{first_size} + second_size > dst->base.fmt_desc.mbi_size) return MCNR_ERR;
  auto* records = static_cast<uint8_t*>(mbi_get_ptr(dst));
  zr_opt_memcpy(records, mbi_get_ptr(first), first_size);
  zr_opt_memcpy(records + first_size, mbi_get_ptr(second), second_size);
  return MCNR_OK;
}

}  // namespace mcnr
