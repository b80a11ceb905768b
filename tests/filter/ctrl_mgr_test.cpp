#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/filter/mcnr_algo_main_ctrl_mgr.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mcnr::test {
namespace {

using testing::ElementsAreArray;

using Manager = mcnr_algo_main_ctrl_mgr_t;

// The strengths are told apart by their blends: level n blends 10 + n, manual 60.
constexpr uint32_t kManualBlend = 60;
constexpr uint32_t kLevelBlend = 10;

// The first entries given, then `rest`.
std::vector<uint8_t> table_starting(std::initializer_list<uint8_t> head, uint8_t rest = 0) {
  std::vector<uint8_t> table(MCNR_GAUSSIAN_LUT_SIZE, rest);
  std::copy(head.begin(), head.end(), table.begin());
  return table;
}

// Variances and their tables, rising; level n of the automatic controls has row n's.
const struct {
  uint32_t gauss_var;
  std::vector<uint8_t> table;
} kTables[] = {
    {1, table_starting({64})},
    {100, table_starting({64, 38, 8})},
    {271, table_starting({64, 59, 48, 34, 21, 11, 5, 2})},
    {400, table_starting({64, 62, 56, 48, 38, 29, 20, 13, 8, 5, 2, 1})},
    // So wide that every weight lies just below 64, which truncates it to 63 up to the last.
    {2'000'000'000, table_starting({64}, 63)},
};

mcnr_algo_ctrls_t auto_ctrls() {
  mcnr_algo_ctrls_t ctrls{};
  ctrls.mode = MCNR_ALGO_CTRLS_MODE_AUTO;
  ctrls.gauss_var = 100;
  ctrls.luma_blend = kManualBlend;
  ctrls.chroma_blend = kManualBlend + 1;
  ctrls.low_noise_sad = 23;
  ctrls.medlo_noise_sad = 27;
  ctrls.medhi_noise_sad = 33;
  ctrls.high_noise_sad = 48;
  uint32_t* vars[] = {&ctrls.gauss_var_auto_min, &ctrls.gauss_var_lo, &ctrls.gauss_var_medlo,
                      &ctrls.gauss_var_medhi, &ctrls.gauss_var_auto_max};
  uint32_t* lumas[] = {&ctrls.luma_blend_auto_min, &ctrls.luma_blend_lo, &ctrls.luma_blend_medlo,
                       &ctrls.luma_blend_medhi, &ctrls.luma_blend_auto_max};
  uint32_t* chromas[] = {&ctrls.chroma_blend_auto_min, &ctrls.chroma_blend_lo,
                         &ctrls.chroma_blend_medlo, &ctrls.chroma_blend_medhi,
                         &ctrls.chroma_blend_auto_max};
  for (uint32_t level = 0; level < 5; ++level) {
    *vars[level] = kTables[level].gauss_var;
    *lumas[level] = kLevelBlend + level;
    *chromas[level] = kLevelBlend + level + 20;
  }
  return ctrls;
}

std::vector<uint8_t> table_of(const Manager& mgr) {
  return {std::begin(mgr.gaussian_lut), std::end(mgr.gaussian_lut)};
}

class CtrlMgrTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mcnr_algo_main_ctrl_mgr_init(&mgr_), MCNR_OK); }

  // Measures frame `cnt` of 1920x1080 pixels with the frame SAD `frame_sad`.
  int measure(int32_t cnt, uint32_t frame_sad) {
    const mcnr_algo_main_update_params_t params{frame_sad, 1920, 1080};
    return mcnr_algo_main_ctrl_mgr_update(&mgr_, &params, &ctrls_, cnt);
  }
  static constexpr uint32_t kTenthPerPixel = 1920 * 1080 / 10;

  Manager mgr_;
  mcnr_algo_ctrls_t ctrls_ = auto_ctrls();
};

TEST(GaussianLut, FollowsTheVariance) {
  for (const auto& [gauss_var, table] : kTables) {
    Manager mgr;
    mcnr_algo_main_ctrl_mgr_init(&mgr);
    mcnr_algo_ctrls_t ctrls = auto_ctrls();
    ctrls.mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
    ctrls.gauss_var = gauss_var;
    ASSERT_EQ(mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr, &ctrls), MCNR_OK);
    EXPECT_THAT(table_of(mgr), ElementsAreArray(table)) << "variance " << gauss_var;
    EXPECT_EQ(mcnr_algo_main_ctrl_mgr_get_luma_blend_strength(&mgr), kManualBlend);
    EXPECT_EQ(mcnr_algo_main_ctrl_mgr_get_chroma_blend_strength(&mgr), kManualBlend + 1);
  }
}

TEST_F(CtrlMgrTest, RefusesNullArgumentsAndChangesNothing) {
  const Manager before = mgr_;
  const mcnr_algo_main_update_params_t params{0, 16, 16};
  EXPECT_EQ(mcnr_algo_main_ctrl_mgr_init(nullptr), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_main_ctrl_mgr_update_ctrls(nullptr, &ctrls_), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr_, nullptr), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_main_ctrl_mgr_update(nullptr, &params, &ctrls_, 1), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_main_ctrl_mgr_update(&mgr_, &params, nullptr, 1), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_main_ctrl_mgr_update(&mgr_, nullptr, &ctrls_, 1), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(std::memcmp(&mgr_, &before, sizeof mgr_), 0);

  // The first frame of a sequence is not measured, so it needs no parameters.
  EXPECT_EQ(mcnr_algo_main_ctrl_mgr_update(&mgr_, nullptr, &ctrls_, 0), MCNR_OK);
  EXPECT_EQ(mgr_.luma_blend, kManualBlend);
  EXPECT_EQ(mgr_.cnt, 0);
}

TEST_F(CtrlMgrTest, MeasuresTheNoiseInTenthsPerPixel) {
  ASSERT_EQ(measure(1, 0), MCNR_OK);
  EXPECT_EQ(mgr_.curr_frame_sad, 0u);
  ASSERT_EQ(measure(1, 207'360), MCNR_OK);  // 0.1 per pixel.
  EXPECT_EQ(mgr_.curr_frame_sad, 1u);
  ASSERT_EQ(measure(1, 207'360 * 25 + kTenthPerPixel / 2), MCNR_OK);  // Rounds to nearest.
  EXPECT_EQ(mgr_.curr_frame_sad, 26u);

  // The measure adds 5 to the half divisor, which shows on a small frame: 110 tenths over 32
  // pixels, 3.44 a pixel, give 4.
  const mcnr_algo_main_update_params_t small{11, 16, 2};
  ASSERT_EQ(mcnr_algo_main_ctrl_mgr_update(&mgr_, &small, &ctrls_, 1), MCNR_OK);
  EXPECT_EQ(mgr_.curr_frame_sad, 4u);
}

// Ten times this SAD wraps at 32 bits to a small number, which would read as a clean frame.
TEST_F(CtrlMgrTest, AVeryNoisyFrameReadsAsTheNoisiestLevel) {
  mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr_, &ctrls_);
  ASSERT_EQ(measure(1, 0xffff'ffff), MCNR_OK);
  EXPECT_EQ(mgr_.curr_frame_sad, 20'713u);
  EXPECT_EQ(mgr_.avg_frame_sad, 63u);
  EXPECT_EQ(mgr_.curr_noise_level, 4u);
  EXPECT_EQ(mgr_.luma_blend, kLevelBlend + 4);

  // On a single pixel the measure does not fit its field, which holds the largest value it keeps.
  // The average stays at the top, where a 32-bit sum of that measure and the average would wrap.
  const mcnr_algo_main_update_params_t pixel{0xffff'ffff, 1, 1};
  for (const int32_t cnt : {1, 2}) {
    ASSERT_EQ(mcnr_algo_main_ctrl_mgr_update(&mgr_, &pixel, &ctrls_, cnt), MCNR_OK);
    EXPECT_EQ(mgr_.curr_frame_sad, UINT32_MAX) << "frame " << cnt;
    EXPECT_EQ(mgr_.avg_frame_sad, 63u) << "frame " << cnt;
  }
}

TEST_F(CtrlMgrTest, AveragesFromTheFirstMeasuredFrameAndClipsAt63) {
  measure(1, 10 * kTenthPerPixel);
  EXPECT_EQ(mgr_.avg_frame_sad, 10u);
  measure(2, 13 * kTenthPerPixel);
  EXPECT_EQ(mgr_.avg_frame_sad, 12u);  // (13 + 10 + 1) / 2
  measure(3, 200 * kTenthPerPixel);
  EXPECT_EQ(mgr_.avg_frame_sad, 63u);
  measure(1, 5 * kTenthPerPixel);  // A new sequence starts the average again.
  EXPECT_EQ(mgr_.avg_frame_sad, 5u);
}

TEST_F(CtrlMgrTest, ClassifiesTheAverageByTheLimits) {
  ASSERT_EQ(mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr_, &ctrls_), MCNR_OK);
  std::vector<uint8_t> expected;
  for (const auto& [level, last] : {std::pair{0, 23}, {1, 27}, {2, 33}, {3, 48}, {4, 63}}) {
    expected.resize(last + 1, static_cast<uint8_t>(level));
  }
  EXPECT_THAT(mgr_.noise_level_lut, ElementsAreArray(expected));

  // Limits that do not rise: the first that holds wins.
  ctrls_.medlo_noise_sad = 10;
  mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr_, &ctrls_);
  EXPECT_EQ(mgr_.noise_level_lut[23], 0);
  EXPECT_EQ(mgr_.noise_level_lut[24], 2);
}

TEST_F(CtrlMgrTest, AutomaticModeLoadsTheStrengthOfTheMeasuredLevel) {
  // Right after init, and for frame 0, the manual strength.
  mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr_, &ctrls_);
  EXPECT_EQ(mgr_.luma_blend, kManualBlend);
  measure(0, 0);
  EXPECT_EQ(mgr_.luma_blend, kManualBlend);

  measure(1, 30 * kTenthPerPixel);
  EXPECT_EQ(mgr_.curr_noise_level, 2u);
  EXPECT_EQ(mgr_.luma_blend, kLevelBlend + 2);
  EXPECT_EQ(mgr_.chroma_blend, kLevelBlend + 2 + 20);
  EXPECT_THAT(table_of(mgr_), ElementsAreArray(table_starting({64, 59, 48, 34, 21, 11, 5, 2})));

  // The same level again does not rebuild the table.
  mgr_.gaussian_lut[0] = 0;
  measure(2, 32 * kTenthPerPixel);  // Average 31.
  EXPECT_EQ(mgr_.gaussian_lut[0], 0);

  // A new level does.
  measure(3, 63 * kTenthPerPixel);  // Average 47.
  EXPECT_EQ(mgr_.curr_noise_level, 3u);
  EXPECT_EQ(mgr_.gaussian_lut[0], 64);
  EXPECT_EQ(mgr_.luma_blend, kLevelBlend + 3);
  EXPECT_EQ(mgr_.cnt, 3);

  // New limits apply to the stored average at once.
  ctrls_.high_noise_sad = 40;
  mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr_, &ctrls_);
  EXPECT_EQ(mgr_.curr_noise_level, 4u);
  EXPECT_EQ(mgr_.luma_blend, kLevelBlend + 4);
}

// Each level has a strength of its own, loaded at a sequence's first measured frame, level 0 too,
// though a cleared manager's level is 0 already.
TEST_F(CtrlMgrTest, EachLevelLoadsItsOwnStrength) {
  constexpr uint32_t kAverages[] = {10, 25, 30, 40, 60};  // Of levels 0 to 4.
  for (uint32_t level = 0; level < 5; ++level) {
    ASSERT_EQ(mcnr_algo_main_ctrl_mgr_init(&mgr_), MCNR_OK);
    mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr_, &ctrls_);
    ASSERT_EQ(measure(1, kAverages[level] * kTenthPerPixel), MCNR_OK);
    EXPECT_EQ(mgr_.curr_noise_level, level);
    EXPECT_EQ(mgr_.luma_blend, kLevelBlend + level) << "level " << level;
    EXPECT_EQ(mgr_.chroma_blend, kLevelBlend + level + 20) << "level " << level;
    EXPECT_THAT(table_of(mgr_), ElementsAreArray(kTables[level].table)) << "level " << level;
  }
}

TEST_F(CtrlMgrTest, ManualModeMeasuresButKeepsTheStrength) {
  ctrls_.mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
  mcnr_algo_main_ctrl_mgr_update_ctrls(&mgr_, &ctrls_);
  const std::vector<uint8_t> table = table_of(mgr_);
  const std::vector<uint8_t> levels(std::begin(mgr_.noise_level_lut),
                                    std::end(mgr_.noise_level_lut));

  measure(1, 30 * kTenthPerPixel);
  measure(2, 40 * kTenthPerPixel);
  EXPECT_EQ(mgr_.curr_frame_sad, 40u);
  EXPECT_EQ(mgr_.avg_frame_sad, 35u);
  EXPECT_EQ(mgr_.curr_noise_level, 0u);  // The levels were never built in manual mode.
  EXPECT_EQ(mgr_.cnt, 2);
  EXPECT_EQ(mgr_.luma_blend, kManualBlend);
  EXPECT_EQ(table_of(mgr_), table);
  EXPECT_THAT(mgr_.noise_level_lut, ElementsAreArray(levels));
}

}  // namespace
}  // namespace mcnr::test
