// The scalar form, which defines the filter, on small fixtures that show one rule each.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_ref.h>
#include <mcnr/filter/mcnr_ret.h>

#include <random>
#include <vector>

#include "filter/filter_frames.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::Contains;
using testing::HasSubstr;

int run(FilterFrames& frames) {
  const mcnr_algo_main_ds_sad_32x32_params_t params = frames.params();
  return mcnr_algo_main_ds_sad_32x32_ref(&params);
}

// Quarter-size images that agree everywhere, so that every candidate scores 0.
void make_scores_zero(FilterFrames& frames) {
  frames.curr_ds.fill(kY, 0);
  frames.iir_ds.fill(kY, 0);
}

TEST(FilterRef, KeepsAFrameWithoutCandidates) {
  for (const auto& [width, height] : {std::pair{0u, 2u}, {2u, 0u}}) {
    FilterFrames frames{64, 32};
    frames.field.width = width;
    frames.field.height = height;
    ASSERT_EQ(run(frames), MCNR_OK);
    for (uint32_t plane : {kY, kUV}) {
      EXPECT_EQ(frames.out.plane(plane), frames.curr.plane(plane));
      EXPECT_EQ(frames.out_iir.plane(plane), frames.curr.plane(plane));
    }
    EXPECT_EQ(frames.frame_sad, 0u);
  }
}

// Block (i, j) of a 64x64 frame moves by i + 2j columns, so the column offset of a pixel's source
// tells which candidate it came from: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
TEST(FilterRef, WeighsTheCandidatesByThePixelsPositionBetweenTheirCentres) {
  FilterFrames frames{64, 64};
  make_scores_zero(frames);
  for (uint32_t j = 0; j < 2; ++j) {
    for (uint32_t i = 0; i < 2; ++i) frames.mv(i, j) = {static_cast<int8_t>(i + 2 * j), 0};
  }
  ASSERT_EQ(run(frames), MCNR_OK);

  struct Share {
    int column_offset;
    uint32_t weight;
  };
  const struct {
    uint32_t x, y;
    std::vector<Share> shares;
  } cases[] = {
      {16, 16, {{0, 64}}},                             // On the top-left centre.
      {32, 32, {{0, 16}, {1, 16}, {2, 16}, {3, 16}}},  // Half way: sub-position (4, 4).
      {36, 28, {{0, 15}, {1, 25}, {2, 9}, {3, 15}}},   // Sub-position (3, 5).
      {60, 60, {{3, 64}}},                             // Bottom-right corner: one candidate.
      {8, 8, {{0, 64}}},                               // Top-left corner.
      {36, 8, {{0, 32}, {1, 32}}},                     // Top edge: the two below, whatever sx.
      {8, 36, {{0, 32}, {2, 32}}},                     // Left edge.
      {52, 40, {{1, 32}, {3, 32}}},                    // Right edge.
  };
  for (const auto& [x, y, shares] : cases) {
    uint32_t sum = 32;
    for (const auto& [offset, weight] : shares) sum += weight * frames.iir.at(kY, x + offset, y);
    EXPECT_EQ(frames.out.at(kY, x, y), sum >> 6) << "pixel " << x << ", " << y;
  }
}

// In a 16x16 frame every pixel has one candidate of full weight. With the current luma 0, the
// previous 64 and weight i + 1 for score i, the output luma is the score plus one, or 0 when the
// score has no weight.
TEST(FilterRef, ScoresTheMeanDifferenceOfThePairsInsideTheQuarterSizeImage) {
  struct Cell {
    uint32_t x, y;
    uint8_t value;
  };
  const struct {
    const char* what;
    std::vector<Cell> cells;  // Of the previous quarter-size image; the rest are 0.
    mv_t mv;
    uint32_t x, y;
    uint32_t out;
  } cases[] = {
      {"9 pairs", {{3, 3, 17}}, {0, 0}, 8, 8, 17 / 9 + 1},
      {"4 pairs in the corner", {{0, 0, 17}}, {0, 0}, 0, 0, 17 / 4 + 1},
      {"1 pair: the window's centre lies outside", {{3, 3, 17}}, {0, 0}, 14, 14, 17 + 1},
      {"6 pairs: the displaced window reaches outside", {{3, 3, 18}}, {4, 0}, 8, 8, 18 / 6 + 1},
      {"score 63 has a weight", {{0, 0, 252}}, {0, 0}, 0, 0, 64},
      {"score 64 has none", {{0, 0, 255}, {1, 0, 1}}, {0, 0}, 0, 0, 0},
  };
  for (const auto& [what, cells, mv, x, y, out] : cases) {
    FilterFrames frames{16, 16};
    make_scores_zero(frames);
    for (const auto& [cx, cy, value] : cells) frames.iir_ds.at(kY, cx, cy) = value;
    frames.curr.fill(kY, 0);
    frames.iir.fill(kY, 64);
    for (uint32_t i = 0; i < MCNR_GAUSSIAN_LUT_SIZE; ++i)
      frames.gaussian_lut[i] = static_cast<uint8_t>(i + 1);
    frames.mv(0, 0) = mv;
    ASSERT_EQ(run(frames), MCNR_OK);
    EXPECT_EQ(frames.out.at(kY, x, y), out) << what;
  }
}

// Every pair of a 16x16 frame differs by 5, so each pixel's candidate scores 5, unless it has no
// pair to compare.
TEST(FilterRef, AddsTheScoresUpToTheThresholdToTheFrameSad) {
  constexpr uint32_t kPixels = 16 * 16;
  const struct {
    const char* what;
    uint32_t sad_thresh;
    mv_t mv;
    uint32_t ds_size;
    uint32_t frame_sad;
  } cases[] = {
      {"at the threshold", 5, {0, 0}, 4, 5 * kPixels},
      {"above it", 4, {0, 0}, 4, 0},
      {"a threshold beyond every score", 1000, {0, 0}, 4, 5 * kPixels},
      {"a vector out of the frame counts nothing", 255, {-1, 0}, 4, 5 * (kPixels - 16)},
      {"an empty window scores 64", 64, {0, 0}, 0, 64 * kPixels},
      {"which counts only from 64 up", 63, {0, 0}, 0, 0},
  };
  for (const auto& [what, sad_thresh, mv, ds_size, frame_sad] : cases) {
    FilterFrames frames{16, 16, ds_size, ds_size};
    frames.curr_ds.fill(kY, 10);
    frames.iir_ds.fill(kY, 15);
    frames.sad_thresh = sad_thresh;
    frames.mv(0, 0) = mv;
    ASSERT_EQ(run(frames), MCNR_OK);
    EXPECT_EQ(frames.frame_sad, frame_sad) << what;
  }
}

// A candidate that scores 64, or whose displaced pixel leaves the frame, adds nothing, so the
// pixel keeps its value in both frames.
TEST(FilterRef, APixelWithoutUsableCandidatesKeepsItsValue) {
  FilterFrames frames{16, 16, 0, 0};
  ASSERT_EQ(run(frames), MCNR_OK);
  EXPECT_EQ(frames.out.plane(kY), frames.curr.plane(kY));
  EXPECT_EQ(frames.out_iir.plane(kUV), frames.curr.plane(kUV));
}

// One candidate everywhere, scoring 0 with the full weight: the output is the previous frame at
// the displaced position, where it lies inside the frame, and a chroma pair follows the luma pixel
// at its top-left corner.
TEST(FilterRef, TakesTheDisplacedSamplesOfThePreviousFrame) {
  FilterFrames frames{16, 16};
  make_scores_zero(frames);
  constexpr int8_t mx = 3, my = -1;
  frames.mv(0, 0) = {mx, my};
  ASSERT_EQ(run(frames), MCNR_OK);

  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int xp = x + mx, yp = y + my;
      const bool inside = xp < 16 && yp >= 0;
      const uint8_t expected = inside ? frames.iir.at(kY, xp, yp) : frames.curr.at(kY, x, y);
      EXPECT_EQ(frames.out.at(kY, x, y), expected) << x << ", " << y;
      if (x % 2 || y % 2) continue;
      for (int byte = 0; byte < 2; ++byte) {
        const uint8_t chroma = inside ? frames.iir.at(kUV, xp / 2 * 2 + byte, yp / 2)
                                      : frames.curr.at(kUV, x + byte, y / 2);
        EXPECT_EQ(frames.out.at(kUV, x + byte, y / 2), chroma) << x << ", " << y << ", " << byte;
      }
    }
  }
}

// The recursive frame holds `blend` 64ths of the filtered frame, here 77 and 84, and the rest of
// the input, 10 and 21, rounded to nearest.
TEST(FilterRef, BlendsTheRecursiveFrameByTheBlendStrengths) {
  const struct {
    uint32_t blend;
    uint8_t luma, chroma;
  } cases[] = {
      {64, 77, 84},  // The filtered frame.
      {0, 10, 21},   // The input.
      {32, 44, 53},  // Halves: 43.5 and 52.5, rounded up.
      {16, 27, 37},  // A quarter: 26.75 and 36.75. Three quarters would be 60.25 and 68.25.
  };
  for (const auto& [blend, luma, chroma] : cases) {
    FilterFrames frames{64, 32};
    make_scores_zero(frames);
    frames.curr.fill(kY, 10);
    frames.curr.fill(kUV, 21);
    frames.iir.fill(kY, 77);
    frames.iir.fill(kUV, 84);
    frames.luma_blend = blend;
    frames.chroma_blend = blend;
    ASSERT_EQ(run(frames), MCNR_OK);
    EXPECT_EQ(frames.out.plane(kY), std::vector<uint8_t>(64 * 32, 77));
    EXPECT_EQ(frames.out.plane(kUV), std::vector<uint8_t>(64 * 16, 84));
    EXPECT_EQ(frames.out_iir.plane(kY), std::vector<uint8_t>(64 * 32, luma)) << blend;
    EXPECT_EQ(frames.out_iir.plane(kUV), std::vector<uint8_t>(64 * 16, chroma)) << blend;
  }
}

// The images end at guard pages: a read past any of them would fault.
TEST(FilterRef, ReadsOnlyInsideTheImagesWhateverTheVectors) {
  FilterFrames frames{256, 128};
  std::mt19937 random{7};
  for (mv_t& mv : frames.vectors) {
    mv = {static_cast<int8_t>(random()), static_cast<int8_t>(random())};
  }
  frames.vectors.front() = {INT8_MIN, INT8_MIN};
  frames.vectors.back() = {INT8_MAX, INT8_MAX};
  EXPECT_EQ(run(frames), MCNR_OK);
}

TEST(FilterRef, FailsWhenTheInputCannotBeCopied) {
  FilterFrames frames{16, 16};
  image_fmt_desc_t fmt;
  ASSERT_EQ(image_fmt_nv12_get_desc_tp(16, 16, &fmt), 0);
  const buf_desc_t no_memory{.fd = -1, .ptr = nullptr, .size = 16 * 24};
  image_t unmapped;
  ASSERT_EQ(image_init(&unmapped, &fmt, &no_memory), 0);
  mcnr_algo_main_ds_sad_32x32_params_t params = frames.params();
  params.out = &unmapped;

  LogCapture log;
  EXPECT_EQ(mcnr_algo_main_ds_sad_32x32_ref(&params), MCNR_ERR);
  EXPECT_THAT(log.take(), Contains(HasSubstr("Failed to copy input frame to output")));
  EXPECT_EQ(frames.frame_sad, 0xdead'beefu);
}

}  // namespace
}  // namespace mcnr::test
