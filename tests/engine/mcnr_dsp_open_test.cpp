// Stream open and close: what open refuses, the geometry and the layout it builds, and that a
// failed open gives back everything it took, so that the next open starts afresh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/foundation/zr_os.h>
#include <mcnr/platform/kompdma.h>
#include <mcnr/platform/nuko.h>
#include <mcnr/platform/ofe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/dsp_fixtures.h"
#include "support/faults.h"
#include "support/heap_watch.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;

// These tests drive a stream through its states: binding scratch memory, opening, closing and
// opening again, and read the context's fields to see what each step left. A Dsp starts unopened,
// so a test calls set_scratch before open, while a DspStream arrives already open. Closing, like a
// failed open, returns the context to the scratch-set state, and that is what lets one binding
// serve several opens. Log capture, injected faults and a heap watch show which step failed and
// whether it gave back what it took.
constexpr uint32_t kStackSize = 32768;

// True for an empty range as well, since there is no byte to differ.
bool all_bytes(const uint8_t* bytes, size_t size, uint8_t value) {
  return std::all_of(bytes, bytes + size, [value](uint8_t b) { return b == value; });
}

// Both planes of an NV12 frame black over their whole stride and scanlines.
bool is_black(const image_t& image) {
  // Black is 0 in luma but 128, the neutral value, in chroma, so a frame that was merely zeroed
  // fails on its second plane.
  return all_bytes(image_get_plane_ptr(&image, 0), image_get_plane_size(&image, 0), 0) &&
         all_bytes(image_get_plane_ptr(&image, 1), image_get_plane_size(&image, 1), 128);
}

TEST(DspOpen, RefusesParametersOutsideTheLimitsAndChangesNothing) {
  struct Case {
    mcnr_open_params_t params;
    int result;
    std::string line;
  };
  // Each case breaks a single rule. The sizes lie one step outside the range, 255 and 1921 for a
  // width of 256 to 1920, 127 and 1921 for a height of 128 to 1920. The two pair cases use formats
  // that are accepted one by one but differ in chroma order, NV12 against NV21.
  const std::vector<Case> cases{
      {open_params(256, 128, IMAGE_FMT_NV12_Y), MCNR_ERR_INVALID_FMT,
       "Unsupported input format: 2\n"},
      {open_params(256, 128, IMAGE_FMT_NV12, IMAGE_FMT_YUV444_PLANAR), MCNR_ERR_INVALID_FMT,
       "Unsupported output format: 9\n"},
      {open_params(256, 128, IMAGE_FMT_NV12, IMAGE_FMT_NV21), MCNR_ERR_INVALID_FMT,
       "Invalid input/output format pair: 1, 4\n"},
      {open_params(256, 128, IMAGE_FMT_NV21_KOMP, IMAGE_FMT_NV12), MCNR_ERR_INVALID_FMT,
       "Invalid input/output format pair: 8, 1\n"},
      {open_params(255, 128), MCNR_ERR_INVALID_RES, "Unsupported width: 255\n"},
      {open_params(1921, 128), MCNR_ERR_INVALID_RES, "Unsupported width: 1921\n"},
      {open_params(256, 127), MCNR_ERR_INVALID_RES, "Unsupported height: 127\n"},
      {open_params(256, 1921), MCNR_ERR_INVALID_RES, "Unsupported height: 1921\n"},
  };
  Dsp dsp;
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  // An open and close at width 512 leaves known parameters in the context. None of the cases uses
  // 512, so finding it after a refusal shows that validation ran before the parameters were
  // stored.
  ASSERT_EQ(dsp.open(open_params(512, 256)), MCNR_OK);
  ASSERT_EQ(mcnr_close(dsp.ctx), MCNR_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture log;
    EXPECT_EQ(dsp.open(c.params), c.result);
    EXPECT_THAT(log.take(), ElementsAre(c.line));
    EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_SCRATCH_SET);
    EXPECT_EQ(dsp.ctx->open_params.width, 512u);
  }
}

TEST(DspOpen, AcceptsTheLimitsAndEveryFormatPair) {
  // Besides both ends of the range, the list holds sizes that are no multiple of 8, such as
  // 1004x500 and 258x130: open rounds these up itself instead of refusing them.
  const std::vector<mcnr_open_params_t> accepted{
      open_params(256, 128),
      open_params(1920, 1920),
      open_params(1920, 1920, IMAGE_FMT_NV12_KOMP),
      open_params(1004, 500, IMAGE_FMT_NV12_KOMP, IMAGE_FMT_NV12),
      open_params(258, 130, IMAGE_FMT_NV21, IMAGE_FMT_NV21_KOMP),
      open_params(1916, 1080, IMAGE_FMT_NV21_KOMP, IMAGE_FMT_NV21, 0),
  };
  Dsp dsp;
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  for (const mcnr_open_params_t& params : accepted) {
    SCOPED_TRACE(std::to_string(params.width) + "x" + std::to_string(params.height));
    ASSERT_EQ(dsp.open(params), MCNR_OK);
    EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_OPENED);
    EXPECT_EQ(dsp.ctx->cnt, 0);
    EXPECT_EQ(dsp.ctx->out_delayed, 0);
    EXPECT_EQ(dsp.ctx->lpm, 0);
    // The DMA handle exists only when a compressed format stands on either side, and the
    // optical-flow handle only when the stream generates its own motion info. Code that uses
    // either one depends on these conditions.
    EXPECT_EQ(dsp.ctx->dma_ctx.hndl != nullptr,
              image_fmt_is_komp(params.in_fmt) || image_fmt_is_komp(params.out_fmt));
    EXPECT_EQ(dsp.ctx->ofe_ctx.handle != nullptr, params.gen_mbi != 0);
    ASSERT_EQ(mcnr_close(dsp.ctx), MCNR_OK);
    EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_SCRATCH_SET);
    EXPECT_EQ(dsp.ctx->dma_ctx.hndl, nullptr);
    EXPECT_EQ(dsp.ctx->ofe_ctx.handle, nullptr);
    EXPECT_EQ(dsp.ctx->thread_stack, nullptr);
    EXPECT_EQ(dsp.ctx->thread_stack_size, 0u);
  }
}

TEST(DspOpen, LogsTheFlagsTheGeometryAndTheSizesOfScratchBuffer1) {
  struct Case {
    mcnr_open_params_t params;
    std::vector<std::string> lines;
  };
  // The image size is stride times scanlines times 3/2, for NV12's half-height chroma plane. For
  // 1920x1080 that is 2048 * 1080 * 3/2 = 3317760. For 1000x500 the height first rounds up to 504,
  // giving 1024 * 504 * 3/2 = 774144, and without motion search the motion info takes 0 bytes.
  const std::vector<Case> cases{
      {open_params(1920, 1080),
       {"ofe_en: 1, komp_en: 0\n",
        "algo_aligned_width: 1920, max_aligned_width: 1920, ofe_aligned_width: 1920, "
        "ofe_aligned_stride: 1920, dma_aligned_width: 1920, aligned_stride: 2048\n",
        "algo_aligned_height: 1080, max_aligned_height: 1080, ofe_aligned_height: 1080, "
        "ofe_aligned_scanlines: 1080, dma_aligned_height: 1080, aligned_scanlines: 1080\n",
        "req_image_size: 3317760, req_mbi_size: 393216, thread_stack_size: 32768\n"}},
      {open_params(1000, 500, IMAGE_FMT_NV12_KOMP, IMAGE_FMT_NV12, 0),
       {"ofe_en: 0, komp_en: 1\n",
        "algo_aligned_width: 1000, max_aligned_width: 1024, ofe_aligned_width: 1000, "
        "ofe_aligned_stride: 1024, dma_aligned_width: 1024, aligned_stride: 1024\n",
        "algo_aligned_height: 504, max_aligned_height: 504, ofe_aligned_height: 504, "
        "ofe_aligned_scanlines: 504, dma_aligned_height: 504, aligned_scanlines: 504\n",
        "req_image_size: 774144, req_mbi_size: 0, thread_stack_size: 32768\n"}},
      {open_params(258, 130),
       {"ofe_en: 1, komp_en: 0\n",
        "algo_aligned_width: 264, max_aligned_width: 288, ofe_aligned_width: 264, "
        "ofe_aligned_stride: 384, dma_aligned_width: 288, aligned_stride: 512\n",
        "algo_aligned_height: 136, max_aligned_height: 136, ofe_aligned_height: 136, "
        "ofe_aligned_scanlines: 136, dma_aligned_height: 136, aligned_scanlines: 136\n"}},
  };
  Dsp dsp;
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[1]);
    LogCapture log{LogCapture::kEverything};
    ASSERT_EQ(dsp.open(c.params), MCNR_OK);
    // A superset match lets open log other lines and ignores their order, which is why the 258x130
    // case can leave out the line with the sizes.
    EXPECT_THAT(log.take(), IsSupersetOf(c.lines));
    ASSERT_EQ(mcnr_close(dsp.ctx), MCNR_OK);
  }
}

TEST(DspOpen, CarvesScratchBuffer1AndPaintsTheFramesItReadsBlack) {
  DspStream stream{open_params(1916, 1080)};
  const mcnr_ctx& ctx = *stream.ctx;
  uint8_t* base = stream.scratch.data(MCNR_SCRATCH_ALGO_PARAMS);
  // Width 1916 rounds up to 1920, so a picture takes as much as at 1920x1080. The stack fills the
  // first 32768 bytes, the input starts at 32768, the two outputs at 3350528 and 6668288, and the
  // motion info at 9986048. Changing the order or the size of one part moves all that follow it.
  const uint32_t image_size = 3317760;
  EXPECT_EQ(ctx.thread_stack, base);
  EXPECT_EQ(ctx.thread_stack_size, kStackSize);
  EXPECT_EQ(image_get_plane_ptr(&ctx.algo_in[0], 0), base + kStackSize);
  EXPECT_EQ(image_get_plane_ptr(&ctx.algo_out[0], 0), base + kStackSize + image_size);
  EXPECT_EQ(image_get_plane_ptr(&ctx.algo_out[1], 0), base + kStackSize + 2 * image_size);
  EXPECT_EQ(mbi_get_ptr(&ctx.algo_mbi[0]), base + kStackSize + 3 * image_size);
  EXPECT_EQ(ctx.algo_in[0].base.fmt_desc.width, 1920u);
  EXPECT_EQ(ctx.algo_in[0].base.fmt_desc.plane_desc[0].stride, 2048u);
  EXPECT_TRUE(is_black(ctx.algo_in[0]));
  // The optical-flow images are not carved from the buffer above: each has a scratch buffer to
  // itself, as do the vectors and the statistics.
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(image_get_plane_ptr(&ctx.ofe_in[k], 0), stream.scratch.data(MCNR_SCRATCH_OFE_IN + k));
    EXPECT_TRUE(is_black(ctx.ofe_in[k])) << k;
  }
  EXPECT_EQ(mbi_get_ptr(&ctx.ofe_mbi[0][MCNR_DSP_MBI_MV]),
            stream.scratch.data(MCNR_SCRATCH_OFE_MBI));
  EXPECT_EQ(mbi_get_ptr(&ctx.ofe_mbi[0][MCNR_DSP_MBI_STATS]),
            stream.scratch.data(MCNR_SCRATCH_OFE_MBI + 1));
}

TEST(DspOpen, ZeroesThePaddingAboveTheAlgorithmsPictures) {
  DspStream stream{open_params(1920, 1080)};
  const mcnr_algo_ctx_t& algo = stream.ctx->algo_ctx;
  const uint8_t* base = stream.scratch.data(MCNR_SCRATCH_ALGO);
  const uint8_t* first = image_get_plane_ptr(&algo.ds_4x[0], 0);
  EXPECT_TRUE(all_bytes(base, first - base, 0)) << "above the first quarter-size picture";
  for (const image_t* image : {&algo.ds_4x[1], &algo.iir_frame[0], &algo.iir_frame[1]}) {
    const uint32_t stride = image->base.fmt_desc.plane_desc[0].stride;
    // One stride back from the first row is the row just above the picture, which must be zero
    // across its padding too.
    EXPECT_TRUE(all_bytes(image_get_plane_ptr(image, 0) - stride, stride, 0));
  }
}

TEST(DspOpen, WithoutMotionSearchLeavesBuffers2To5Alone) {
  Dsp dsp;
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  // The copy is taken after the binding, so whatever set_scratch writes does not count. Comparing
  // after the close covers both the open and the close.
  std::vector<std::vector<uint8_t>> before;
  for (uint32_t i = MCNR_SCRATCH_OFE_IN; i < MCNR_SCRATCH_MAX; ++i) {
    before.emplace_back(dsp.scratch.data(i), dsp.scratch.data(i) + dsp.scratch.req[i].size);
  }
  ASSERT_EQ(dsp.open(open_params(1920, 1080, IMAGE_FMT_NV12, IMAGE_FMT_NV12, 0)), MCNR_OK);
  EXPECT_EQ(dsp.ctx->algo_mbi[0].base.fmt_desc.mbi_size, 0u);
  EXPECT_EQ(dsp.ctx->ofe_ctx.handle, nullptr);
  // The handle belongs to the open stream, but the session belongs to the scratch binding, so it
  // is there even when motion search is off.
  EXPECT_NE(dsp.ctx->ofe_ctx.session, nullptr) << "the buffers stay registered";
  ASSERT_EQ(mcnr_close(dsp.ctx), MCNR_OK);
  for (uint32_t i = MCNR_SCRATCH_OFE_IN; i < MCNR_SCRATCH_MAX; ++i) {
    EXPECT_TRUE(std::equal(before[i - MCNR_SCRATCH_OFE_IN].begin(),
                           before[i - MCNR_SCRATCH_OFE_IN].end(), dsp.scratch.data(i)))
        << "buffer " << i;
  }
}

// The marks a failed open must leave: no worker, no session, no optical-flow configuration.
void expect_nothing_opened(const Dsp& dsp) {
  EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_SCRATCH_SET);
  EXPECT_EQ(dsp.ctx->thread_stack, nullptr);
  EXPECT_EQ(dsp.ctx->thread_stack_size, 0u);
  EXPECT_EQ(dsp.ctx->dma_ctx.hndl, nullptr);
  EXPECT_EQ(dsp.ctx->ofe_ctx.handle, nullptr);
  EXPECT_NE(dsp.ctx->ofe_ctx.session, nullptr) << "the scratch binding keeps its session";
}

TEST(DspOpen, AFailingStepUndoesTheStepsBeforeIt) {
  struct Case {
    const char* step;
    const char* function;  // Made to fail; none when the buffers are spoilt instead.
    int calls_before;
    uint32_t spoilt_offset_buffer;  // 0: none.
    int result;
    std::vector<std::string> last_lines;
  };
  // The cases follow the order in which open takes its steps. Thread creation serves two of them:
  // with 0 calls let through the worker pool fails, with 1 the pool starts and the algorithm's own
  // open fails.
  const std::vector<Case> cases{
      {"worker pool",
       "nuko_thread_create",
       0,
       0,
       MCNR_ERR,
       {"Failed to open algo parameters, ret: 1\n"}},
      {"optical-flow image 0",
       nullptr,
       0,
       2,
       MCNR_ERR,
       {"Failed to initialize ofe input image 0, ret: 1\n",
        "Failed to open OFE parameters, ret: 1\n"}},
      {"optical-flow image 1",
       nullptr,
       0,
       3,
       MCNR_ERR,
       {"Failed to initialize ofe input image 1, ret: 1\n",
        "Failed to open OFE parameters, ret: 1\n"}},
      {"algorithm open",
       "nuko_thread_create",
       1,
       0,
       MCNR_ERR,
       {"Failed to initialize algo context, ret: 1\n"}},
      {"DMA open",
       "hDmaWrapper_AllocDmaSpecifyWaitType",
       0,
       0,
       MCNR_ERR,
       {"Failed to initialize DMA context, ret: 1\n"}},
      {"optical-flow open",
       "ofeInitOpticalFlow",
       0,
       0,
       MCNR_ERR,
       {"Failed to initialize OFE context, ret: 1\n"}},
  };
  // Compressed input together with motion search makes open run both the DMA and the optical-flow
  // step, so the late failures have the most to undo.
  const mcnr_open_params_t params = open_params(1916, 1080, IMAGE_FMT_NV12_KOMP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Dsp dsp;
    if (c.spoilt_offset_buffer) {
      // The offset has to change before the binding, which still accepts it. Only an open that
      // builds an image in that buffer fails on it.
      dsp.scratch.desc[c.spoilt_offset_buffer].offset = 128;
    }
    ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
    // Started after the binding, so that blocks set_scratch still holds are not taken for leaks of
    // the open.
    const HeapWatch heap;
    {
      // The fault ends with this block, so the second open below runs with the function working
      // again.
      LogCapture log;
      std::optional<Fault> fault;
      if (c.function) fault.emplace(c.function, c.calls_before);
      EXPECT_EQ(dsp.open(params), c.result);
      if (fault) {
        EXPECT_EQ(fault->struck(), c.function);
      }
      std::vector<std::string> lines = log.take();
      ASSERT_GE(lines.size(), c.last_lines.size());
      // Lower layers may log lines of their own first, so only the tail is compared. The size
      // check above keeps the subtraction from reaching before the start of the vector.
      lines.erase(lines.begin(), lines.end() - c.last_lines.size());
      EXPECT_EQ(lines, c.last_lines);
    }
    expect_nothing_opened(dsp);
    EXPECT_EQ(heap.live_blocks(), 0u);
    // Unlike a refused open, one that fails in a later step has already stored its parameters, and
    // they stay.
    EXPECT_EQ(dsp.ctx->open_params.width, params.width) << "validation passed";
    // A spoilt offset is still part of the binding, so the same parameters would fail again.
    // Turning motion search off avoids those buffers and shows that the context itself is usable.
    if (!c.spoilt_offset_buffer) {
      EXPECT_EQ(dsp.open(params), MCNR_OK);
    } else {
      EXPECT_EQ(dsp.open(open_params(1916, 1080, IMAGE_FMT_NV12_KOMP, 0, 0)), MCNR_OK)
          << "without motion search buffers 2 and 3 are not images";
    }
  }
}

TEST(DspOpen, EveryFailingCallLeavesAContextThatOpensAfterwards) {
  const mcnr_open_params_t params = open_params(512, 256, IMAGE_FMT_NV12, IMAGE_FMT_NV12_KOMP);
  Dsp dsp;
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  // Each round lets one more call through before the fault. If open makes n calls that can fail,
  // rounds 0 to n - 1 fail and round n finds nothing to strike, succeeds and ends the loop with
  // the stream open. The same context serves all rounds, so anything a failure left behind would
  // carry over into the next.
  for (int calls_before = 0;; ++calls_before) {
    SCOPED_TRACE(calls_before);
    const HeapWatch heap;
    LogCapture log;
    int ret = MCNR_OK;
    {
      const Fault fault{Fault::kAnyFunction, calls_before};
      ret = dsp.open(params);
      if (fault.struck().empty()) {
        ASSERT_EQ(ret, MCNR_OK);
        break;
      }
    }
    EXPECT_NE(ret, MCNR_OK);
    expect_nothing_opened(dsp);
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
  ASSERT_EQ(mcnr_close(dsp.ctx), MCNR_OK);
}

TEST(DspOpen, OpensAgainAtAnotherSizeOnTheSameScratch) {
  Dsp dsp;
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  ASSERT_EQ(dsp.open(open_params(1920, 1920, IMAGE_FMT_NV21_KOMP)), MCNR_OK);
  dsp.ctx->cnt = 5;  // As a stream leaves it after some frames.
  ASSERT_EQ(mcnr_close(dsp.ctx), MCNR_OK);
  ASSERT_EQ(dsp.open(open_params(258, 130, IMAGE_FMT_NV12, IMAGE_FMT_NV12, 0)), MCNR_OK);
  EXPECT_EQ(dsp.ctx->cnt, 0);
  // Both sizes round up to a multiple of 8, 258 to 264 and 130 to 136, and nothing of the earlier
  // 1920x1920 geometry may remain.
  EXPECT_EQ(dsp.ctx->algo_ctx.width, 264u);
  EXPECT_EQ(dsp.ctx->algo_ctx.height, 136u);
}

// A close succeeds though the optical-flow session does not stop, and the stream opens again: the
// open stops it first.
TEST(DspOpen, OpensAgainAfterACloseWhoseSessionDidNotStop) {
  const mcnr_open_params_t params = open_params(256, 128);
  DspStream stream{params};
  {
    // The fault must be gone before the open, whose own attempt to stop the session has to
    // succeed.
    const Fault fault{"ofeStopSession"};
    ASSERT_EQ(mcnr_close(stream.ctx), MCNR_OK);
    ASSERT_EQ(fault.struck(), "ofeStopSession");
  }
  EXPECT_EQ(mcnr_open(stream.ctx, &params), MCNR_OK);
}

// A pass that a pipelined call left on the worker, as long as `running` is set.
void slow_pass(void* arg) {
  auto* finished = static_cast<std::atomic<bool>*>(arg);
  // The delay keeps the worker busy while the caller goes on. The flag is set only afterwards, so
  // a caller that did not wait would read false.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  finished->store(true);
}

TEST(DspClose, WaitsForAPassStillRunningOnTheWorker) {
  for (const bool lpm : {false, true}) {
    SCOPED_TRACE(lpm ? "entering low-power mode" : "closing");
    DspStream stream{open_params(256, 128)};
    std::atomic<bool> finished{false};
    mcnr_thread_pool_arg_desc_t args{};
    args.arg[0] = &finished;
    // Posting without blocking returns while the pass still runs; a blocking call would leave the
    // close nothing to wait for. The pass writes to a flag on this loop's stack, so it has to end
    // before the iteration does.
    ASSERT_EQ(mcnr_thread_pool_execute(&stream.ctx->ofe_thread.pool, 1, slow_pass, &args,
                                       MCNR_THREAD_POOL_NO_BLOCK),
              0);
    EXPECT_EQ(lpm ? mcnr_enter_lpm(stream.ctx) : mcnr_close(stream.ctx), MCNR_OK);
    EXPECT_TRUE(finished.load());
  }
}

}  // namespace
}  // namespace mcnr::test
