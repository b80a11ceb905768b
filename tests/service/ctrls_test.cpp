/*
 * Tests how the service turns a noise-reduction level into engine strengths and hands them to the
 * core. The first tests call the translation functions directly with literal results. The fixture
 * tests send a mode and level through an open instance, then read the controls back from the core,
 * so they see what is really in force. Failed calls are judged by their log lines as well as by
 * the unchanged controls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/foundation/zr_log.h>

#include <cstring>

#include "service/handle.h"
#include "service/service_fixtures.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

struct Strengths {
  uint32_t gauss_var;
  uint32_t luma_blend;
  uint32_t chroma_blend;
  bool operator==(const Strengths&) const = default;
};

Strengths strengths_at(uint32_t level, const vpp_svc_mcnr_adv_tunings_t& tunings) {
  Strengths s;
  translate_high_lvl_ctrl_to_mcnr_ctrl_group(level, &tunings, &s.gauss_var, &s.luma_blend,
                                             &s.chroma_blend);
  return s;
}

// Level 100's chroma blend is 44 only in single precision with the gain before the division, and
// its luma blend 65.92 is clamped to 64.
TEST(LevelToStrengths, InterpolatesScalesAndClamps) {
  // At level 50 the luma blend is 56, midway between 46 and the unclamped 65.92. Clamping to 64
  // before interpolating would give 55, so the clamp has to come last. Level 250 equals level 100,
  // where the scale ends.
  const struct {
    uint32_t level;
    Strengths strengths;
  } kCases[] = {{0, {93, 46, 17}}, {50, {271, 56, 30}}, {100, {450, 64, 44}}, {250, {450, 64, 44}}};
  for (const auto& c : kCases) {
    EXPECT_EQ(strengths_at(c.level, default_adv_tunings), c.strengths) << c.level;
  }
  // 3000 x 1.3 is 3899.99976 in single precision, then 38.99999; 3000 / 100 x 1.3 would be 39.
  EXPECT_EQ(translate_high_lvl_ctrl_to_mcnr_ctrl(100, 64, 0, 30, 0, 1.3f), 38u);
  vpp_svc_mcnr_adv_tunings_t no_gain = default_adv_tunings;
  no_gain.gaussvar_gain = no_gain.lumablend_gain = no_gain.chromablend_gain = 0;
  // With no gain the blends fall to 0, but the variance stops at its lower limit of 1.
  EXPECT_EQ(strengths_at(70, no_gain), (Strengths{1, 0, 0}));
}

// Stored tunings are not range-checked: a large soft maximum and gain once overflowed the
// conversion to an integer.
TEST(LevelToStrengths, SaturatesBeyondThirtyTwoBits) {
  // The soft maximum times the level is 4294967200, just inside 32 bits, and the gain then carries
  // it far outside. The result must be the hard maximum, not a wrapped number.
  EXPECT_EQ(translate_high_lvl_ctrl_to_mcnr_ctrl(100, 500, 1, 42949672, 1, 65535.0f), 500u);
  EXPECT_EQ(translate_high_lvl_ctrl_to_mcnr_ctrl(100, 64, 0, 42949672, 0, 65535.0f), 64u);
  // 2^32 exactly: 4294967200 rounds up to it, and the gain of 100 cancels the division.
  EXPECT_EQ(translate_high_lvl_ctrl_to_mcnr_ctrl(100, 500, 1, 42949672, 1, 100.0f), 500u);
}

class Controls : public testing::Test {
 protected:
  // The defaults are read before a test changes anything, and serve as the base of the expected
  // values.
  void SetUp() override {
    hndl_ = to_instance(instance_.hndl);
    ASSERT_EQ(mcnr_get_default_ctrls(hndl_->core_hndl, &defaults_), MCNR_OK);
  }
  mcnr_algo_ctrls_t current() const {
    mcnr_ctrls_t ctrls;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used here.
    EXPECT_EQ(mcnr_get_ctrls(hndl_->core_hndl, &ctrls), MCNR_OK);
    return ctrls.algo_ctrls;
  }
  // Compares all bytes, padding included, so build an expected value by copying defaults_ and
  // changing fields, not from scratch.
  static bool same(const mcnr_algo_ctrls_t& a, const mcnr_algo_ctrls_t& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }

  Instance instance_;
  vpp_svc_mcnr_hndl_t* hndl_;
  mcnr_ctrls_t defaults_;
};

TEST_F(Controls, AutomaticModeWithTheDefaultTuningsIsTheEngineDefault) {
  // Leaves the default mode first; otherwise the test would pass even if the call below did
  // nothing.
  mcnr_ctrls_t manual = defaults_;
  manual.algo_ctrls.mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
  ASSERT_EQ(mcnr_set_ctrls(hndl_->core_hndl, &manual), MCNR_OK);
  EXPECT_EQ(set_vpp_ctrl_to_mcnr_algo_ctrl(hndl_, NR_MODE_AUTO, 3), 0);
  EXPECT_TRUE(same(current(), defaults_.algo_ctrls));
}

TEST_F(Controls, ManualModeSetsTheLevelOverTheEngineDefaults) {
  EXPECT_EQ(set_vpp_ctrl_to_mcnr_algo_ctrl(hndl_, NR_MODE_MANUAL, 0), 0);
  mcnr_algo_ctrls_t expected = defaults_.algo_ctrls;
  expected.mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
  expected.gauss_var = 93;
  expected.luma_blend = 46;
  expected.chroma_blend = 17;
  EXPECT_TRUE(same(current(), expected));
}

TEST_F(Controls, RefusedOrPassedThroughLeaveTheControlsInForce) {
  ASSERT_EQ(set_vpp_ctrl_to_mcnr_algo_ctrl(hndl_, NR_MODE_MANUAL, 100), 0);
  const mcnr_algo_ctrls_t before = current();

  // The extra bit lets the "Updating parameters" lines through, which show that both calls got as
  // far as logging their input.
  LogCapture log{LogCapture::kWarningsAndErrors | 1};
  EXPECT_EQ(set_vpp_ctrl_to_mcnr_algo_ctrl(hndl_, NR_MODE_PASSTHROUGH, 1000), 0);
  EXPECT_EQ(set_vpp_ctrl_to_mcnr_algo_ctrl(hndl_, NR_MODE_NUM, 50), PLX_EINVALID);
  EXPECT_THAT(log.take(), ElementsAre("set_vpp_ctrl_to_mcnr_algo_ctrl: Updating parameters "
                                      "(mode=0 level=1000)\n",
                                      "set_vpp_ctrl_to_mcnr_algo_ctrl: Updating parameters "
                                      "(mode=3 level=50)\n"));
  // These tunings get past the service and are refused by the core, as the last log line shows.
  hndl_->adv_tunings.auto_high_level_ctrls[0] = 86;
  hndl_->adv_tunings.auto_high_level_ctrls[4] = 8;
  zr_log_set_mask(LogCapture::kWarningsAndErrors);
  EXPECT_EQ(set_vpp_ctrl_to_mcnr_algo_ctrl(hndl_, NR_MODE_AUTO, 0), PLX_EINVALID);
  std::vector<std::string> lines = log.take();
  ASSERT_FALSE(lines.empty());
  // Only the last line is pinned, so lines logged before it may change freely.
  EXPECT_EQ(lines.back(),
            "set_vpp_ctrl_to_mcnr_algo_ctrl: error setting controls setting through core\n");
  // Still manual level 100 after a pass-through, an unknown mode and a refused automatic update.
  EXPECT_TRUE(same(current(), before));
}

}  // namespace
}  // namespace mcnr::test
