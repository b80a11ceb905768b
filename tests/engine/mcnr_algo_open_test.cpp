#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/algo_fixtures.h"
#include "support/backend_test.h"
#include "support/faults.h"
#include "support/guarded_buffer.h"
#include "support/heap_watch.h"
#include "support/log_capture.h"
#include "support/machine.h"
#include "support/thread_count.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

constexpr uint32_t kStackBytes = 32768;
constexpr uint32_t kPerUnitBytes = 69888;  // A worker's stack and its filter scratch.

uint32_t scratch_size() {
  uint32_t size = 0;
  EXPECT_EQ(mcnr_algo_get_scratch_size(&size), MCNR_OK);
  return size;
}

TEST(AlgoScratch, SizeIsForTheLargestFrameAndGrowsWithTheUnits) {
  const struct {
    int units;
    uint32_t size;
  } kSizes[] = {
      {1, 14'904'704}, {2, 14'974'592}, {4, 15'114'368}, {8, 14'834'816 + 8 * kPerUnitBytes}};
  for (const auto& [units, size] : kSizes) {
    UseUnits machine{units};
    EXPECT_EQ(scratch_size(), size) << units << " units";
  }
  EXPECT_EQ(mcnr_algo_get_scratch_size(nullptr), MCNR_ERR_NULL_ARG);
}

// The regions of 1920 x 1080 follow each other from the buffer's start: each picture after the
// padding rows above it, and the filter's scratch last.
TEST(AlgoScratch, OpenLaysTheRegionsOut) {
  constexpr int kUnits = 3;
  OpenAlgo algo{1920, 1080, kUnits};
  const mcnr_algo_ctx_t& ctx = algo.ctx;
  const auto offset = [&](const void* ptr) {
    return static_cast<const uint8_t*>(ptr) - algo.base();
  };
  constexpr uint32_t kS4 = 190'720;
  constexpr uint32_t kSI = 3'612'672;
  EXPECT_EQ(offset(image_get_plane_ptr(&ctx.ds_4x[0], 0)), 8'960);
  EXPECT_EQ(offset(image_get_plane_ptr(&ctx.ds_4x[1], 0)), kS4 + 8'960);
  EXPECT_EQ(offset(image_get_plane_ptr(&ctx.iir_frame[0], 0)), 2 * kS4 + 98'304);
  EXPECT_EQ(offset(image_get_plane_ptr(&ctx.iir_frame[1], 0)), 2 * kS4 + kSI + 98'304);
  EXPECT_EQ(ctx.ds_4x[0].base.fmt_desc.plane_desc[0].stride, 640u);
  EXPECT_EQ(ctx.iir_frame[0].base.fmt_desc.plane_desc[0].stride, 2048u);
  EXPECT_EQ(offset(ctx.mv.ptr), 2 * (kS4 + kSI));
  EXPECT_EQ(offset(ctx.mv_8x8.ptr), 2 * (kS4 + kSI) + 16'384);
  EXPECT_EQ(offset(ctx.core_algo_scratch), 2 * (kS4 + kSI) + 147'456 + kUnits * kStackBytes);
  EXPECT_EQ(offset(ctx.core_algo_scratch + ctx.core_algo_scratch_size),
            7'754'368 + kUnits * kPerUnitBytes);
  EXPECT_EQ(mcnr_thread_pool_get_num_threads(&ctx.thread_pool), uint32_t{kUnits});
}

// The scratch buffer starts out random: the four padded images read as zeros, padding above the
// pictures included, and what the filter reads around a picture is black.
using AlgoZeroFill = BackendTest;
INSTANTIATE_FOR_BACKENDS(AlgoZeroFill);

TEST_P(AlgoZeroFill, CoversThePaddedImagesWhole) {
  OpenAlgo algo{264, 136};
  const uint8_t* images = algo.base();
  const uint8_t* images_end = reinterpret_cast<const uint8_t*>(algo.ctx.mv.ptr);
  EXPECT_TRUE(std::all_of(images, images_end, [](uint8_t byte) { return byte == 0; }));
}

TEST(AlgoOpen, ChecksTheScratchBeforeTheResolution) {
  UseUnits machine{1};
  mcnr_algo_ctx_t ctx{};
  ASSERT_EQ(mcnr_algo_init(&ctx), MCNR_OK);
  const uint32_t size = scratch_size();
  GuardedBuffer memory{size + kAlign};
  uint8_t* const aligned = memory.data() + kAlign;  // The end is a page's, hence aligned.
  const std::string kScratch = "MCNR algo received invalid scratch\n";
  const std::string kRes = "MCNR algo received invalid resolution\n";
  const struct {
    uint32_t width;
    uint32_t height;
    void* ptr;
    uint32_t size;
    int ret;
  } kCases[] = {
      {2048, 2048, aligned, size, MCNR_OK},
      {256, 128, aligned, size, MCNR_OK},
      {1920, 1080, memory.data(), size + kAlign, MCNR_OK},
      {2056, 2048, aligned, size, MCNR_ERR_INVALID_RES},
      {2048, 2056, aligned, size, MCNR_ERR_INVALID_RES},
      {248, 128, aligned, size, MCNR_ERR_INVALID_RES},
      {260, 128, aligned, size, MCNR_ERR_INVALID_RES},
      {256, 120, aligned, size, MCNR_ERR_INVALID_RES},
      {256, 132, aligned, size, MCNR_ERR_INVALID_RES},
      {256, 128, aligned + 1, size - 1, MCNR_ERR_INVALID_SCRATCH},
      {260, 128, aligned + 1, size - 1, MCNR_ERR_INVALID_SCRATCH},
      {256, 128, aligned, size - 1, MCNR_ERR_INVALID_SCRATCH},
      {260, 128, aligned, size - 1, MCNR_ERR_INVALID_SCRATCH},
      {256, 128, nullptr, size, MCNR_ERR_INVALID_SCRATCH},
      {256, 128, aligned - 64, size, MCNR_ERR_INVALID_SCRATCH},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(testing::Message()
                 << test.width << "x" << test.height << ", " << test.size << " bytes at +"
                 << (static_cast<uint8_t*>(test.ptr) - memory.data()));
    buf_desc_t scratch;
    buf_desc_init(&scratch, -1, test.ptr, test.size, 0, 0);
    LogCapture log;
    ASSERT_EQ(mcnr_algo_open(&ctx, test.width, test.height, &scratch), test.ret);
    if (test.ret == MCNR_OK) {
      EXPECT_EQ(ctx.width, test.width);
      mcnr_algo_close(&ctx);
    }
    std::vector<std::string> expected;
    if (test.ret == MCNR_ERR_INVALID_RES) expected = {kRes};
    if (test.ret == MCNR_ERR_INVALID_SCRATCH) expected = {kScratch};
    EXPECT_EQ(log.take(), expected);
  }
  LogCapture log;
  EXPECT_EQ(mcnr_algo_open(&ctx, 256, 128, nullptr), MCNR_ERR_INVALID_SCRATCH);
  EXPECT_EQ(mcnr_algo_open(nullptr, 256, 128, nullptr), MCNR_ERR_NULL_ARG);
  EXPECT_THAT(log.take(), ElementsAre(kScratch));
  mcnr_algo_destroy(&ctx);
}

// The layout is carved for the workers that init counted: a buffer sized for fewer units, which the
// machine may offer by the time of the open, would end inside the last region.
TEST(AlgoOpen, NeedsTheScratchOfTheUnitsThatInitFound) {
  mcnr_algo_ctx_t ctx{};
  std::optional<UseUnits> machine{std::in_place, 2};
  ASSERT_EQ(mcnr_algo_init(&ctx), MCNR_OK);
  machine.emplace(1);
  GuardedBuffer memory{scratch_size()};
  buf_desc_t scratch;
  buf_desc_init(&scratch, -1, memory.data(), memory.size(), 0, 0);
  LogCapture log;
  EXPECT_EQ(mcnr_algo_open(&ctx, 2048, 2048, &scratch), MCNR_ERR_INVALID_SCRATCH);
  mcnr_algo_destroy(&ctx);
}

TEST(AlgoInit, NeedsAVectorUnit) {
  UseUnits machine{0};
  mcnr_algo_ctx_t ctx{};
  LogCapture log;
  EXPECT_EQ(mcnr_algo_init(&ctx), MCNR_ERR);
  EXPECT_THAT(log.take(),
              ElementsAre("At least one ZSU unit must be present to run MCNR, but got 0\n."));
  EXPECT_EQ(mcnr_algo_init(nullptr), MCNR_ERR_NULL_ARG);
}

TEST(AlgoOpen, RefusesMoreUnitsThanThePoolHasWorkers) {
  UseUnits machine{9};
  mcnr_algo_ctx_t ctx{};
  ASSERT_EQ(mcnr_algo_init(&ctx), MCNR_OK);
  GuardedBuffer memory{scratch_size()};
  buf_desc_t scratch;
  buf_desc_init(&scratch, -1, memory.data(), memory.size(), 0, 0);
  LogCapture log;
  EXPECT_EQ(mcnr_algo_open(&ctx, 256, 128, &scratch), MCNR_ERR);
  EXPECT_THAT(log.take(), testing::Contains("Unable to initialize thread pool\n"));
  mcnr_algo_destroy(&ctx);
}

// Each call that starting the pool makes fails in turn: open returns the pool's failure, leaves no
// block on the heap, no worker, and the resolution and filter scratch of the open before it, and
// the next open works. Close ends the workers.
TEST(AlgoOpen, SurvivesEveryFailureOfThePool) {
  constexpr int kUnits = 3;
  OpenAlgo algo{320, 192, kUnits};
  mcnr_algo_close(&algo.ctx);
  // Counted after the first workers have come and gone: a thread sanitizer starts a thread of its
  // own with the process's second.
  const int threads = count_threads();
  const std::string_view kFunctions[] = {"nuko_thread_create", "nuko_thread_get_priority", "malloc",
                                         "calloc", "memalign"};
  // Which of these a block comes from is the compiler's choice: it may turn one into another.
  const std::string_view kHeapFunctions[] = {"malloc", "calloc", "memalign"};
  int failures = 0;
  int heap_failures = 0;
  const auto opened = [&ctx = algo.ctx] {
    return std::tuple{ctx.width, ctx.core_algo_scratch, ctx.core_algo_scratch_size};
  };
  auto last_opened = opened();  // Of the last open that succeeded.
  for (const std::string_view function : kFunctions) {
    int calls_before = 0;
    for (;; ++calls_before) {
      SCOPED_TRACE(testing::Message() << function << " after " << calls_before << " calls");
      HeapWatch heap;
      LogCapture log;
      std::optional<Fault> fault{std::in_place, function, calls_before};
      const int ret = mcnr_algo_open(&algo.ctx, 256, 128, &algo.scratch);
      const bool struck = !fault->struck().empty();
      fault.reset();
      if (!struck) {
        ASSERT_EQ(ret, MCNR_OK);
        last_opened = opened();
        mcnr_algo_close(&algo.ctx);
        EXPECT_TRUE(threads_back_to(threads));
        break;
      }
      ++failures;
      EXPECT_EQ(ret, MCNR_ERR);
      EXPECT_THAT(log.take(), testing::Contains("Unable to initialize thread pool\n"));
      EXPECT_EQ(heap.live_blocks(), 0u);
      EXPECT_TRUE(threads_back_to(threads));
      EXPECT_EQ(opened(), last_opened);
    }
    if (std::ranges::find(kHeapFunctions, function) != std::end(kHeapFunctions)) {
      heap_failures += calls_before;
    } else {
      EXPECT_GT(calls_before, 0) << function << " is never called";
    }
  }
  EXPECT_GT(heap_failures, 0) << "the heap is never called";
  EXPECT_GE(failures, kUnits);
  ASSERT_EQ(mcnr_algo_open(&algo.ctx, 320, 192, &algo.scratch), MCNR_OK);
  EXPECT_EQ(mcnr_thread_pool_get_num_threads(&algo.ctx.thread_pool), uint32_t{kUnits});
  mcnr_algo_ctrls_t ctrls;
  ASSERT_EQ(mcnr_algo_get_default_ctrls(&algo.ctx, &ctrls), MCNR_OK);
  Frame in{320, 192, 1};
  Frame out{320, 192, 2};
  EXPECT_EQ(mcnr_algo_process(&algo.ctx, &ctrls, 0, &in.image, nullptr, &out.image), MCNR_OK);
  EXPECT_EQ(out.plane(IMAGE_FMT_NV12_PLANE_Y), in.plane(IMAGE_FMT_NV12_PLANE_Y));
}

TEST(AlgoInputImage, PaintsBlack) {
  Frame frame{256, 128, 1};
  mcnr_algo_input_image_init(&frame.image);
  const uint32_t luma_bytes = frame.stride() * 128;
  EXPECT_TRUE(
      std::all_of(frame.luma(), frame.luma() + luma_bytes, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(frame.chroma(), frame.chroma() + luma_bytes / 2,
                          [](uint8_t b) { return b == 128; }));

  // A luma-only image over the same memory fills plane 0 alone.
  Frame other{256, 128, 2};
  const std::vector<uint8_t> chroma = other.plane(IMAGE_FMT_NV12_PLANE_UV);
  image_fmt_desc_t luma_desc;
  ASSERT_EQ(image_fmt_nv12_y_get_desc(256, 128, other.stride(), 128, &luma_desc), 0);
  image_t luma;
  ASSERT_EQ(image_init(&luma, &luma_desc, other.image.base.buf_desc), 0);
  mcnr_algo_input_image_init(&luma);
  EXPECT_TRUE(
      std::all_of(other.luma(), other.luma() + luma_bytes, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(other.plane(IMAGE_FMT_NV12_PLANE_UV), chroma);
  mcnr_algo_input_image_init(nullptr);
}

}  // namespace
}  // namespace mcnr::test
