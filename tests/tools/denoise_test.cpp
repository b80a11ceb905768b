// mcnr-denoise as a user runs it: a separate process, on clips in files and pipes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "denoise/frame.h"
#include "denoise/y4m.h"
#include "scene/scene.h"
#include "tools/program.h"

namespace mcnr::test {
namespace {

namespace fs = std::filesystem;

// Rows of 320 pixels are padded in the library's frames; a clip 256 wide has its luma read and
// written in place.
constexpr int kWidth = 320, kHeight = 192;
constexpr int kSigma = 12;

// Tags that ffmpeg writes, and one of an application's own; all of them must come out again.
std::string header_of(int width, int height) {
  return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
         " F30000:1001 Ip A1:1 C420jpeg XYSCSS=420JPEG XAPP=1";
}

const std::string kHeader = header_of(kWidth, kHeight);
// The picture alone, without its FRAME line: 320 * 192 * 3 / 2 = 92160 bytes in 4:2:0.
const size_t kFrameBytes = denoise::y4m_frame_bytes(kWidth, kHeight);
// Not a clip, so no output of the program could be mistaken for it.
constexpr char kKept[] = "an existing output";

void write_file(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary: it is flushed and closed at the end of the statement, before a
  // program is started on the file. Earlier contents are replaced.
  std::ofstream{path, std::ios::binary} << bytes;
}

// A noisy clip of the scene.
std::string make_clip(int frames, const std::string& header = kHeader, int width = kWidth,
                      int height = kHeight) {
  // Headers are passed about without their line break, which is added here and dropped again by
  // split_clip.
  std::string clip = header + "\n";
  scene::Picture picture{width, height};
  const denoise::Nv12Layout layout{width, height, static_cast<uint32_t>(width)};
  std::string planar(denoise::y4m_frame_bytes(width, height), '\0');
  for (int index = 0; index < frames; ++index) {
    scene::render(picture.frame(), index);
    scene::add_noise(picture.frame(), kSigma, index);
    // The scene is drawn with interleaved chroma, while the clip holds three separate planes.
    denoise::nv12_to_i420(picture.bytes.data(), layout, reinterpret_cast<uint8_t*>(planar.data()));
    clip += "FRAME\n" + planar;
  }
  return clip;
}

struct Clip {
  std::string header;
  std::vector<std::string> frames;
  std::string rest;  // What follows the last whole frame.
};

// Takes a clip apart by position alone and ignores the size in the header, so `frame_bytes` must
// fit the clip. A 320x192 frame takes a step of 6 + 92160 bytes. The loop ends at the first marker
// that is missing or frame that is cut short, and whatever is left goes to `rest`, so an empty
// `rest` means that the clip ends exactly after a whole frame.
Clip split_clip(const std::string& bytes, size_t frame_bytes = kFrameBytes) {
  Clip clip;
  size_t at = bytes.find('\n');
  clip.header = bytes.substr(0, at);
  // Without a line break `at` is npos, and the increment wraps it to 0. Otherwise it never passes
  // the end of the bytes, because a step is taken only over a frame that fits; compare() would
  // throw beyond the end.
  for (++at; bytes.compare(at, 6, "FRAME\n") == 0 && at + 6 + frame_bytes <= bytes.size();
       at += 6 + frame_bytes) {
    clip.frames.push_back(bytes.substr(at + 6, frame_bytes));
  }
  clip.rest = bytes.substr(std::min(at, bytes.size()));
  return clip;
}

using Result = ProgramRun;

class DenoiseTest : public testing::Test {
 protected:
  fs::path file(const std::string& name) const { return dir_.file(name); }

  // Runs a shell command line in the test's directory, where $DENOISE is the program.
  Result shell(const std::string& line) const {
    // The parentheses keep the whole line behind the assignment, whatever operators it holds, and
    // the subshell sees the variable without an export.
    return dir_.shell("DENOISE=" + quote(MCNR_DENOISE) + " && (" + line + ")");
  }

  Result denoise(const std::vector<std::string>& args) const {
    // The shell expands the variable inside double quotes, so a path with spaces stays one word.
    // The arguments are quoted one by one for the same reason.
    std::string line = "\"$DENOISE\"";
    for (const std::string& arg : args) line.append(" ").append(quote(arg));
    return shell(line);
  }

  // Named after the running test, so that tests run side by side do not write over each other's
  // in.y4m and out.y4m.
  const ProgramDir dir_{"denoise_test." +
                        std::string{testing::UnitTest::GetInstance()->current_test_info()->name()}};
};

void expect_one_line(const Result& run, const std::string& words) {
  test::expect_one_line(run, "mcnr-denoise", words);
}

TEST_F(DenoiseTest, EveryFrameComesOutInOrderUnderTheSameHeader) {
  struct Size {
    int width;
    int height;
  };
  // One size for each way of reading and writing the luma: through padded rows, and in place.
  for (const Size size : {Size{kWidth, kHeight}, Size{256, 128}}) {
    const std::string header = header_of(size.width, size.height);
    const size_t frame_bytes = denoise::y4m_frame_bytes(size.width, size.height);
    // No frames leave a header alone, which is still a valid clip; one frame has no predecessor;
    // two is the shortest clip with a filtered frame.
    for (const int frames : {0, 1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << header << ", " << frames << " frames");
      const std::string input = make_clip(frames, header, size.width, size.height);
      write_file(file("in.y4m"), input);
      const Result run = denoise({file("in.y4m"), file("out.y4m")});
      ASSERT_EQ(run.status, 0) << run.errors;
      EXPECT_EQ(run.errors, "");

      // Not const, because the frames below are viewed through pointers to writable bytes.
      Clip in = split_clip(input, frame_bytes);
      Clip out = split_clip(read_file(file("out.y4m")), frame_bytes);
      EXPECT_EQ(out.header, header);
      ASSERT_EQ(out.frames.size(), size_t(frames));
      EXPECT_EQ(out.rest, "");
      // The first frame has nothing before it to be blended with.
      if (frames > 0) {
        EXPECT_EQ(out.frames[0], in.frames[0]);
      }
      for (int i = 1; i < frames; ++i) {
        // The luma plane comes first in a planar frame, so the frame's start serves as its luma,
        // with rows exactly as wide as the picture. The chroma may be null, as only luma is
        // compared.
        const scene::Frame before{reinterpret_cast<uint8_t*>(in.frames[i].data()), nullptr,
                                  size.width, size.height, size.width};
        const scene::Frame after{reinterpret_cast<uint8_t*>(out.frames[i].data()), nullptr,
                                 size.width, size.height, size.width};
        // A filtered frame stays close to its input: no frame came out in another's place.
        EXPECT_GT(scene::luma_psnr(before, after), 25) << "frame " << i;
        // A plain copy would pass the check above; this one shows that the filter ran.
        EXPECT_NE(out.frames[i], in.frames[i]) << "frame " << i;
      }
    }
  }
}

// A tag may hold any byte but the line break, a zero byte too.
TEST_F(DenoiseTest, TheHeaderComesOutByteForByte) {
  using namespace std::string_literals;
  // The `s` suffix keeps the literal's full length; as a C string it would end at the zero byte
  // after the X.
  const std::string header = "YUV4MPEG2 X\0Y W320 H192 C420jpeg"s;
  write_file(file("in.y4m"), make_clip(2, header));
  const Result run = denoise({file("in.y4m"), file("out.y4m")});
  ASSERT_EQ(run.status, 0) << run.errors;
  const Clip out = split_clip(read_file(file("out.y4m")));
  EXPECT_EQ(out.header, header);
  EXPECT_EQ(out.frames.size(), 2u);
}

TEST_F(DenoiseTest, PipesCarryTheClip) {
  write_file(file("in.y4m"), make_clip(3));
  // With cat at both ends the program has real pipes, which can be neither sought nor measured,
  // instead of redirected files.
  const Result run = shell("cat in.y4m | \"$DENOISE\" - - | cat >out.y4m");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(split_clip(read_file(file("out.y4m"))).frames.size(), 3u);
}

TEST_F(DenoiseTest, RefusalsLeaveAnExistingOutputAlone) {
  const std::string good = make_clip(2);
  // Cases with options get a good clip, so only the options can be at fault; the others get a
  // broken input and no options. Limits are tried one step beyond: 321 for a width of 320, 193 for
  // a height of 192, level 101 for 100. The clip cut to 100 bytes holds 71 of header line, 6 of
  // marker and 23 of frame 0.
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::string input;
    const char* words;
  } kCases[] = {
      {"unknown option", {"--strength", "3"}, good, "unknown option --strength"},
      {"level out of range", {"--level", "101"}, good, "--level takes"},
      {"negative level", {"--level", "-1"}, good, "--level takes"},
      {"three files", {"more.y4m"}, good, "give an INPUT and an OUTPUT"},
      {"no such tunable", {"--tune", "SHARPNESS=3"}, good, "no tunable SHARPNESS"},
      {"too few values", {"--tune", "AUTO_NOISE_LEVELS=1,2"}, good, "takes 4 values"},
      {"value out of range", {"--tune", "gaussvar_gain=20"}, good, "MCNRTUNE_GAUSSVAR_GAIN"},
      {"value below the range",
       {"--tune", "gaussvar_softmin=0"},
       good,
       "MCNRTUNE_GAUSSVAR_SOFTMIN takes one value from 1 to 5000"},
      {"bad rectangle", {"--roi", "10,10,5,20"}, good, "--roi"},
      {"empty rectangle", {"--roi", "10,20,30,20"}, good, "must lie above and left of"},
      // The program takes the top of the range, the filter no falling levels.
      {"strengths the filter refuses",
       {"--log-mask", "0", "--tune", "auto_hl_ctrls=100,77,47,34,8"},
       good,
       "refused the level or the tunings"},
      {"rectangle outside", {"--roi", "0,0,321,10"}, good, "within the 320x192 frame"},
      {"rectangle below", {"--roi", "0,0,10,193"}, good, "within the 320x192 frame"},
      {"empty input", {}, "", "empty"},
      {"no header", {}, "FRAME\n", "does not start with YUV4MPEG2"},
      {"no width", {}, "YUV4MPEG2 H192\n", "gives no width"},
      {"4:2:2", {}, "YUV4MPEG2 W320 H192 C422\n", "C422 are not supported"},
      {"10 bits", {}, "YUV4MPEG2 W320 H192 C420p10\n", "-pix_fmt yuv420p"},
      {"too large", {}, "YUV4MPEG2 W3840 H2160\n", "-vf scale=1920:1080"},
      {"too small", {}, "YUV4MPEG2 W200 H100\n", "-vf pad=256:128"},
      {"odd",
       {},
       "YUV4MPEG2 W321 H192\n",
       "even widths from 256 to 1920 and even heights from 128 to 1920: convert with ffmpeg's -vf "
       "pad=322:192"},
      {"odd height", {}, "YUV4MPEG2 W320 H191\n", "-vf pad=320:192"},
      {"first frame cut off", {}, good.substr(0, 100), "ends inside frame 0; nothing is written"},
      {"no frame marker", {}, kHeader + "\nFRAMES\n", "frame 0 does not start"},
      {"frame marker cut off", {}, kHeader + "\nFRA", "ends inside frame 0"},
  };
  for (const auto& [what, options, input, words] : kCases) {
    SCOPED_TRACE(what);
    write_file(file("in.y4m"), input);
    // Written afresh for each case, so that one case which spoils the output does not fail those
    // after it.
    write_file(file("out.y4m"), kKept);
    std::vector<std::string> args = options;
    // The files follow the options, so the stray "more.y4m" makes three file names.
    args.insert(args.end(), {file("in.y4m"), file("out.y4m")});
    const Result run = denoise(args);
    EXPECT_NE(run.status, 0);
    expect_one_line(run, words);
    EXPECT_EQ(read_file(file("out.y4m")), kKept);
  }
  // The last argument, an option, has no value after it.
  const Result run = denoise({file("in.y4m"), file("out.y4m"), "--level"});
  // A mistake in the command line ends with 2, an input that cannot be opened, as below, with 1.
  // The input left by the last case is cut off, yet the message is about the option: the command
  // line is judged before the clip.
  EXPECT_EQ(run.status, 2);
  expect_one_line(run, "--level needs a value");
  EXPECT_EQ(read_file(file("out.y4m")), kKept);

  const Result no_input = denoise({file("none.y4m"), file("out.y4m")});
  EXPECT_EQ(no_input.status, 1);
  expect_one_line(no_input, "cannot open " + file("none.y4m").string() + ": No such file");
  EXPECT_EQ(read_file(file("out.y4m")), kKept);
}

TEST_F(DenoiseTest, TheInputIsNeverItsOwnOutput) {
  write_file(file("in.y4m"), make_clip(2));
  // The same file by one name, through a link, as standard input and as standard output. The last
  // opens it with `1<>`, which does not truncate; with `>` the shell itself would empty the clip
  // before the program could refuse.
  for (const char* line :
       {"\"$DENOISE\" in.y4m in.y4m", "ln -s in.y4m link.y4m && \"$DENOISE\" in.y4m link.y4m",
        "\"$DENOISE\" - in.y4m <in.y4m", "\"$DENOISE\" in.y4m - 1<>in.y4m"}) {
    SCOPED_TRACE(line);
    const Result run = shell(line);
    EXPECT_NE(run.status, 0);
    expect_one_line(run, "INPUT and OUTPUT are the same file");
    EXPECT_EQ(split_clip(read_file(file("in.y4m"))).frames.size(), 2u);
  }
}

TEST_F(DenoiseTest, AClipCutOffKeepsItsWholeFrames) {
  const std::string input = make_clip(4);
  // Half a frame is taken off, so the fourth, numbered 3, keeps its marker and 46080 of its 92160
  // bytes.
  write_file(file("in.y4m"), input.substr(0, input.size() - kFrameBytes / 2));
  const Result run = denoise({file("in.y4m"), file("out.y4m")});
  EXPECT_NE(run.status, 0);
  expect_one_line(run, "ends inside frame 3; the 3 whole frames before it are written");
  const Clip out = split_clip(read_file(file("out.y4m")));
  EXPECT_EQ(out.frames.size(), 3u);
  // Nothing of the broken frame is written, not even its marker.
  EXPECT_EQ(out.rest, "");
}

TEST_F(DenoiseTest, AFailedWriteIsReported) {
  // More frames than the program holds at once: the reading and the filtering stop as well.
  write_file(file("in.y4m"), make_clip(10));
  // Linux fails every write to /dev/full with ENOSPC, as a full disk would.
  const Result run = denoise({file("in.y4m"), "/dev/full"});
  EXPECT_NE(run.status, 0);
  expect_one_line(run, "cannot write /dev/full: No space left on device");

  // A header alone fails only when it is flushed, and standard output is flushed, not closed.
  write_file(file("empty.y4m"), make_clip(0));
  const Result header_only = shell("\"$DENOISE\" empty.y4m - >/dev/full");
  EXPECT_NE(header_only.status, 0);
  expect_one_line(header_only, "cannot write standard output: No space left on device");

  // An input that stops after two frames and stays open, as a live source may (the program holds
  // the FIFO open for writing as well): the failed write ends the run without waiting for a third.
  const std::string two_frames = std::to_string(kHeader.size() + 1 + 2 * (6 + kFrameBytes));
  // Descriptor 3 opens the FIFO for reading and writing, which does not wait for a peer. It must
  // come first, as redirections are made from left to right. The program inherits it, so the FIFO
  // still has a writer after head has finished, and the input never reports its end.
  const Result stalled =
      shell("mkfifo in.fifo && { head -c " + two_frames + " in.y4m >in.fifo & } && " +
            "\"$DENOISE\" - /dev/full 3<>in.fifo <in.fifo");
  EXPECT_NE(stalled.status, 0);
  expect_one_line(stalled, "cannot write /dev/full: No space left on device");
}

TEST_F(DenoiseTest, TheRectangleAloneIsFiltered) {
  // The same numbers as in the --roi text below; change both together. The right and bottom edges
  // lie just outside the rectangle.
  constexpr int kX0 = 64, kY0 = 32, kX1 = 192, kY1 = 128;
  const std::string input = make_clip(3);
  write_file(file("in.y4m"), input);
  const Result run =
      denoise({"--roi", "64,32,192,128", "--level", "100", file("in.y4m"), file("out.y4m")});
  ASSERT_EQ(run.status, 0) << run.errors;
  const Clip in = split_clip(input), out = split_clip(read_file(file("out.y4m")));
  ASSERT_EQ(out.frames.size(), 3u);
  int changed_inside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // An index into the luma plane, at the start of the frame; the chroma is not compared.
      const size_t at = size_t(y) * kWidth + x;
      if (x >= kX0 && x < kX1 && y >= kY0 && y < kY1) {
        changed_inside += in.frames[2][at] != out.frames[2][at];
      } else {
        // Stops at the first stray pixel instead of reporting thousands.
        ASSERT_EQ(in.frames[2][at], out.frames[2][at]) << x << ", " << y;
      }
    }
  }
  // A quarter of the 128 * 96 pixels, 3072: noise may leave some pixels as they were, but a filter
  // at work changes many.
  EXPECT_GT(changed_inside, (kX1 - kX0) * (kY1 - kY0) / 4);
}

// A rectangle may reach the frame's right and bottom edges, and a line marks the other two.
TEST_F(DenoiseTest, ALineMarksTheRectangle) {
  // The fifth number of the option is the line's thickness. Four pixels lie evenly across an edge:
  // rows 30 to 33 for the top edge at 32, columns 62 to 65 for the left one at 64.
  constexpr int kX0 = 64, kY0 = 32, kWhite = 235;
  const std::string input = make_clip(2);
  write_file(file("in.y4m"), input);
  const Result run = denoise({"--roi", "64,32,320,192,4", file("in.y4m"), file("out.y4m")});
  ASSERT_EQ(run.status, 0) << run.errors;
  const Clip in = split_clip(input), out = split_clip(read_file(file("out.y4m")));
  ASSERT_EQ(out.frames.size(), 2u);
  const std::string& frame = out.frames[1];
  // Through uint8_t, because where char is signed the white of 235 would read as -21.
  const auto luma = [&](int x, int y) { return uint8_t(frame[size_t(y) * kWidth + x]); };
  for (int y = kY0 - 2; y < kY0 + 2; ++y) EXPECT_EQ(luma(160, y), kWhite) << y;
  for (int x = kX0 - 2; x < kX0 + 2; ++x) EXPECT_EQ(luma(x, 100), kWhite) << x;
  const size_t above = size_t(kY0 - 2) * kWidth;  // The rows above the line, as they came.
  EXPECT_EQ(frame.substr(0, above), in.frames[1].substr(0, above));
}

TEST_F(DenoiseTest, TheLevelAndTheTuningsReachTheFilter) {
  write_file(file("in.y4m"), make_clip(3));
  // Neighbours differ in one respect, first the level and then the tunings, so each comparison
  // below tests one of them. The tunables are named both in short lower case and in full.
  const std::vector<std::vector<std::string>> kSettings = {
      {"--level", "0"},
      {"--level", "100"},
      {"--level", "100", "--tune", "gaussvar_gain=0.5", "--tune", "MCNRTUNE_LUMABLEND_GAIN=0.5"},
  };
  std::vector<std::string> outputs;
  // A copy, since the file names are added to it.
  for (std::vector<std::string> args : kSettings) {
    args.insert(args.end(), {file("in.y4m"), file("out.y4m")});
    const Result run = denoise(args);
    ASSERT_EQ(run.status, 0) << run.errors;
    // Kept before the next run writes over the file. at() throws if the third frame is missing,
    // which fails the test.
    outputs.push_back(split_clip(read_file(file("out.y4m"))).frames.at(2));
  }
  EXPECT_NE(outputs[0], outputs[1]);
  EXPECT_NE(outputs[1], outputs[2]);
}

// As the usage shows it, from a compressed clip to a compressed clip.
TEST_F(DenoiseTest, FfmpegPipesThroughIt) {
  if (shell("command -v ffmpeg >/dev/null").status != 0) GTEST_SKIP() << "ffmpeg is not installed";
  write_file(file("in.y4m"), make_clip(6));
  // FFV1 is lossless, so the compression itself changes no pixel. With -nostdin, ffmpeg does not
  // take its standard input for keyboard commands.
  const Result run = shell(
      "ffmpeg -nostdin -loglevel error -i in.y4m -c:v ffv1 in.mkv && "
      "ffmpeg -nostdin -loglevel error -i in.mkv -pix_fmt yuv420p -f yuv4mpegpipe - | "
      "\"$DENOISE\" - - | ffmpeg -nostdin -loglevel error -i - -c:v ffv1 out.mkv && "
      "ffmpeg -nostdin -loglevel error -i out.mkv -f yuv4mpegpipe out.y4m");
  ASSERT_EQ(run.status, 0) << run.errors;
  // Only the frames are counted: ffmpeg writes a header of its own, and split_clip does not depend
  // on its tags.
  EXPECT_EQ(split_clip(read_file(file("out.y4m"))).frames.size(), 6u);
}

}  // namespace
}  // namespace mcnr::test
