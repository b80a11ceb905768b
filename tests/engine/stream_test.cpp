// Whole streams through the public API: the scratch a caller sizes, and that every way of handing
// over the same pictures gives the same filtered pictures, at the sizes a stream may have.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/foundation/image_fmt_def.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/dsp_fixtures.h"
#include "foundation/os/align.h"
#include "support/machine.h"

namespace mcnr::test {
namespace {

using Pictures = std::vector<std::vector<uint8_t>>;

constexpr uint32_t kPage = 4096;
constexpr uint32_t kMebibyte = 1 << 20;

// The largest frame sets every size: 1920 x 1920, in rows of 2048 bytes.
constexpr uint32_t kLargestFrameBytes = 2048 * 1920 + 2048 * 960;
constexpr uint32_t kAlgoBytes = 14'834'816;
constexpr uint32_t kAlgoBytesPerUnit = 69'888;
constexpr uint32_t kParamsBytes = 18'419'712;
constexpr uint32_t kLeastOfeFrameBytes = 6'291'456;
constexpr uint32_t kOfeMotionBytes = kMebibyte;

TEST(StreamScratch, SizesAreThoseOfTheLargestFrameAndGrowWithTheVectorUnits) {
  uint32_t komp_bytes = 0;
  ASSERT_EQ(
      zr_appv1_image_dsp_utils_get_komp_frame_size(IMAGE_FMT_NV12_KOMP, 1920, 1920, &komp_bytes),
      0);
  const uint32_t ofe_frame =
      align_up(std::max(align_up(kLargestFrameBytes, kPage), komp_bytes), kMebibyte);
  EXPECT_GE(ofe_frame, kLeastOfeFrameBytes);
  for (const int units : {1, 2, 4, 8}) {
    SCOPED_TRACE(testing::Message() << units << " units");
    const UseUnits use{units};
    constexpr uint32_t kUntouched = 0xdeadbeef;
    buf_desc_grp_alloc_req_t req[MCNR_SCRATCH_MAX + 1];
    std::fill(std::begin(req), std::end(req), buf_desc_grp_alloc_req_t{kUntouched});
    ASSERT_EQ(mcnr_get_scratch_req(req, MCNR_SCRATCH_MAX + 1), MCNR_OK);
    std::vector<uint32_t> sizes;
    for (const auto& r : req) sizes.push_back(r.size);
    EXPECT_THAT(
        sizes, testing::ElementsAre(kAlgoBytes + kAlgoBytesPerUnit * units, kParamsBytes, ofe_frame,
                                    ofe_frame, kOfeMotionBytes, kOfeMotionBytes, kUntouched));
  }
}

// What a few frames of filtering take off the noise of the pan, at the least.
constexpr double kLeastGainDb = 0.5;

double luma_psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t luma) {
  double squares = 0;
  for (size_t i = 0; i < luma; ++i) squares += (a[i] - b[i]) * (a[i] - b[i]);
  return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * luma / squares);
}

// One equality: a stream fed as `feed` delivers what one fed as `reference` does.
struct Equality {
  const char* name;
  Feed feed;
  Feed reference;
};

const Feed kPipelined{};
const Feed kSupplied{.motion = Motion::kSupplied};

const Equality kEqualities[] = {
    {"sequential", {.motion = Motion::kSequential}, kPipelined},
    {"compressed", {.in_fmt = IMAGE_FMT_NV12_KOMP, .out_fmt = IMAGE_FMT_NV12_KOMP}, kPipelined},
    {"compressed input", {.in_fmt = IMAGE_FMT_NV12_KOMP}, kPipelined},
    {"compressed output", {.out_fmt = IMAGE_FMT_NV12_KOMP}, kPipelined},
    {"nv21", {.in_fmt = IMAGE_FMT_NV21, .out_fmt = IMAGE_FMT_NV21}, kPipelined},
    {"nv21 compressed", {.in_fmt = IMAGE_FMT_NV21_KOMP, .out_fmt = IMAGE_FMT_NV21}, kPipelined},
    {"by fd", {.by_fd = true}, kPipelined},
    {"unaligned", {.unaligned = true}, kPipelined},
    {"low power between frames", {.lpm = true}, kPipelined},
    {"compressed, low power between frames",
     {.in_fmt = IMAGE_FMT_NV12_KOMP, .out_fmt = IMAGE_FMT_NV12_KOMP, .lpm = true},
     kPipelined},
    {"supplied motion, unaligned by fd with low power",
     {.motion = Motion::kSupplied, .unaligned = true, .by_fd = true, .lpm = true},
     kSupplied},
    {"supplied motion, compressed",
     {.motion = Motion::kSupplied, .in_fmt = IMAGE_FMT_NV12_KOMP, .out_fmt = IMAGE_FMT_NV12_KOMP},
     kSupplied},
    {"supplied motion, nv21",
     {.motion = Motion::kSupplied, .in_fmt = IMAGE_FMT_NV21, .out_fmt = IMAGE_FMT_NV21},
     kSupplied},
};

// A frame size, how many frames its streams take, and which equalities it checks (all when none
// is named): the large sizes only those whose roads differ there.
struct Size {
  uint32_t width;
  uint32_t height;
  int frames;
  std::set<std::string> equalities;
};

void PrintTo(const Size& size, std::ostream* os) { *os << size.width << "x" << size.height; }

const Size kSizes[] = {
    {256, 128, 4, {}},
    {258, 130, 4, {}},  // Every aligned figure differs from the size.
    {256, 130, 4, {}},  // Rows of aligned frames, but not whole blocks of them.
    {256, 1920, 3, {"sequential", "compressed"}},
    {1920, 128, 3, {"sequential", "compressed"}},
    {1916, 1080, 3, {"sequential", "compressed", "unaligned", "nv21"}},  // Copied through.
    {1920, 1080, 3, {"sequential", "compressed", "by fd", "nv21"}},      // Used in place.
    {1920, 1920, 2, {"sequential", "compressed"}},
};

class StreamEquality : public testing::TestWithParam<Size> {
 protected:
  Pictures run(const Feed& feed) {
    const Size& size = GetParam();
    Dsp* dsp = &by_address_;
    if (feed.by_fd) {
      if (!by_fd_) {
        by_fd_.emplace(DspScratch::By::kFd);
        EXPECT_EQ(by_fd_->set_scratch(), MCNR_OK);
      }
      dsp = &*by_fd_;
    }
    return run_stream(dsp->ctx, size.width, size.height, feed, size.frames);
  }

  const Pictures& reference(const Feed& feed) {
    std::optional<Pictures>& cached = feed.motion == Motion::kSupplied ? supplied_ : pipelined_;
    if (!cached) cached = run(feed);
    return *cached;
  }

  void SetUp() override { ASSERT_EQ(by_address_.set_scratch(), MCNR_OK); }

 private:
  Dsp by_address_;
  std::optional<Dsp> by_fd_;
  std::optional<Pictures> pipelined_;
  std::optional<Pictures> supplied_;
};

TEST_P(StreamEquality, EveryWayOfFeedingGivesTheSamePictures) {
  const Size& size = GetParam();
  for (const Feed& feed : {kPipelined, kSupplied}) {
    SCOPED_TRACE(feed.motion == Motion::kSupplied ? "supplied motion" : "own motion");
    const Pictures& pictures = reference(feed);
    ASSERT_EQ(pictures.size(), size_t(size.frames));
    const FrameLayout layout{size.width, size.height};
    EXPECT_EQ(pictures[0], DspFrame{layout}.render(0).pixels()) << "the first frame is unfiltered";
    const int last = size.frames - 1;
    const std::vector<uint8_t> truth = DspFrame{layout}.render(last, 0).pixels();
    const size_t luma = size_t{size.width} * size.height;
    EXPECT_GT(luma_psnr(pictures[last], truth, luma),
              luma_psnr(DspFrame{layout}.render(last).pixels(), truth, luma) + kLeastGainDb)
        << "the last frame is less noisy than its input";
  }
  for (const Equality& equality : kEqualities) {
    if (!size.equalities.empty() && !size.equalities.contains(equality.name)) continue;
    SCOPED_TRACE(equality.name);
    const Pictures& expected = reference(equality.reference);
    const Pictures actual = run(equality.feed);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k) {
      EXPECT_EQ(differences(actual[k], expected[k]), "") << "frame " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, StreamEquality, testing::ValuesIn(kSizes), [](const auto& test) {
  return std::to_string(test.param.width) + "x" + std::to_string(test.param.height);
});

// Whatever the scratch held before, a compressed output is the same to the last byte: the columns
// that the compression's tiles take past the picture included (1000 is not a multiple of 32).
TEST(StreamBytes, CompressedOutputsDoNotDependOnWhatTheScratchHeld) {
  constexpr uint32_t kWidth = 1000;
  constexpr uint32_t kHeight = 136;
  const Feed feed{.out_fmt = IMAGE_FMT_NV12_KOMP};
  std::vector<Pictures> outputs;
  for (const uint8_t fill : {0x00, 0xa5}) {
    Dsp dsp;
    for (uint32_t i = 0; i < MCNR_SCRATCH_MAX; ++i) {
      std::fill_n(dsp.scratch.data(i), dsp.scratch.desc[i].size, fill);
    }
    ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
    StreamFrames frames{kWidth, kHeight, feed, 3};
    const mcnr_open_params_t params = open_params(kWidth, kHeight, feed);
    ASSERT_EQ(mcnr_open(dsp.ctx, &params), MCNR_OK);
    frames.feed(dsp.ctx);
    EXPECT_EQ(mcnr_close(dsp.ctx), MCNR_OK);
    outputs.push_back(frames.delivered_bytes());
  }
  ASSERT_EQ(outputs[0].size(), outputs[1].size());
  for (size_t k = 0; k < outputs[0].size(); ++k) {
    EXPECT_EQ(differences(outputs[0][k], outputs[1][k]), "") << "frame " << k;
  }
}

}  // namespace
}  // namespace mcnr::test
