#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mcnr::test {
namespace {

// Tests of the motion search take the pan for the truth.
TEST(Scene, LandscapeMovesByThePan) {
  constexpr int kWidth = 1100, kHeight = 66;  // Wider than the landscape's period.
  constexpr scene::Motion kMotion{.pan_x = -95, .pan_y = 47, .objects = false};
  scene::Picture before{kWidth, kHeight}, after{kWidth, kHeight};
  scene::render(before.frame(), 4, kMotion);
  scene::render(after.frame(), 5, kMotion);

  for (int y = 0; y < kHeight - kMotion.pan_y; ++y) {
    const uint8_t* row = &after.bytes[y * kWidth];
    ASSERT_TRUE(
        std::equal(row - kMotion.pan_x, row + kWidth, &before.bytes[(y + kMotion.pan_y) * kWidth]));
  }
  EXPECT_NE(before.bytes, after.bytes);
}

TEST(Scene, NoiseHasItsSigmaAndDiffersFromSeedToSeed) {
  constexpr int kSigma = 8;
  scene::Picture clean{320, 240};
  scene::render(clean.frame(), 0);
  scene::Picture first = clean, second = clean;
  scene::add_noise(first.frame(), kSigma, 0);
  scene::add_noise(second.frame(), kSigma, 1);

  const double psnr = 20 * std::log10(255.0 / kSigma);
  EXPECT_NEAR(scene::luma_psnr(clean.frame(), first.frame()), psnr, 0.1);
  EXPECT_NEAR(scene::luma_psnr(first.frame(), second.frame()), psnr - 10 * std::log10(2), 0.1);
}

}  // namespace
}  // namespace mcnr::test
