// The filtering step: the caller's frames are used in place only where the filter can use them,
// NV21 streams on every path, the region of interest and its line, and compressed frames.
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dsp_streams.h"
#include "support/faults.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 128;
constexpr int kFrames = 3;
const char* const kCopyIn = "Copying input image for processing\n";
const char* const kCopyOut = "Copying processed output\n";

// What a stream delivers for a noisy pan, as NV12 pixels whatever the stream's format.
std::vector<std::vector<uint8_t>> delivered(Path path, const FrameLayout& in_layout,
                                            const FrameLayout& out_layout,
                                            const mcnr_roi_split_params_t* roi = nullptr,
                                            std::vector<std::string>* lines = nullptr) {
  DspStream stream{open_params(in_layout.width, in_layout.height, in_layout.fmt, out_layout.fmt,
                               gen_mbi_of(path))};
  const auto frames = pan(in_layout, kFrames);
  DspFrame out{out_layout};
  LogCapture log{LogCapture::kEverything};
  auto outputs = outputs_of(stream.ctx, path, frames, out, roi);
  if (lines) *lines = log.take();
  if (out_layout.fmt == IMAGE_FMT_NV21) {
    for (auto& output : outputs) output = swap_chroma(output, out_layout.width, out_layout.height);
  }
  return outputs;
}

const FrameLayout kAligned{kWidth, kHeight};

// Each layout gives the frames of the aligned NV12 stream, which the filter reads and writes in
// place; the others pass through the internal frames.
TEST(DspFilteringStep, UsesTheCallersFramesInPlaceOnlyWhereTheFilterCanUseThem) {
  struct Case {
    const char* what;
    FrameLayout in;
    FrameLayout out;
    bool copies_in;
    bool copies_out;
  };
  const Case kCases[] = {
      {"aligned", kAligned, kAligned, false, false},
      {"input off its boundary",
       {kWidth, kHeight, IMAGE_FMT_NV12, 0, 0, 64},
       kAligned,
       true,
       false},
      {"output stride of 320", kAligned, {kWidth, kHeight, IMAGE_FMT_NV12, 320}, false, true},
      {"NV21", {kWidth, kHeight, IMAGE_FMT_NV21}, {kWidth, kHeight, IMAGE_FMT_NV21}, true, true},
  };
  const auto reference = delivered(Path::kAlgo, kAligned, kAligned);
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    std::vector<std::string> lines;
    EXPECT_EQ(delivered(Path::kAlgo, test.in, test.out, nullptr, &lines), reference);
    EXPECT_EQ(contains(lines, kCopyIn), test.copies_in);
    EXPECT_EQ(contains(lines, kCopyOut), test.copies_out);
    EXPECT_FALSE(contains_prefix(lines, "DMA "));
  }
}

const mcnr_roi_split_params_t kRoi{.tl_x = 64,
                                   .tl_y = 32,
                                   .br_x = 192,
                                   .br_y = 96,
                                   .trans_line_width = 4,
                                   .trans_line_cy = 200,
                                   .trans_line_cu = 50,
                                   .trans_line_cv = 220};

// NV21 frames are filtered as the NV12 frames of the same picture, on every path, and their line
// has the colour asked for.
TEST(DspFilteringStep, FiltersNv21StreamsOnEveryPath) {
  const FrameLayout nv21{kWidth, kHeight, IMAGE_FMT_NV21};
  for (const Path path : {Path::kAlgo, Path::kSequential, Path::kPipelined}) {
    for (const mcnr_roi_split_params_t* roi :
         {static_cast<const mcnr_roi_split_params_t*>(nullptr), &kRoi}) {
      SCOPED_TRACE(::testing::Message() << "path " << static_cast<int>(path) << ", roi " << !!roi);
      EXPECT_EQ(delivered(path, nv21, nv21, roi), delivered(path, kAligned, kAligned, roi));
    }
  }
}

// Outside the rectangle the output is the input, inside it the filtered frame, and on its border
// the line: 2 of its 4 pixels inside the rectangle and 2 outside.
TEST(DspFilteringStep, ComposesTheRegionOfInterest) {
  for (const int32_t fmt : {IMAGE_FMT_NV12, IMAGE_FMT_NV21}) {
    SCOPED_TRACE(fmt);
    const FrameLayout layout{kWidth, kHeight, fmt};
    DspStream stream{open_params(kWidth, kHeight, fmt)};
    const auto frames = pan(layout, 2);
    DspFrame out{layout};
    const auto plain = outputs_of(stream.ctx, Path::kSequential, frames, out);
    // The split stream starts again, so that it filters the frames the plain one did.
    mcnr_reset(stream.ctx);
    const auto split = outputs_of(stream.ctx, Path::kSequential, frames, out, &kRoi);
    const std::vector<uint8_t> input = frames[1]->pixels();
    const auto luma = [](uint32_t x, uint32_t y) { return size_t{y} * kWidth + x; };
    const auto chroma = [](uint32_t x, uint32_t y) {
      return size_t{kWidth} * kHeight + size_t{y / 2} * kWidth + (x & ~1u);
    };
    for (const auto& [x, y] : {std::pair{10u, 10u}, {250u, 120u}, {60u, 64u}}) {
      EXPECT_EQ(split[1][luma(x, y)], input[luma(x, y)]) << x << "," << y;
      EXPECT_EQ(split[1][chroma(x, y)], input[chroma(x, y)]) << x << "," << y;
      EXPECT_EQ(split[1][chroma(x, y) + 1], input[chroma(x, y) + 1]) << x << "," << y;
    }
    // The inside, less the line's half there, is the filtered frame; filtering changed both planes
    // of the input there, so that a split that took the input inside does not pass.
    const uint32_t inner = kRoi.trans_line_width / 2;
    size_t unfiltered = 0, luma_changed = 0, chroma_changed = 0;
    for (uint32_t y = kRoi.tl_y + inner; y < kRoi.br_y - inner; ++y) {
      for (uint32_t x = kRoi.tl_x + inner; x < kRoi.br_x - inner; ++x) {
        const size_t uv = chroma(x, y) + x % 2;
        unfiltered += split[1][luma(x, y)] != plain[1][luma(x, y)] || split[1][uv] != plain[1][uv];
        luma_changed += plain[1][luma(x, y)] != input[luma(x, y)];
        chroma_changed += plain[1][uv] != input[uv];
      }
    }
    EXPECT_EQ(unfiltered, 0u);
    EXPECT_GT(luma_changed, 0u);
    EXPECT_GT(chroma_changed, 0u);
    const bool nv21 = fmt == IMAGE_FMT_NV21;
    for (const uint32_t x : {62u, 63u, 64u, 65u}) {
      EXPECT_EQ(split[1][luma(x, 64)], kRoi.trans_line_cy) << x;
      EXPECT_EQ(split[1][chroma(x, 64)], nv21 ? kRoi.trans_line_cv : kRoi.trans_line_cu) << x;
      EXPECT_EQ(split[1][chroma(x, 64) + 1], nv21 ? kRoi.trans_line_cu : kRoi.trans_line_cv) << x;
    }
  }
}

// A line that would reach the picture's right or bottom edge is left out, on a picture whose size
// is not a multiple of 8 as on any other: the frames the filter works in are larger there, to the
// right and below or only below.
TEST(DspFilteringStep, LeavesOutTheLinesThatWouldReachThePicturesEdge) {
  for (const auto& [width, height] : {std::pair{260u, 132u}, {256u, 132u}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const FrameLayout layout{width, height};
    DspStream stream{open_params(width, height, IMAGE_FMT_NV12)};
    const auto frames = pan(layout, 2);
    DspFrame out{layout};
    mcnr_roi_split_params_t roi = kRoi;
    roi.br_x = width - 2;  // The line's outer half ends on the edges.
    roi.br_y = height - 2;
    const auto split = outputs_of(stream.ctx, Path::kSequential, frames, out, &roi);
    const std::vector<uint8_t> input = frames[1]->pixels();
    const auto luma = [w = width](uint32_t x, uint32_t y) { return size_t{y} * w + x; };
    for (const auto& [x, y] :
         {std::pair{width - 1, 64u}, {width - 2, 64u}, {128u, height - 1}, {128u, height - 2}}) {
      EXPECT_EQ(split[1][luma(x, y)], input[luma(x, y)]) << x << "," << y;
    }
    EXPECT_EQ(split[1][luma(62, 64)], roi.trans_line_cy);  // The left and top lines are drawn.
    EXPECT_EQ(split[1][luma(128, 30)], roi.trans_line_cy);
  }
}

// A stream whose frames are compressed on either side delivers the frames of the linear stream.
TEST(DspFilteringStep, DecodesAndEncodesCompressedFrames) {
  const auto frames = pan(kAligned, kFrames);
  const auto reference = delivered(Path::kAlgo, kAligned, kAligned);
  for (const bool komp_in : {false, true}) {
    for (const bool komp_out : {false, true}) {
      if (!komp_in && !komp_out) continue;
      SCOPED_TRACE(::testing::Message() << "in " << komp_in << ", out " << komp_out);
      DspStream stream{open_params(kWidth, kHeight, komp_in ? IMAGE_FMT_NV12_KOMP : IMAGE_FMT_NV12,
                                   komp_out ? IMAGE_FMT_NV12_KOMP : IMAGE_FMT_NV12, 0)};
      std::vector<std::unique_ptr<KompFrame>> komp;
      std::vector<const image_t*> in;
      for (const auto& frame : frames) {
        komp.push_back(std::make_unique<KompFrame>(kWidth, kHeight));
        komp.back()->encode(*frame);
        in.push_back(komp_in ? &komp.back()->image : &frame->image);
      }
      KompFrame komp_out_frame{kWidth, kHeight};
      DspFrame linear_out{kAligned};
      image_t* out = komp_out ? &komp_out_frame.image : &linear_out.image;
      std::vector<std::vector<uint8_t>> outputs;
      LogCapture log{LogCapture::kEverything};
      play(stream.ctx, Path::kAlgo, in, out, [&] {
        outputs.push_back(komp_out ? komp_out_frame.decode()->pixels() : linear_out.pixels());
      });
      const std::vector<std::string> lines = log.take();
      EXPECT_EQ(outputs, reference);
      EXPECT_EQ(contains(lines, "Decoding input\n"), komp_in);
      EXPECT_EQ(contains(lines, "Encoding output\n"), komp_out);
      EXPECT_FALSE(contains(lines, kCopyIn));
      EXPECT_FALSE(contains(lines, kCopyOut));
    }
  }
}

// A failed transfer ends the call with the DMA's code, after its cycle line.
TEST(DspFilteringStep, AFailedTransferEndsTheCall) {
  struct Case {
    int32_t in_fmt;
    int32_t out_fmt;
    const char* cycles;
    const char* line;
  };
  const Case kCases[] = {
      {IMAGE_FMT_NV12_KOMP, IMAGE_FMT_NV12_KOMP,
       "DMA decode cycles: ", "Failed to decode KOMP input, ret: 1\n"},
      {IMAGE_FMT_NV12, IMAGE_FMT_NV12_KOMP,
       "DMA encode cycles: ", "Failed to encode into KOMP output, ret: 1\n"},
  };
  DspFrame linear{kAligned};
  linear.render(0);
  KompFrame komp_in{kWidth, kHeight};
  komp_in.encode(linear);
  KompFrame komp_out{kWidth, kHeight};
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.line);
    DspStream stream{open_params(kWidth, kHeight, test.in_fmt, test.out_fmt, 0)};
    image_t* in = image_fmt_is_komp(test.in_fmt) ? &komp_in.image : &linear.image;
    LogCapture log{LogCapture::kEverything};
    {
      const Fault fault{"nDmaWrapper_Move"};
      EXPECT_EQ(mcnr_process(stream.ctx, in, 1, nullptr, &komp_out.image), MCNR_ERR);
    }
    const std::vector<std::string> lines = log.take();
    EXPECT_TRUE(contains_prefix(lines, test.cycles));
    EXPECT_TRUE(contains(lines, test.line));
    EXPECT_FALSE(contains(lines, "Processing input image\n") && image_fmt_is_komp(test.in_fmt));
    EXPECT_EQ(stream.ctx->cnt, 0);
  }
}

// Motion info that the filter cannot read, here records off the vector alignment, ends the call
// with the filter's own code, and the sequence stays at the frame.
TEST(DspFilteringStep, PassesOnTheFiltersRefusalOfTheCallersMotionInfo) {
  DspStream stream{open_params(kWidth, kHeight, IMAGE_FMT_NV12, IMAGE_FMT_NV12, 0)};
  const auto frames = pan(kAligned, 2);
  DspFrame out{kAligned};
  ASSERT_EQ(mcnr_process(stream.ctx, &frames[0]->image, 1, nullptr, &out.image), MCNR_OK);
  MotionInfo motion{kWidth, kHeight};
  motion.reinit(MBI_FMT_OFE_DUNE_8x8_MV, motion.width(), motion.height(), 4);
  LogCapture log;
  EXPECT_EQ(mcnr_process(stream.ctx, &frames[1]->image, 1, &motion.mbi, &out.image),
            MCNR_ERR_INVALID_INPUT);
  EXPECT_TRUE(contains(log.take(), "Invalid input MBI\n"));
  EXPECT_EQ(stream.ctx->cnt, 1);
}

}  // namespace
}  // namespace mcnr::test
