// The optical-flow paths: the sequential and the pipelined path deliver the same frames, the
// pipelined one a frame late, whether its passes run on the worker or, with one vector unit or
// after a pause, on the calling thread; passes fail into the next call; the worker's commands; the
// joining of a pass's vectors and statistics.
#include <gtest/gtest.h>
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/platform/ofe.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/dsp_streams.h"
#include "engine/mcnr_dsp_ofe.h"
#include "engine/mcnr_dsp_pace.h"
#include "scene/scene.h"
#include "support/faults.h"
#include "support/interpose.h"
#include "support/log_capture.h"
#include "support/machine.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 128;
const FrameLayout kLayout{kWidth, kHeight};
constexpr int kFrames = 4;

// The first-frame flag of every pass, in order, and whether the thread that made the record ran
// it; passes run one at a time.
class Passes {
 public:
  Passes()
      : watch_{[this](ofeHandle handle, ofeImage* first, ofeImage* second, uint32_t first_frame,
                      uint32_t pairs, ofeOpticalFlowOutput* output) {
          flags_.push_back(first_frame);
          on_caller_.push_back(std::this_thread::get_id() == caller_);
          return Intercept<ofeOpticalFlow_Sync>::real(handle, first, second, first_frame, pairs,
                                                      output);
        }} {}
  // Read only when no pass runs.
  const std::vector<uint32_t>& flags() const { return flags_; }
  const std::vector<bool>& on_caller() const { return on_caller_; }

 private:
  std::vector<uint32_t> flags_;
  std::vector<bool> on_caller_;
  const std::thread::id caller_ = std::this_thread::get_id();
  Intercept<ofeOpticalFlow_Sync> watch_;
};

// One vector unit runs a pipelined pass on the calling thread, two on the worker.
constexpr int kUnitCounts[] = {1, 2};

TEST(DspOfePaths, SequentialAndPipelinedDeliverTheSameFrames) {
  const auto frames = pan(kLayout, kFrames);
  for (const int units : kUnitCounts) {
    SCOPED_TRACE(testing::Message() << units << " units");
    const UseUnits machine{units};
    std::vector<std::vector<uint8_t>> delivered[2];
    std::vector<uint32_t> flags[2];
    for (const Path path : {Path::kSequential, Path::kPipelined}) {
      const int i = path == Path::kPipelined;
      DspStream stream{open_params(kWidth, kHeight)};
      DspFrame out{kLayout};
      Passes passes;
      delivered[i] = outputs_of(stream.ctx, path, frames, out);
      flags[i] = passes.flags();
      // The flush ends a pipelined sequence; a sequential one goes on.
      EXPECT_EQ(stream.ctx->cnt, i ? 0 : kFrames);
      EXPECT_EQ(stream.ctx->out_delayed, 0);
    }
    EXPECT_EQ(delivered[0], delivered[1]);
    EXPECT_EQ(flags[0], (std::vector<uint32_t>{1, 0, 0}));
    EXPECT_EQ(flags[1], flags[0]);
    ASSERT_EQ(delivered[0].size(), size_t{kFrames});
    // Frame 0 goes out as it came; the ones after it are filtered.
    EXPECT_EQ(delivered[0][0], frames[0]->pixels());
    for (int k = 1; k < kFrames; ++k) EXPECT_NE(delivered[0][k], frames[k]->pixels()) << k;
  }
}

// A caller that leaves the stream after each frame for as long as a live source would, has every
// call after the first run on the calling thread alone, its pass too, and gets the same frames.
TEST(DspOfePaths, APausedStreamRunsOnTheCallingThreadAlone) {
  const auto pause = [](const Pace& pace) {
    const uint64_t us = std::max(Pace::kMinAwayUs, Pace::kSpare * pace.alone_us);
    return std::chrono::microseconds{us} + std::chrono::milliseconds{1};
  };
  const auto frames = pan(kLayout, kFrames);
  const UseUnits machine{4};
  std::vector<std::vector<uint8_t>> delivered[2];
  std::vector<bool> on_caller;
  for (const bool paused : {false, true}) {
    DspStream stream{open_params(kWidth, kHeight)};
    DspFrame out{kLayout};
    Passes passes;
    play(stream.ctx, Path::kPipelined, images_of(frames), &out.image, [&] {
      delivered[paused].push_back(out.pixels());
      if (paused) std::this_thread::sleep_for(pause(stream.ctx->pace));
    });
    if (paused) on_caller = passes.on_caller();
  }
  EXPECT_EQ(delivered[1], delivered[0]);
  // The first call, which no pause comes before, posts its pass to the worker.
  EXPECT_EQ(on_caller, (std::vector<bool>{false, true, true}));
}

TEST(DspOfePaths, APipelinedSequenceOfTwoFramesEndsWithTheWorkerIdle) {
  const auto frames = pan(kLayout, 2);
  DspStream stream{open_params(kWidth, kHeight)};
  DspFrame out{kLayout};
  Passes passes;
  const auto delivered = outputs_of(stream.ctx, Path::kPipelined, frames, out);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0], frames[0]->pixels());
  EXPECT_EQ(passes.flags(), std::vector<uint32_t>{1});
  // Both optical-flow frames were searched: frame k in ofe_in[k & 1].
  EXPECT_EQ(Frame::plane(stream.ctx->ofe_in[1], IMAGE_FMT_NV12_PLANE_Y),
            Frame::plane(frames[1]->image, IMAGE_FMT_NV12_PLANE_Y));
}

// A new frame is copied in two parts, the searched plane first, and gets one cycle line for both.
TEST(DspOfePaths, APipelinedSequenceLogsOneCopyLinePerFrame) {
  const auto frames = pan(kLayout, kFrames);
  DspStream stream{open_params(kWidth, kHeight)};
  DspFrame out{kLayout};
  LogCapture log{LogCapture::kEverything};
  outputs_of(stream.ctx, Path::kPipelined, frames, out);
  const std::vector<std::string> lines = log.take();
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& line) { return line.starts_with("OFE buf copy cycles: "); }),
            kFrames);
}

// A failed pass comes out of the next call, and out of every call after it until a reset.
TEST(DspOfePaths, AFailedPassFailsTheCallsThatFollowUntilAReset) {
  const auto frames = pan(kLayout, 4);
  for (const int units : kUnitCounts) {
    SCOPED_TRACE(testing::Message() << units << " units");
    const UseUnits machine{units};
    DspStream stream{open_params(kWidth, kHeight)};
    DspFrame out{kLayout};
    Inputs first{{&frames[0]->image, &frames[1]->image}};
    LogCapture log;
    {
      const Fault fault{"ofeOpticalFlow_Sync"};
      ASSERT_EQ(mcnr_process(stream.ctx, first.data(), 2, nullptr, &out.image), MCNR_OK);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mcnr_process(stream.ctx, &frames[2]->image, 1, nullptr, &out.image), MCNR_ERR);
        EXPECT_EQ(stream.ctx->cnt, 1);
        EXPECT_EQ(stream.ctx->out_delayed, 1);
      }
    }
    const std::vector<std::string> lines = log.take();
    EXPECT_TRUE(contains(lines, "Failed to run OFE, ret: 1\n"));
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "Failed to run OFE process on OFE thread, ret: 1\n"),
        2);
    EXPECT_EQ(lines.back(), "Failed to run Algo-OFE process\n");

    mcnr_reset(stream.ctx);
    const auto delivered = outputs_of(stream.ctx, Path::kPipelined, frames, out);
    EXPECT_EQ(delivered.size(), frames.size());
  }
}

// A stream with a compressed output, whose encode, the filtering step's last, fails after the
// pass was posted when the DMA's first move is made to. Its frames are compared as pictures: the
// bytes of a tile's spare room keep what the buffer held before.
DspStream komp_output_stream() {
  return DspStream{open_params(kWidth, kHeight, IMAGE_FMT_NV12, IMAGE_FMT_NV12_KOMP)};
}
const char* const kFailedEncode = "Failed to encode into KOMP output, ret: 1\n";

// The calls after a failed filtering step collect the pass it posted, and still filter each frame
// with its own motion: frame 1 goes out the same whether its first try failed or not.
TEST(DspOfePaths, AFrameWhoseFilteringFailedKeepsItsMotion) {
  std::vector<std::unique_ptr<DspFrame>> frames = pan(kLayout, 2);
  // Another motion between frames 1 and 2 than between 0 and 1.
  frames.push_back(std::make_unique<DspFrame>(kLayout));
  frames.back()->render(9);
  const auto run = [&](bool fail_once, bool retry) {
    DspStream stream = komp_output_stream();
    mcnr_ctrls_t ctrls;
    EXPECT_EQ(mcnr_get_ctrls(stream.ctx, &ctrls), MCNR_OK);
    // A fixed strength: a failed try measures its frame too.
    ctrls.algo_ctrls.mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
    EXPECT_EQ(mcnr_set_ctrls(stream.ctx, &ctrls), MCNR_OK);
    KompFrame out{kWidth, kHeight};
    Inputs first{{&frames[0]->image, &frames[1]->image}};
    EXPECT_EQ(mcnr_process(stream.ctx, first.data(), 2, nullptr, &out.image), MCNR_OK);
    if (fail_once) {
      LogCapture log;
      const Fault fault{"nDmaWrapper_Move"};
      EXPECT_EQ(mcnr_process(stream.ctx, &frames[2]->image, 1, nullptr, &out.image), MCNR_ERR);
      EXPECT_TRUE(contains(log.take(), kFailedEncode));
    }
    EXPECT_EQ(retry ? mcnr_process(stream.ctx, &frames[2]->image, 1, nullptr, &out.image)
                    : mcnr_process(stream.ctx, nullptr, 0, nullptr, &out.image),
              MCNR_OK);
    return out.decode()->pixels();
  };
  const std::vector<uint8_t> frame1 = run(false, false);
  EXPECT_EQ(run(false, true), frame1);
  EXPECT_EQ(run(true, true), frame1);
  EXPECT_EQ(run(true, false), frame1);
}

// The failed first call leaves its pass running and the sequence at its start: the next call
// waits for it before it writes an optical-flow frame.
TEST(DspOfePaths, ANewSequenceCollectsThePassAFailedFirstCallLeft) {
  const auto frames = pan(kLayout, 3);
  KompFrame out{kWidth, kHeight};
  const auto deliver = [&](mcnr_ctx_t ctx, Path path) {
    std::vector<std::vector<uint8_t>> delivered;
    play(ctx, path, images_of(frames), &out.image,
         [&] { delivered.push_back(out.decode()->pixels()); });
    return delivered;
  };
  for (const Path path : {Path::kPipelined, Path::kSequential}) {
    SCOPED_TRACE(path == Path::kPipelined ? "pipelined" : "sequential");
    DspStream stream = komp_output_stream();
    Inputs first{{&frames[0]->image, &frames[1]->image}};
    {
      LogCapture log;
      const Fault fault{"nDmaWrapper_Move"};
      ASSERT_EQ(mcnr_process(stream.ctx, first.data(), 2, nullptr, &out.image), MCNR_ERR);
      EXPECT_TRUE(contains(log.take(), kFailedEncode));
    }
    EXPECT_EQ(stream.ctx->out_delayed, 0);
    mcnr_reset(stream.ctx);
    const auto delivered = deliver(stream.ctx, path);
    ASSERT_EQ(delivered.size(), frames.size());
    DspStream clean = komp_output_stream();
    EXPECT_EQ(delivered, deliver(clean.ctx, path));
  }
}

// At 720 pixels a line pair of records holds 45 units of 16 pixels, an odd count, so the last
// 32x32 block's field is read partly from the records that follow. A camera pan over a still
// landscape still reaches the filter as one vector for every block.
TEST(DspOfePaths, ThePanReachesEveryBlockOfTheFilter) {
  constexpr uint32_t kPanWidth = 720;
  constexpr scene::Motion kPan{.pan_x = 3, .pan_y = 1, .objects = false};
  const FrameLayout layout{kPanWidth, kHeight};
  std::vector<std::unique_ptr<DspFrame>> frames;
  for (int i = 0; i < kFrames; ++i) {
    frames.push_back(std::make_unique<DspFrame>(layout));
    DspFrame& frame = *frames.back();
    scene::render({frame.luma(), frame.chroma(), static_cast<int>(kPanWidth),
                   static_cast<int>(kHeight), frame.stride()},
                  i, kPan);
  }
  DspStream stream{open_params(kPanWidth, kHeight)};
  DspFrame out{layout};
  int calls = 0;
  play(stream.ctx, Path::kPipelined, images_of(frames), &out.image, [&] {
    if (calls++ == 0) return;  // Frame 0 is filtered without motion.
    const mv_field_t& field = stream.ctx->algo_ctx.mv;
    ASSERT_EQ(field.width, (kPanWidth + 31) / 32);
    ASSERT_EQ(field.height, (kHeight + 31) / 32);
    for (uint32_t j = 0; j < field.height; ++j) {
      for (uint32_t i = 0; i < field.width; ++i) {
        const mv_t mv = field.ptr[i + j * field.elem_stride];
        EXPECT_EQ(mv.x, kPan.pan_x) << i << "," << j;
        EXPECT_EQ(mv.y, kPan.pan_y) << i << "," << j;
      }
    }
  });
}

TEST(DspOfeWorker, RunsNoPassForFrameZeroAndRefusesUnknownCommands) {
  DspStream stream{open_params(kWidth, kHeight)};
  mcnr_dsp_ofe_thread_t& thread = stream.ctx->ofe_thread;
  Passes passes;
  thread.cmd_id = MCNR_DSP_OFE_THREAD_CMD_PROCESS;
  thread.cnt = 0;
  thread.cmd_ret = MCNR_ERR;
  ofe_thread_main(stream.ctx);
  EXPECT_EQ(thread.cmd_ret, MCNR_OK);
  EXPECT_TRUE(passes.flags().empty());

  LogCapture log;
  thread.cmd_id = MCNR_DSP_OFE_THREAD_CMD_MAX;
  ofe_thread_main(stream.ctx);
  EXPECT_EQ(thread.cmd_ret, MCNR_ERR);
  EXPECT_EQ(log.take(), std::vector<std::string>{"OFE thread received unknown command: 1\n"});
}

// Motion info of `size` bytes over a buffer of its own.
struct Records {
  Records(uint32_t size, uint8_t value) : bytes(size + 64, value) {
    const mbi_fmt_desc_t desc{
        .fmt = MBI_FMT_OFE_DUNE_8x8, .mv_width = 4, .mv_height = 4, .mbi_size = size};
    buf_desc_t buf;
    buf_desc_init(&buf, -1, bytes.data(), bytes.size(), 0, 0);
    EXPECT_EQ(mbi_init(&mbi, &desc, &buf), 0);
  }
  std::vector<uint8_t> bytes;
  mbi_t mbi;
};

TEST(DspOfeJoin, PutsTheStatisticsBehindTheVectorsWhenBothFit) {
  const Records vectors{256, 1};
  const Records stats{512, 2};
  for (const uint32_t room : {768u, 767u}) {
    SCOPED_TRACE(room);
    Records joined{room, 0};
    const int ret = concatenate_mbi(&joined.mbi, &vectors.mbi, &stats.mbi);
    std::vector<uint8_t> expected(room + 64, 0);
    if (room == 768) {
      EXPECT_EQ(ret, MCNR_OK);
      std::fill_n(expected.begin(), 256, 1);
      std::fill_n(expected.begin() + 256, 512, 2);
    } else {
      EXPECT_EQ(ret, MCNR_ERR);
    }
    EXPECT_EQ(joined.bytes, expected);
  }
}

}  // namespace
}  // namespace mcnr::test
