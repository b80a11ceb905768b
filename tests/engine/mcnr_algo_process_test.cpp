/*
 * Runs the whole driver frame by frame and compares it with a second implementation built from the
 * scalar filter. Reference keeps its own recursive frames, downscaled frames, vectors and control
 * manager, and both sides get the same rendered input, so outputs, recursive frames and filter
 * strength must agree after every frame. The order of frames matters: each later frame reads the
 * recursive frame and the strength that the one before it left. The AlgoFrame tests start from a
 * driver that has already taken frame 0, then check which arguments frame processing refuses, with
 * what code and log line, and two unusual inputs that it accepts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/engine/mcnr_algo_ds_4x.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_ref.h>
#include <mcnr/filter/mcnr_ret.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/algo_fixtures.h"
#include "scene/scene.h"
#include "support/backend_test.h"
#include "support/heap_watch.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kBlock = 32;
constexpr uint32_t kMvScale = 4;  // 8x8 vectors across a 32x32 block.
constexpr uint32_t kDsScale = 4;

// Rounds up, so a partial block at the right or bottom edge gets a vector too: 344 columns give 11
// blocks and 200 rows give 7.
uint32_t blocks(uint32_t pixels) { return (pixels + kBlock - 1) / kBlock; }

// A noisy pan over the scene, frame `index`, into `frame`'s picture.
void render(Frame& frame, int index) {
  const image_fmt_desc_t& desc = frame.image.base.fmt_desc;
  const scene::Frame target{frame.luma(), frame.chroma(), static_cast<int>(desc.width),
                            static_cast<int>(desc.height), frame.stride()};
  // The pan of 3 and 1 is the centre of the values that block_vector gives, so most blocks are
  // filtered along vectors close to the real motion.
  scene::render(target, index, {.pan_x = 3, .pan_y = 1});
  scene::add_noise(target, 10, index + 1);
}

// The vector of 32x32 block (i, j): the pan, give or take a pixel, and far out at the frame's
// border. One 8x8 block of every 32x32 block points elsewhere, which the median of 16 drops.
mv_t block_vector(uint32_t i, uint32_t j) {
  // The remainders run from 0 to 2, so x is 2 to 4 and y is 0 to 2. In block column 0, x is -38 to
  // -36. All of these fit int8_t, and neighbouring blocks differ, so a vector taken from the wrong
  // block can show up in the output.
  return {.x = static_cast<int8_t>(3 + int(i * 7 + j) % 3 - 1 + (i == 0 ? -40 : 0)),
          .y = static_cast<int8_t>(1 + int(i + j * 5) % 3 - 1)};
}
constexpr mv_t kOutlier{.x = 100, .y = -50};

void fill_motion(MotionInfo& info) {
  for (uint32_t j = 0; j < info.height(); ++j) {
    for (uint32_t i = 0; i < info.width(); ++i) {
      // Picks one record in the second row of each 4 x 4 group, in a column that moves with the
      // block row: column 0 of the group for j = 1, column 1 for j = 5. The other 15 records of a
      // whole block agree, so their median is the block's vector.
      const bool outlier = i % kMvScale == (j / kMvScale) % kMvScale && j % kMvScale == 1;
      info.set(i, j, outlier ? kOutlier : block_vector(i / kMvScale, j / kMvScale));
    }
  }
}

// The driver's work done by hand with the filter's scalar form, on frames of the test's own: what
// every frame must give. Its field holds the vectors of fill_motion's 32x32 blocks, which is what
// the median gives where the records hold a whole block: everywhere when the width's last 32
// columns are more than 16 (a line pair has records for every 16 columns of the frame, the grid
// for every 32).
class Reference {
 public:
  // The vectors are stored row by row, blocks(width) to a row, and the vector array is sized here
  // once. It must not be resized afterwards, because field_ is set up with its data pointer. The
  // pool has a single thread while the sequence test opens the driver with 3 units, so equal
  // frames also mean that sharing out the work does not change the result.
  Reference(uint32_t width, uint32_t height)
      : width_{width},
        height_{height},
        iir_{{{width, height, 11}, {width, height, 12}}},
        ds_{{{width / kDsScale, height / kDsScale, 13, IMAGE_FMT_NV12_Y},
             {width / kDsScale, height / kDsScale, 14, IMAGE_FMT_NV12_Y}}},
        vectors_(blocks(width) * blocks(height)) {
    for (uint32_t j = 0; j < blocks(height); ++j) {
      for (uint32_t i = 0; i < blocks(width); ++i)
        vectors_[j * blocks(width) + i] = block_vector(i, j);
    }
    mv_field_init(&field_, blocks(width), blocks(height), blocks(width), vectors_.data());
    EXPECT_EQ(mcnr_thread_pool_init(&pool_, 1, nullptr, 0), 0);
  }
  ~Reference() { mcnr_thread_pool_destroy(&pool_); }

  // Must run before the first process call, which updates mgr_ at frame 0 and from frame 1 on
  // takes the Gaussian table and blend factors from it.
  void set_ctrls(const mcnr_algo_ctrls_t& ctrls) {
    EXPECT_EQ(mcnr_algo_main_ctrl_mgr_init(&mgr_), 0);
    EXPECT_EQ(mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr_, &ctrls), 0);
  }

  void process(const mcnr_algo_ctrls_t& ctrls, int32_t cnt, const image_t& in, image_t* out) {
    // The two recursive frames swap roles by parity. Frame 0 fills index 0, frame 1 reads 0 and
    // writes 1, frame 2 reads 1 and writes 0. A restart at 0 needs no clearing: index 1 still
    // holds an old frame, but frame 1 overwrites it before frame 2 reads it.
    const uint32_t curr = cnt & 1;
    if (cnt == 0) {
      EXPECT_EQ(image_copy_to(&in, &iir_[0].image), 0);
      EXPECT_EQ(image_copy_to(&in, out), 0);
      // Nothing was filtered, so there is no SAD to report and the update gets null.
      EXPECT_EQ(mcnr_algo_main_ctrl_mgr_update(&mgr_, nullptr, &ctrls, 0), 0);
      return;
    }
    // Both downscaled images must be ready before the filter runs, as it takes them as inputs. The
    // second is made from the previous recursive frame, not from the one about to be written.
    EXPECT_EQ(mcnr_algo_ds_4x(&in, &ds_[0].image, &pool_), 0);
    EXPECT_EQ(mcnr_algo_ds_4x(&iir_[curr ^ 1].image, &ds_[1].image, &pool_), 0);
    uint32_t sad = 0;
    const mcnr_algo_main_ds_sad_32x32_params_t params{.in_curr = &in,
                                                      .in_curr_ds = &ds_[0].image,
                                                      .in_iir = &iir_[curr ^ 1].image,
                                                      .out_iir = &iir_[curr].image,
                                                      .in_iir_ds = &ds_[1].image,
                                                      .mv_field = &field_,
                                                      .num_threads = 1,
                                                      .gaussian_lut = mgr_.gaussian_lut,
                                                      .gaussian_lut_size = MCNR_GAUSSIAN_LUT_SIZE,
                                                      .luma_blend = mgr_.luma_blend,
                                                      .chroma_blend = mgr_.chroma_blend,
                                                      .sad_thresh = ctrls.sad_noise_threshold,
                                                      .out = out,
                                                      .curr_frame_sad = &sad,
                                                      .thread_pool = &pool_};
    // A failure here returns from process alone. The caller goes on and compares frames that this
    // call did not finish.
    ASSERT_EQ(mcnr_algo_main_ds_sad_32x32_ref(&params), 0);
    const mcnr_algo_main_update_params_t update{
        .curr_frame_sad = sad, .width = width_, .height = height_};
    // Comes after the filter because it needs the SAD just measured. This frame was therefore
    // filtered with the strength set by earlier updates, and the new one takes effect with the
    // next frame.
    EXPECT_EQ(mcnr_algo_main_ctrl_mgr_update(&mgr_, &update, &ctrls, cnt), 0);
  }

  const image_t& iir(uint32_t index) const { return iir_[index].image; }
  const mcnr_algo_main_ctrl_mgr_t& mgr() const { return mgr_; }

 private:
  uint32_t width_;
  uint32_t height_;
  std::array<Frame, 2> iir_;
  std::array<Frame, 2> ds_;
  std::vector<mv_t> vectors_;
  mv_field_t field_;
  mcnr_algo_main_ctrl_mgr_t mgr_;
  mcnr_thread_pool_t pool_;
};

// What the next frame is filtered with, and the noise measured so far.
void expect_same_strength(const mcnr_algo_main_ctrl_mgr_t& actual,
                          const mcnr_algo_main_ctrl_mgr_t& expected) {
  // The table is compared byte for byte and the other values without a tolerance. A small
  // difference would otherwise feed into later frames through the recursive frame.
  EXPECT_EQ(std::memcmp(actual.gaussian_lut, expected.gaussian_lut, sizeof actual.gaussian_lut), 0);
  EXPECT_EQ(actual.luma_blend, expected.luma_blend);
  EXPECT_EQ(actual.chroma_blend, expected.chroma_blend);
  EXPECT_EQ(actual.avg_frame_sad, expected.avg_frame_sad);
  EXPECT_EQ(actual.cnt, expected.cnt);
}

using AlgoSequence = BackendTest;
INSTANTIATE_FOR_BACKENDS(AlgoSequence);

// Two sequences, the second started after frame 5 of the first. Frame 0 of each is passed
// through; every later one is what the scalar form makes of the same inputs, with the strength that
// the control manager derives, and leaves the recursive frame of its parity.
TEST_P(AlgoSequence, EqualsTheScalarFilter) {
  // Widths whose last block has whole records: see Reference.
  const struct {
    uint32_t width;
    uint32_t height;
    int mode;
  } kStreams[] = {{256, 128, MCNR_ALGO_CTRLS_MODE_AUTO},
                  {344, 200, MCNR_ALGO_CTRLS_MODE_AUTO},
                  {280, 136, MCNR_ALGO_CTRLS_MODE_MANUAL}};
  // The last block column is 32 pixels wide at 256 and 24 at 344 and 280, above the 16 that
  // Reference needs. Heights 200 and 136 leave a last block row of 8 lines, which covers partial
  // blocks at the bottom.
  for (const auto& [width, height, mode] : kStreams) {
    SCOPED_TRACE(testing::Message() << width << "x" << height << " in mode " << mode);
    OpenAlgo algo{width, height, 3};
    mcnr_algo_ctrls_t ctrls;
    ASSERT_EQ(mcnr_algo_get_default_ctrls(&algo.ctx, &ctrls), MCNR_OK);
    ctrls.mode = mode;
    ASSERT_EQ(mcnr_algo_set_ctrls(&algo.ctx, &ctrls, &ctrls), MCNR_OK);
    Reference reference{width, height};
    // Both sides take their settings from the same ctrls, after the driver's own call has had it.
    // Different settings would make the strengths diverge.
    reference.set_ctrls(ctrls);
    MotionInfo motion{width, height};
    fill_motion(motion);
    Frame in{width, height, 1};
    Frame out{width, height, 2};
    Frame expected{width, height, 3};

    const int32_t kCounts[] = {0, 1, 2, 3, 4, 5, 0, 1, 2};
    for (size_t n = 0; n < std::size(kCounts); ++n) {
      const int32_t cnt = kCounts[n];
      SCOPED_TRACE(testing::Message() << "frame " << n << ", index " << cnt);
      // Takes n rather than cnt, so the second sequence goes on with pictures 6 to 8 of the pan.
      // Recursive state left over from the first sequence would then not match.
      render(in, n);
      reference.process(ctrls, cnt, in.image, &expected.image);
      // Starts after the reference has run and is read before the frames are compared, so the
      // count covers the driver's call and none of the test's own work.
      HeapWatch heap;
      ASSERT_EQ(mcnr_algo_process(&algo.ctx, &ctrls, cnt, &in.image, cnt ? &motion.mbi : nullptr,
                                  &out.image),
                MCNR_OK);
      EXPECT_EQ(heap.allocations(), 0u);
      expect_same_frame(out.image, expected.image);
      // Checked besides the output because an error here might not appear until a later frame
      // reads it.
      expect_same_frame(algo.ctx.iir_frame[cnt & 1], reference.iir(cnt & 1));
      // Compares with the input directly, so that the pass-through does not rest on the reference
      // being right.
      if (cnt == 0) expect_same_frame(out.image, in.image);
      expect_same_strength(algo.ctx.ctrl_mgr, reference.mgr());
    }
  }
}

// An opened driver after frame 0 of a sequence, and inputs that keep every rule.
class AlgoFrame : public testing::Test {
 protected:
  static constexpr uint32_t kWidth = 256;
  static constexpr uint32_t kHeight = 128;

  void SetUp() override {
    ASSERT_EQ(mcnr_algo_get_default_ctrls(&algo_.ctx, &ctrls_), MCNR_OK);
    // Frame 0 needs no motion, hence the null. It leaves the recursive frame at index 0, so a test
    // can go straight to count 1.
    ASSERT_EQ(mcnr_algo_process(&algo_.ctx, &ctrls_, 0, &in_.image, nullptr, &out_.image), MCNR_OK);
    fill_motion(motion_);
  }

  // The recursive frame that frame 1 reads.
  std::vector<uint8_t> previous() const { return Frame::plane(algo_.ctx.iir_frame[0], 0); }

  OpenAlgo algo_{kWidth, kHeight, 2};
  mcnr_algo_ctrls_t ctrls_;
  Frame in_{kWidth, kHeight, 1};
  Frame out_{kWidth, kHeight, 2};
  MotionInfo motion_{kWidth, kHeight};
};

TEST_F(AlgoFrame, RefusesWhatBreaksTheRules) {
  // The stride of 320 has room for the 256 columns and is refused all the same.
  Frame narrow_stride{kWidth, kHeight, 3, IMAGE_FMT_NV12, kWidth + 64};
  Frame small{kWidth - 8, kHeight, 3};
  Frame short_frame{kWidth, kHeight - 8, 3};
  Frame komp{kWidth, kHeight, 3, IMAGE_FMT_NV12_KOMP};
  Frame luma_only{kWidth, kHeight, 3, IMAGE_FMT_NV12_Y};
  Frame shifted{kWidth, kHeight, 3, IMAGE_FMT_NV12, 0, 64};
  Frame nv21{kWidth, kHeight, 3, IMAGE_FMT_NV21};
  // A caller's descriptor that claims the open size for planes 8 rows shorter.
  Frame claims_more{kWidth, kHeight - 8, 3};
  // The planes were laid out for 120 rows, and from here the descriptor says 128. The size check
  // on its own would pass, so the refusal has to come from comparing the planes with the picture.
  claims_more.image.base.fmt_desc.height = kHeight;
  // A caller's NV12 descriptor without its chroma plane.
  Frame no_chroma{kWidth, kHeight, 3};
  no_chroma.image.base.fmt_desc.num_planes = 1;
  const std::string kInput = "Invalid input image\n";
  const std::string kOutput = "Invalid output image\n";
  const std::string kMbi = "Invalid input MBI\n";
  const std::string kNull = "mcnr_algo_process: Received null arg\n";
  using Motion = std::function<void(MotionInfo&)>;
  const Motion kKeep = [](MotionInfo&) {};
  // Each case breaks one rule and keeps the rest, except the null output with count -1, which
  // shows that null arguments are reported before the count. The grid sizes follow from 8 x 8
  // records: a 256 x 128 frame needs 32 x 16, so 28 columns cover just 224 pixels and 8 rows cover
  // 64. A grid of 260 is past the largest accepted size, 256.
  const struct {
    const char* what;
    int32_t cnt;
    bool has_ctrls;
    const image_t* in;
    image_t* out;
    Motion motion;
    int ret;
    std::string line;  // The first line logged.
  } kCases[] = {
      {"null controls", 1, false, &in_.image, &out_.image, kKeep, MCNR_ERR_NULL_ARG, kNull},
      {"null input", 1, true, nullptr, &out_.image, kKeep, MCNR_ERR_NULL_ARG, kNull},
      {"null output", 1, true, &in_.image, nullptr, kKeep, MCNR_ERR_NULL_ARG, kNull},
      {"null output before the count", -1, true, &in_.image, nullptr, kKeep, MCNR_ERR_NULL_ARG,
       kNull},
      {"negative count", -1, true, &in_.image, &out_.image, kKeep, MCNR_ERR, "Invalid count: -1\n"},
      {"input stride", 1, true, &narrow_stride.image, &out_.image, kKeep, MCNR_ERR_INVALID_INPUT,
       kInput},
      {"input width", 1, true, &small.image, &out_.image, kKeep, MCNR_ERR_INVALID_INPUT, kInput},
      {"input height", 0, true, &short_frame.image, &out_.image, kKeep, MCNR_ERR_INVALID_INPUT,
       kInput},
      {"input KOMP", 0, true, &komp.image, &out_.image, kKeep, MCNR_ERR_INVALID_INPUT, kInput},
      {"input luma only", 1, true, &luma_only.image, &out_.image, kKeep, MCNR_ERR_INVALID_INPUT,
       kInput},
      {"input address", 1, true, &shifted.image, &out_.image, kKeep, MCNR_ERR_INVALID_INPUT,
       kInput},
      {"input planes short of the picture", 1, true, &claims_more.image, &out_.image, kKeep,
       MCNR_ERR_INVALID_INPUT, kInput},
      {"output planes short of the picture", 1, true, &in_.image, &claims_more.image, kKeep,
       MCNR_ERR_INVALID_OUTPUT, kOutput},
      {"input without its chroma plane", 0, true, &no_chroma.image, &out_.image, kKeep,
       MCNR_ERR_INVALID_INPUT, kInput},
      {"output without its chroma plane", 0, true, &in_.image, &no_chroma.image, kKeep,
       MCNR_ERR_INVALID_OUTPUT, kOutput},
      {"output stride", 1, true, &in_.image, &narrow_stride.image, kKeep, MCNR_ERR_INVALID_OUTPUT,
       kOutput},
      {"output width", 0, true, &in_.image, &small.image, kKeep, MCNR_ERR_INVALID_OUTPUT, kOutput},
      {"output KOMP", 1, true, &in_.image, &komp.image, kKeep, MCNR_ERR_INVALID_OUTPUT, kOutput},
      {"output address", 1, true, &in_.image, &shifted.image, kKeep, MCNR_ERR_INVALID_OUTPUT,
       kOutput},
      {"grid too wide", 1, true, &in_.image, &out_.image,
       [](MotionInfo& m) { m.reinit(MBI_FMT_OFE_DUNE_8x8_MV, 260, 16); }, MCNR_ERR_INVALID_INPUT,
       kMbi},
      {"grid too high", 1, true, &in_.image, &out_.image,
       [](MotionInfo& m) { m.reinit(MBI_FMT_OFE_DUNE_8x8_MV, 32, 260); }, MCNR_ERR_INVALID_INPUT,
       kMbi},
      {"grid of 6", 1, true, &in_.image, &out_.image,
       [](MotionInfo& m) { m.reinit(MBI_FMT_OFE_DUNE_8x8_MV, 6, 16); }, MCNR_ERR_INVALID_INPUT,
       kMbi},
      {"grid of 6 rows", 1, true, &in_.image, &out_.image,
       [](MotionInfo& m) { m.reinit(MBI_FMT_OFE_DUNE_8x8_MV, 32, 6); }, MCNR_ERR_INVALID_INPUT,
       kMbi},
      {"statistics only", 1, true, &in_.image, &out_.image,
       [](MotionInfo& m) { m.reinit(MBI_FMT_OFE_DUNE_8x8_STATS, 32, 16); }, MCNR_ERR_INVALID_INPUT,
       kMbi},
      {"records off the boundary", 1, true, &in_.image, &out_.image,
       [](MotionInfo& m) { m.reinit(MBI_FMT_OFE_DUNE_8x8_MV, 32, 16, 64); }, MCNR_ERR_INVALID_INPUT,
       kMbi},
      {"records known only by a file descriptor", 1, true, &in_.image, &out_.image,
       [](MotionInfo& m) {
         // The descriptor number alone is not enough: with a null pointer the records are refused,
         // whatever fd holds.
         m.mbi.buf_desc.fd = 3;
         m.mbi.buf_desc.ptr = nullptr;
       },
       MCNR_ERR_INVALID_INPUT, kMbi},
      {"grid narrower than the frame", 1, true, &in_.image, &out_.image,
       [](MotionInfo& m) { m.reinit(MBI_FMT_OFE_DUNE_8x8_MV, 28, 16); }, MCNR_ERR,
       "mbi_parser_process_DUNE: MV width 28 is too narrow for frame width 256\n"},
      {"grid lower than the frame", 1, true, &in_.image, &out_.image,
       [](MotionInfo& m) { m.reinit(MBI_FMT_OFE_DUNE_8x8_MV, 32, 8); }, MCNR_ERR,
       "MV field too small\n"},
      {"NV21 after frame 0", 1, true, &nv21.image, &out_.image, kKeep, MCNR_ERR,
       "Invalid fmt: 4\n"},
  };
  // Taken once for all cases, so a change to the recursive frame made by any of them fails the
  // comparison that follows it.
  const std::vector<uint8_t> before = previous();
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.what);
    // Runs before the log capture starts, so nothing logged while the motion is altered can be
    // taken for the driver's first line.
    test.motion(motion_);
    LogCapture log;
    EXPECT_EQ(mcnr_algo_process(&algo_.ctx, test.has_ctrls ? &ctrls_ : nullptr, test.cnt, test.in,
                                &motion_.mbi, test.out),
              test.ret);
    const std::vector<std::string> lines = log.take();
    // front() on an empty vector is undefined, so a refusal that logs nothing has to end the test
    // here.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), test.line);
    EXPECT_EQ(previous(), before);
    // Back to 32 x 16 records, the grid of a 256 x 128 frame, so that one case's broken grid does
    // not decide the result of the next.
    motion_.reinit(MBI_FMT_OFE_DUNE_8x8_MV, 32, 16);
  }
  LogCapture log;
  EXPECT_EQ(mcnr_algo_process(nullptr, &ctrls_, 1, &in_.image, &motion_.mbi, &out_.image),
            MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_process(&algo_.ctx, &ctrls_, 1, &in_.image, nullptr, &out_.image),
            MCNR_ERR_NULL_ARG);
  // One line for each of the two calls, in order. Null motion has its own message because it is
  // allowed at count 0 and refused from count 1 on.
  EXPECT_THAT(log.take(),
              ElementsAre(kNull, "mcnr_algo_process: MBI may not be null after the first frame\n"));
}

// The largest grid the storages hold, over a frame that it more than covers, and NV21 for a
// sequence's first frame, which is only copied.
TEST_F(AlgoFrame, TakesTheLargestGridAndAnNv21FirstFrame) {
  MotionInfo large{2048, 2048};
  // 2048 pixels at 8 per record give 256, the limit that the refusal of 260 marks from the other
  // side. The assertion keeps this case at the limit if the fixture's sizes change.
  ASSERT_EQ(large.width(), 256u);
  large.reinit();
  EXPECT_EQ(mcnr_algo_process(&algo_.ctx, &ctrls_, 1, &in_.image, &large.mbi, &out_.image),
            MCNR_OK);

  Frame nv21{kWidth, kHeight, 4, IMAGE_FMT_NV21};
  LogCapture log;
  // Count 0 starts a new sequence on the same open driver, straight after frame 1. The same format
  // is refused at count 1, where the frame would have to be filtered.
  EXPECT_EQ(mcnr_algo_process(&algo_.ctx, &ctrls_, 0, &nv21.image, nullptr, &out_.image), MCNR_OK);
  EXPECT_THAT(log.take(), IsEmpty());
  expect_same_frame(out_.image, nv21.image);
}

}  // namespace
}  // namespace mcnr::test
