/*
 * Checks scene rendering in two ways: by calling scene::render, add_noise and luma_psnr in this
 * process, and by running the MCNR_SCENE program through a shell. The program tests work in a
 * ProgramDir that vanishes with its object, so files must be read back before it goes out of
 * scope. Refused options are expected to end with status 2 and clips that cannot be compared with
 * status 1, both with a single line on standard error.
 */
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "tools/program.h"

namespace mcnr::test {
namespace {

// Tests of the motion search take the pan for the truth.
TEST(Scene, LandscapeMovesByThePan) {
  constexpr int kWidth = 1100, kHeight = 66;  // Wider than the landscape's period.
  constexpr scene::Motion kMotion{.pan_x = -95, .pan_y = 47, .objects = false};
  scene::Picture before{kWidth, kHeight}, after{kWidth, kHeight};
  scene::render(before.frame(), 4, kMotion);
  scene::render(after.frame(), 5, kMotion);

  // One frame step moves the picture by the pan, so after(x + 95, y) must equal before(x, y + 47).
  // Only the overlap can be compared: 66 - 47 = 19 rows of 1100 - 95 = 1005 pixels.
  for (int y = 0; y < kHeight - kMotion.pan_y; ++y) {
    const uint8_t* row = &after.bytes[y * kWidth];
    ASSERT_TRUE(
        std::equal(row - kMotion.pan_x, row + kWidth, &before.bytes[(y + kMotion.pan_y) * kWidth]));
  }
  // A flat picture would pass the loop above whatever the pan, so the two frames must also differ.
  EXPECT_NE(before.bytes, after.bytes);
}

TEST(Scene, NoiseHasItsSigmaAndDiffersFromSeedToSeed) {
  constexpr int kSigma = 8;
  scene::Picture clean{320, 240};
  scene::render(clean.frame(), 0);
  scene::Picture first = clean, second = clean;
  scene::add_noise(first.frame(), kSigma, 0);
  scene::add_noise(second.frame(), kSigma, 1);

  // Noise of sigma 8 gives 20 * log10(255 / 8), about 30.07 dB. Between two independently noisy
  // pictures the variance doubles, which costs 10 * log10(2), about 3.01 dB; noise shared between
  // seeds would miss that figure.
  const double psnr = 20 * std::log10(255.0 / kSigma);
  EXPECT_NEAR(scene::luma_psnr(clean.frame(), first.frame()), psnr, 0.1);
  EXPECT_NEAR(scene::luma_psnr(first.frame(), second.frame()), psnr - 10 * std::log10(2), 0.1);
}

struct SceneRun : ProgramRun {
  std::string clean;  // The first file written, empty if none was.
};

// The program, writing its clips into a directory of the test's own.
SceneRun run_scene(const std::string& args) {
  const ProgramDir dir{"scene_test"};
  // Braced initializers run from left to right, so the program has ended before its file is read.
  return {dir.shell(quote(MCNR_SCENE) + " " + args + " clean.y4m noisy.y4m"),
          read_file(dir.file("clean.y4m"))};
}

TEST(SceneProgram, RefusesValuesOutsideTheirRangesInOneLine) {
  const struct {
    const char* args;
    const char* words;
  } kCases[] = {
      {"--sigma ten", "--sigma takes a whole number from 0 to 255"},
      {"--sigma 256", "--sigma takes"},
      {"--sigma -1", "--sigma takes"},
      {"--frames 3x", "--frames takes"},
      {"--frames 99999999999", "--frames takes"},
      {"--size 640", "--size takes WxH, even numbers from 2 to 65534"},
      {"--size 640x360x2", "--size takes"},
      {"--size 641x360", "--size takes"},
      {"--size 0x360", "--size takes"},
      {"--size 65536x2", "--size takes"},
      {"--size 99999999999x2", "--size takes"},
      {"--size 60000x60000", "a frame of 60000x60000 does not fit in 4 GiB"},
  };
  // Each case follows a valid "--frames 1", so the --frames cases give that option twice and the
  // later value must still be refused. The last case has sizes that are valid one by one, but
  // 60000 * 60000 * 3 / 2 is 5.4e9 bytes, above 2^32.
  for (const auto& [args, words] : kCases) {
    SCOPED_TRACE(args);
    const SceneRun run = run_scene(std::string{"--frames 1 "} + args);
    EXPECT_EQ(run.status, 2);
    expect_one_line(run, "mcnr-scene", words);
    EXPECT_TRUE(run.clean.empty()) << run.clean.size() << " bytes written";
  }
}

// The largest width the clip's reader takes, and the largest sigma.
TEST(SceneProgram, TakesTheLargestValues) {
  constexpr int kWidth = 65534, kHeight = 2;
  const SceneRun run = run_scene("--size 65534x2 --frames 1 --sigma 255");
  // After the header line come 6 bytes of "FRAME\n" and 65534 * 2 * 3 / 2 = 196602 bytes of
  // planes, 196608 in all.
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.clean.starts_with("YUV4MPEG2 W65534 H2 ")) << run.clean.substr(0, 40);
  EXPECT_EQ(run.clean.size() - run.clean.find('\n') - 1,
            sizeof "FRAME\n" - 1 + kWidth * kHeight * 3 / 2);
}

// The mean luma PSNR of a clip against its reference, an unchanged frame counting as 100 dB.
TEST(SceneProgram, MeasuresTheMeanPsnrOfClipsThatMatch) {
  const ProgramDir dir{"scene_test"};
  const std::string scene = quote(MCNR_SCENE);
  for (const char* args :
       {"--frames 2 --sigma 8 clean.y4m noisy.y4m", "--frames 3 long.y4m x.y4m",
        "--size 320x360 --frames 2 narrow.y4m x.y4m", "--frames 0 empty.y4m x.y4m"}) {
    ASSERT_EQ(dir.shell(scene + " " + args).status, 0) << args;
  }
  // ProgramDir::shell keeps only standard error, so the figure goes through a file.
  const auto psnr = [&](const std::string& clips) {
    const ProgramRun run = dir.shell(scene + " --psnr " + clips + " >psnr.txt");
    return std::pair{run, read_file(dir.file("psnr.txt"))};
  };
  const auto [noisy, noisy_text] = psnr("clean.y4m noisy.y4m");
  ASSERT_EQ(noisy.status, 0) << noisy.errors;
  EXPECT_NEAR(std::stod(noisy_text), 20 * std::log10(255.0 / 8), 0.1) << noisy_text;
  EXPECT_EQ(psnr("clean.y4m clean.y4m").second, "100.00 dB\n");

  const struct {
    const char* clips;
    const char* words;
  } kRefusals[] = {{"clean.y4m long.y4m", "the clips differ in length"},
                   {"clean.y4m narrow.y4m", "the clips differ in size"},
                   {"empty.y4m empty.y4m", "the clips have no frames"}};
  for (const auto& [clips, words] : kRefusals) {
    SCOPED_TRACE(clips);
    const ProgramRun run = psnr(clips).first;
    EXPECT_EQ(run.status, 1);
    expect_one_line(run, "mcnr-scene", words);
  }
}

}  // namespace
}  // namespace mcnr::test
