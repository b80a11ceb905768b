/*
 * Checks which control sets the algorithm accepts, what it logs for the others and what an
 * accepted set changes. The fixture initializes a context and reads its defaults, and the tests
 * then alter single fields of a copy and propose it. A refusal has to show in three places: the
 * return code, the exact log lines, and a current set and manager that stay as they were. The
 * bounds in the expected lines follow from the defaults, so changing a default means changing
 * those lines too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/filter/mcnr_ret.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAreArray;

// Builds the line logged for a value outside its inclusive range. Values are compared as signed,
// which is why an unsigned field above INT32_MAX appears here as a negative number.
std::string range_line(const char* name, int min, int max, int value) {
  return std::string{name} + " must be in the range [" + std::to_string(min) + ", " +
         std::to_string(max) + "] but got " + std::to_string(value) + "\n";
}

class Ctrls : public testing::Test {
 protected:
  // Init has to come first, because the defaults are asked of an initialized context. Tests that
  // never set controls therefore see the manager as init left it.
  void SetUp() override {
    ASSERT_EQ(mcnr_algo_init(&ctx_), MCNR_OK);
    ASSERT_EQ(mcnr_algo_get_default_ctrls(&ctx_, &defaults_), MCNR_OK);
  }
  void TearDown() override { mcnr_algo_destroy(&ctx_); }

  // Compares the raw bytes, so a change to any field of the manager counts, also one that these
  // tests do not name.
  bool same_mgr(const mcnr_algo_main_ctrl_mgr_t& mgr) const {
    return std::memcmp(&mgr, &ctx_.ctrl_mgr, sizeof mgr) == 0;
  }

  mcnr_algo_ctx_t ctx_{};
  mcnr_algo_ctrls_t defaults_;
};

// The defaults have to be valid in manual mode as well, so that a caller can switch modes without
// touching another field.
TEST_F(Ctrls, DefaultsPassInBothModes) {
  LogCapture log;
  for (const int mode : {MCNR_ALGO_CTRLS_MODE_AUTO, MCNR_ALGO_CTRLS_MODE_MANUAL}) {
    mcnr_algo_ctrls_t proposed = defaults_;
    proposed.mode = mode;
    mcnr_algo_ctrls_t current{};
    EXPECT_EQ(mcnr_algo_set_ctrls(&ctx_, &current, &proposed), MCNR_OK);
    EXPECT_EQ(std::memcmp(&current, &proposed, sizeof current), 0);
  }
  EXPECT_THAT(log.take(), testing::IsEmpty());
}

// Every set starts from the defaults. A refused one leaves the current set and the manager as they
// were; an accepted one is copied whole.
TEST_F(Ctrls, ChecksEveryRangeAndLogsEachBrokenOne) {
  using Change = std::function<void(mcnr_algo_ctrls_t&)>;
  // Closes the lines of a refused set once, however many ranges were broken.
  const char* kRefused = "Received invalid ctrls\n";
  const struct {
    const char* what;
    Change change;
    std::vector<std::string> lines;  // Empty when the set is accepted.
  } kCases[] = {
      {"variance 0",
       [](auto& c) { c.gauss_var = 0; },
       {range_line("Gaussian variance", 1, INT32_MAX, 0), kRefused}},
      {"variance 2^31 reads as negative",
       [](auto& c) { c.gauss_var = 0x80000000u; },
       {range_line("Gaussian variance", 1, INT32_MAX, INT32_MIN), kRefused}},
      {"manual variance checked in manual mode",
       [](auto& c) {
         // The manual variance is checked in automatic mode too, as the first case shows; this one
         // makes sure that manual mode does not skip it.
         c.mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
         c.gauss_var = 0;
       },
       {range_line("Gaussian variance", 1, INT32_MAX, 0), kRefused}},
      {"blends above 64",
       [](auto& c) {
         c.luma_blend = 65;
         c.chroma_blend = 100;
       },
       {range_line("Luma blend", 0, 64, 65), range_line("Chroma blend", 0, 64, 100), kRefused}},
      {"mode 2 skips the automatic checks",
       [](auto& c) {
         // The SAD limit of 300 would add two lines in automatic mode. That only the mode's line
         // is expected shows that an unknown mode is not treated as automatic.
         c.mode = MCNR_ALGO_CTRLS_MODE_MAX;
         c.low_noise_sad = 300;
       },
       {range_line("Algo mode", 0, 1, 2), kRefused}},
      {"negative mode",
       [](auto& c) { c.mode = -1; },
       {range_line("Algo mode", 0, 1, -1), kRefused}},
      {"one bad limit breaks the next",
       [](auto& c) { c.low_noise_sad = 300; },
       {range_line("Low noise SAD", 0, 255, 300), range_line("Medlo noise SAD", 300, 255, 27),
        kRefused}},
      {"threshold above 255",
       [](auto& c) { c.sad_noise_threshold = 256; },
       {range_line("Sad threshold", 0, 255, 256), kRefused}},
      {"descending limits",
       [](auto& c) { c.high_noise_sad = 30; },
       {range_line("High noise SAD", 33, 255, 30), kRefused}},
      {"variance of a level above the maximum",
       [](auto& c) { c.gauss_var_lo = 401; },
       {range_line("Gaussian variance low", 121, 400, 401),
        range_line("Gaussian variance medlo", 401, 400, 260), kRefused}},
      {"automatic minimum variance 0",
       [](auto& c) { c.gauss_var_auto_min = 0; },
       {range_line("Gaussian variance auto min", 1, INT32_MAX, 0), kRefused}},
      {"maximum variance below the minimum",
       [](auto& c) { c.gauss_var_auto_max = 120; },
       {range_line("Gaussian variance auto max", 121, INT32_MAX, 120),
        range_line("Gaussian variance low", 121, 120, 214),
        range_line("Gaussian variance medlo", 214, 120, 260),
        range_line("Gaussian variance medhi", 260, 120, 367), kRefused}},
      {"luma blends out of order",
       [](auto& c) { c.luma_blend_medhi = 54; },
       {range_line("Luma Blend medhi", 55, 63, 54), kRefused}},
      {"luma maximum above 64",
       [](auto& c) { c.luma_blend_auto_max = 65; },
       {range_line("Luma Blend auto max", 47, 64, 65), kRefused}},
      {"chroma minimum above its levels",
       [](auto& c) { c.chroma_blend_auto_min = 27; },
       {range_line("Chroma Blend low", 27, 40, 26), kRefused}},
      {"chroma level above the maximum",
       [](auto& c) { c.chroma_blend_medhi = 41; },
       {range_line("Chroma Blend medhi", 30, 40, 41), kRefused}},
      {"manual mode ignores the automatic fields",
       [](auto& c) {
         // The fields not named here are zero, among them the automatic minimum variance, which
         // automatic mode would refuse. The set passes only because none of these fields is looked
         // at.
         const mcnr_algo_ctrls_t manual{.mode = MCNR_ALGO_CTRLS_MODE_MANUAL,
                                        .gauss_var = 5,
                                        .luma_blend = 64,
                                        .chroma_blend = 0,
                                        .low_noise_sad = 300,
                                        .gauss_var_lo = 0x80000000u};
         c = manual;
       },
       {}},
      {"equal neighbours",
       [](auto& c) {
         // The bounds are inclusive, so a chain may be flat: all SAD limits are 40, and the
         // variance levels and their maximum all equal the minimum.
         c.low_noise_sad = c.medlo_noise_sad = c.medhi_noise_sad = c.high_noise_sad = 40;
         c.gauss_var_lo = c.gauss_var_medlo = c.gauss_var_medhi = c.gauss_var_auto_max =
             c.gauss_var_auto_min;
       },
       {}},
      {"widest ranges",
       [](auto& c) {
         // These are the largest values the ranges allow; the cases above go one past several of
         // them.
         c.gauss_var = c.gauss_var_auto_max = INT32_MAX;
         c.sad_noise_threshold = c.high_noise_sad = 255;
         c.luma_blend = c.luma_blend_auto_max = c.chroma_blend_auto_max = 64;
       },
       {}},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.what);
    mcnr_algo_ctrls_t proposed = defaults_;
    test.change(proposed);
    mcnr_algo_ctrls_t current{};
    // Taken anew for each case, because the context is shared by the whole loop and an accepted
    // set may change the manager.
    const mcnr_algo_main_ctrl_mgr_t mgr = ctx_.ctrl_mgr;
    LogCapture log;

    const int ret = mcnr_algo_set_ctrls(&ctx_, &current, &proposed);
    EXPECT_THAT(log.take(), ElementsAreArray(test.lines));
    if (test.lines.empty()) {
      EXPECT_EQ(ret, MCNR_OK);
      EXPECT_EQ(std::memcmp(&current, &proposed, sizeof current), 0);
    } else {
      EXPECT_EQ(ret, MCNR_ERR);
      // The current set began as zeros, so a partial copy of a refused set would be visible.
      const mcnr_algo_ctrls_t untouched{};
      EXPECT_EQ(std::memcmp(&current, &untouched, sizeof current), 0);
      EXPECT_TRUE(same_mgr(mgr));
    }
  }
}

TEST_F(Ctrls, HandsAnAcceptedSetToTheManager) {
  mcnr_algo_ctrls_t manual = defaults_;
  manual.mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
  manual.luma_blend = 10;
  manual.chroma_blend = 20;
  // Current and proposed are the same object here, so the copy must cope with source and
  // destination being one.
  ASSERT_EQ(mcnr_algo_set_ctrls(&ctx_, &manual, &manual), MCNR_OK);
  EXPECT_EQ(ctx_.ctrl_mgr.luma_blend, 10u);
  EXPECT_EQ(ctx_.ctrl_mgr.chroma_blend, 20u);
  EXPECT_EQ(manual.luma_blend, 10u);  // The current set itself, proposed again, stays as it was.
}

// No controls are set in this test, so the blends must come from init itself.
TEST_F(Ctrls, InitLeavesTheDefaultStrength) {
  EXPECT_EQ(ctx_.ctrl_mgr.luma_blend, defaults_.luma_blend);
  EXPECT_EQ(ctx_.ctrl_mgr.chroma_blend, defaults_.chroma_blend);
}

// Null arguments have their own return code, unlike a set that breaks a range, and leave no line
// in the log.
TEST_F(Ctrls, RefusesNullArgumentsSilently) {
  LogCapture log;
  mcnr_algo_ctrls_t current = defaults_;
  EXPECT_EQ(mcnr_algo_set_ctrls(nullptr, &current, &defaults_), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_set_ctrls(&ctx_, nullptr, &defaults_), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_set_ctrls(&ctx_, &current, nullptr), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_get_default_ctrls(nullptr, &current), MCNR_ERR_NULL_ARG);
  EXPECT_EQ(mcnr_algo_get_default_ctrls(&ctx_, nullptr), MCNR_ERR_NULL_ARG);
  EXPECT_THAT(log.take(), testing::IsEmpty());
}

}  // namespace
}  // namespace mcnr::test
