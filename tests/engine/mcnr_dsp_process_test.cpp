// The frame pipeline: the call rules and their lines, zero-input calls, the mapping of buffers
// that arrive by file descriptor, and the sequence state that calls and resets leave.
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dsp_streams.h"
#include "engine/mcnr_dsp_pace.h"
#include "foundation/buffer/memfd.h"
#include "support/faults.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 128;
const FrameLayout kLayout{kWidth, kHeight};

struct Sequence {
  int32_t cnt;
  int32_t out_delayed;
};

void expect_sequence(const mcnr_ctx& ctx, Sequence expected) {
  EXPECT_EQ(ctx.cnt, expected.cnt);
  EXPECT_EQ(ctx.out_delayed, expected.out_delayed);
}

TEST(DspProcess, RefusesCallsThatBreakARuleBeforeTouchingAnything) {
  enum Fix {
    kNone,
    kNullIn,
    kNullOut,
    kNullMbi,
    kWideInput1,
    kTallInput0,
    kKompInput0,
    kWideOutput,
    kStatsMbi,
    kRoiWithoutParams,
    kNarrowInput0,
    kLumaOnlyInput0,
    kShortOutput,
    kRoiBeyond
  };
  struct Case {
    const char* what;
    int gen_mbi;
    Sequence sequence;
    uint32_t num_in;
    Fix fix;
    int ret;
    const char* line;
  };
  const char* const kNoDual =
      "No more than 1 input buffer may be accepted if MBI are not internally generated\n";
  const char* const kNullFrame = "Output/input may not be NULL\n";
  const Case kCases[] = {
      {"two inputs, caller's motion", 0, {0, 0}, 2, kNone, MCNR_ERR, kNoDual},
      {"three inputs, caller's motion", 0, {0, 0}, 3, kNone, MCNR_ERR, kNoDual},
      {"three inputs",
       1,
       {0, 0},
       3,
       kNone,
       MCNR_ERR,
       "Too many input buffers provided, only up to 2 may be accepted\n"},
      {"flush into nothing",
       1,
       {3, 1},
       0,
       kNullOut,
       MCNR_ERR_NULL_ARG,
       "Output pointer may not be NULL when sequence is delayed\n"},
      {"one null input", 1, {0, 0}, 1, kNullIn, MCNR_ERR_NULL_ARG, kNullFrame},
      {"one input, null output", 0, {0, 0}, 1, kNullOut, MCNR_ERR_NULL_ARG, kNullFrame},
      {"no motion after frame 0",
       0,
       {1, 0},
       1,
       kNullMbi,
       MCNR_ERR_NULL_ARG,
       "MBI may not be NULL if not internally generated\n"},
      {"two inputs later on",
       1,
       {1, 0},
       2,
       kNone,
       MCNR_ERR,
       "A dual input may only be provided on the first call in a new sequence\n"},
      {"two inputs, null output", 1, {0, 0}, 2, kNullOut, MCNR_ERR_NULL_ARG, kNullFrame},
      {"region without parameters, no input",
       1,
       {0, 0},
       0,
       kRoiWithoutParams,
       MCNR_ERR_NULL_ARG,
       "ROI split parameters may not be NULL when roi_en is asserted\n"},
      {"newer input too wide",
       1,
       {0, 0},
       2,
       kWideInput1,
       MCNR_ERR_INVALID_INPUT,
       "Input parameters do not match parameters provided during open for input image index 1\n"},
      {"input too tall",
       0,
       {1, 0},
       1,
       kTallInput0,
       MCNR_ERR_INVALID_INPUT,
       "Input parameters do not match parameters provided during open for input image index 0\n"},
      {"input in the compressed twin",
       1,
       {0, 0},
       1,
       kKompInput0,
       MCNR_ERR_INVALID_INPUT,
       "Input parameters do not match parameters provided during open for input image index 0\n"},
      {"output too wide",
       0,
       {0, 0},
       1,
       kWideOutput,
       MCNR_ERR_INVALID_OUTPUT,
       "Output parameters do not match parameters provided during open\n"},
      {"statistics as motion",
       0,
       {1, 0},
       1,
       kStatsMbi,
       MCNR_ERR_INVALID_MBI_FMT,
       "Invalid MBI format: 5\n"},
      // Descriptors of the caller's own that claim the stream's size for planes that are smaller.
      {"input planes narrower than the picture",
       1,
       {0, 0},
       1,
       kNarrowInput0,
       MCNR_ERR_INVALID_INPUT,
       "Planes of input image index 0 do not hold its 256x128 picture\n"},
      {"input without its chroma plane",
       1,
       {0, 0},
       1,
       kLumaOnlyInput0,
       MCNR_ERR_INVALID_INPUT,
       "Planes of input image index 0 do not hold its 256x128 picture\n"},
      {"output chroma shorter than the picture",
       0,
       {0, 0},
       1,
       kShortOutput,
       MCNR_ERR_INVALID_OUTPUT,
       "Planes of the output image do not hold its 256x128 picture\n"},
      // Which the split would find only after the search and the filter.
      {"region beyond the picture",
       1,
       {1, 0},
       1,
       kRoiBeyond,
       MCNR_ERR,
       "ROI split corner (258, 128) lies beyond the 256x128 picture\n"},
  };
  DspFrame frame{kLayout};
  DspFrame wide{{kWidth + 8, kHeight}};
  DspFrame tall{{kWidth, kHeight + 8}};
  KompFrame komp{kWidth, kHeight};
  DspFrame out{kLayout, 9};
  DspFrame narrow{{kWidth - 64, kHeight}};
  narrow.image.base.fmt_desc.width = kWidth;
  DspFrame luma_only{kLayout};
  luma_only.image.base.fmt_desc.num_planes = 1;
  DspFrame short_out{kLayout, 9};
  short_out.image.base.fmt_desc.plane_desc[IMAGE_FMT_NV12_PLANE_UV].height -= 1;
  const mcnr_roi_split_params_t beyond{.br_x = kWidth + 2, .br_y = kHeight};
  StillMotion motion{kWidth, kHeight};
  MotionInfo stats{kWidth, kHeight};
  stats.reinit(MBI_FMT_OFE_DUNE_8x8_STATS, stats.width(), stats.height());
  for (const int gen_mbi : {0, 1}) {
    DspStream stream{open_params(kWidth, kHeight, IMAGE_FMT_NV12, 0, gen_mbi)};
    for (const Case& test : kCases) {
      if (test.gen_mbi != gen_mbi) continue;
      SCOPED_TRACE(test.what);
      std::vector<const image_t*> images(test.num_in, &frame.image);
      if (test.fix == kWideInput1) images[1] = &wide.image;
      if (test.fix == kTallInput0) images[0] = &tall.image;
      if (test.fix == kKompInput0) images[0] = &komp.image;
      if (test.fix == kNarrowInput0) images[0] = &narrow.image;
      if (test.fix == kLumaOnlyInput0) images[0] = &luma_only.image;
      Inputs in{images};
      DspFrame& target = test.fix == kWideOutput    ? wide
                         : test.fix == kShortOutput ? short_out
                                                    : out;
      mbi_t* mbi = test.fix == kStatsMbi ? &stats.mbi : motion.mbi();
      stream.ctx->cnt = test.sequence.cnt;
      stream.ctx->out_delayed = test.sequence.out_delayed;
      const std::vector<uint8_t> before = target.pixels();

      LogCapture log;
      EXPECT_EQ(mcnr_process_roi_split(stream.ctx, test.fix == kNullIn ? nullptr : in.data(),
                                       test.num_in, test.fix == kNullMbi ? nullptr : mbi,
                                       test.fix == kRoiWithoutParams || test.fix == kRoiBeyond,
                                       test.fix == kRoiBeyond ? &beyond : nullptr,
                                       test.fix == kNullOut ? nullptr : &target.image),
                test.ret);
      EXPECT_EQ(log.take(), std::vector<std::string>{test.line});
      expect_sequence(*stream.ctx, test.sequence);
      EXPECT_EQ(target.pixels(), before);
    }
    stream.ctx->cnt = 0;
    stream.ctx->out_delayed = 0;
  }
}

// A compressed frame is one plane whose first row holds it. A stream that searches motion copies
// that row of its input, and the DMA decodes the copy, so a plane that holds less went out as
// whatever the copy held before.
// A stream of odd width or height opens and filters, but takes no region, whose even corners its
// chroma pairs do not meet: the call is refused before the search and the filter run. Its frames
// are even ones that claim the odd size.
TEST(DspProcess, RefusesARegionOnAStreamOfOddSize) {
  const mcnr_roi_split_params_t region{.br_x = 64, .br_y = 64, .trans_line_width = 2};
  for (const auto& [width, height] : {std::pair{kWidth + 1, kHeight}, {kWidth, kHeight + 1}}) {
    for (const int gen_mbi : {0, 1}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << ", gen_mbi " << gen_mbi);
      DspStream stream{open_params(width, height, IMAGE_FMT_NV12, 0, gen_mbi)};
      DspFrame in{{kWidth + 2, kHeight + 2}};
      DspFrame out{{kWidth + 2, kHeight + 2}, 9};
      for (image_t* image : {&in.image, &out.image}) {
        image->base.fmt_desc.width = width;
        image->base.fmt_desc.height = height;
      }
      StillMotion motion{width, height};
      const std::vector<uint8_t> before = out.pixels();

      LogCapture log;
      EXPECT_EQ(
          mcnr_process_roi_split(stream.ctx, &in.image, 1, motion.mbi(), 1, &region, &out.image),
          MCNR_ERR);
      EXPECT_EQ(log.take(), std::vector<std::string>{
                                "ROI split needs a picture of even width and height, not " +
                                std::to_string(width) + "x" + std::to_string(height) + "\n"});
      expect_sequence(*stream.ctx, {0, 0});
      EXPECT_EQ(out.pixels(), before);
      EXPECT_EQ(mcnr_process(stream.ctx, &in.image, 1, motion.mbi(), &out.image), MCNR_OK);
    }
  }
}

TEST(DspProcess, RefusesCompressedFramesWhosePlaneDoesNotHoldThem) {
  enum Side { kInput, kOutput };
  struct Case {
    const char* what;
    Side side;
    uint32_t num_planes;
    uint32_t bytes_short;
  };
  const Case kCases[] = {
      {"input without its plane", kInput, 0, 0},
      {"input a byte short", kInput, 1, 1},
      {"output a byte short", kOutput, 1, 1},
  };
  DspFrame linear{kLayout};
  linear.render(0);
  KompFrame frame{kWidth, kHeight};
  frame.encode(linear);
  DspStream stream{open_params(kWidth, kHeight, IMAGE_FMT_NV12_KOMP, IMAGE_FMT_NV12_KOMP, 1)};
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    KompFrame broken{kWidth, kHeight};
    broken.encode(linear);
    image_fmt_desc_t& desc = broken.image.base.fmt_desc;
    desc.num_planes = test.num_planes;
    desc.plane_desc[0].width -= test.bytes_short;
    desc.plane_desc[0].stride -= test.bytes_short;
    KompFrame out{kWidth, kHeight};
    KompFrame& target = test.side == kOutput ? broken : out;
    image_t* in = test.side == kInput ? &broken.image : &frame.image;
    const std::vector<uint8_t> before = target.bytes();

    LogCapture log;
    EXPECT_EQ(mcnr_process(stream.ctx, in, 1, nullptr, &target.image),
              test.side == kInput ? MCNR_ERR_INVALID_INPUT : MCNR_ERR_INVALID_OUTPUT);
    EXPECT_EQ(
        log.take(),
        std::vector<std::string>{
            test.side == kInput ? "Planes of input image index 0 do not hold its 256x128 picture\n"
                                : "Planes of the output image do not hold its 256x128 picture\n"});
    expect_sequence(*stream.ctx, {0, 0});
    EXPECT_EQ(target.bytes(), before);
  }
  KompFrame out{kWidth, kHeight};
  EXPECT_EQ(mcnr_process(stream.ctx, &frame.image, 1, nullptr, &out.image), MCNR_OK);
}

TEST(DspProcess, RefusesFramesOutsideAnOpenStreamAndInLowPowerMode) {
  DspFrame frame{kLayout};
  DspFrame out{kLayout};
  Dsp dsp;
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  {
    LogCapture log;
    EXPECT_EQ(mcnr_process(dsp.ctx, &frame.image, 1, nullptr, &out.image), MCNR_ERR_CALL_SEQ);
    EXPECT_EQ(log.take(), std::vector<std::string>{"Attempting to process from incorrect state\n"});
  }
  ASSERT_EQ(dsp.open(open_params(kWidth, kHeight)), MCNR_OK);
  ASSERT_EQ(mcnr_process(dsp.ctx, &frame.image, 1, nullptr, &out.image), MCNR_OK);
  ASSERT_EQ(mcnr_enter_lpm(dsp.ctx), MCNR_OK);
  {
    LogCapture log;
    EXPECT_EQ(mcnr_process(dsp.ctx, &frame.image, 1, nullptr, &out.image), MCNR_ERR_CALL_SEQ);
    EXPECT_EQ(log.take(), std::vector<std::string>{
                              "mcnr_process_main: Unable to process while in low power mode\n"});
  }
  expect_sequence(*dsp.ctx, {1, 0});
  ASSERT_EQ(mcnr_exit_lpm(dsp.ctx), MCNR_OK);
  EXPECT_EQ(mcnr_process(dsp.ctx, &frame.image, 1, nullptr, &out.image), MCNR_OK);
  expect_sequence(*dsp.ctx, {2, 0});
  EXPECT_EQ(mcnr_process(nullptr, &frame.image, 1, nullptr, &out.image), MCNR_ERR_NULL_ARG);
}

// Zero inputs end a sequence that holds nothing back, touching no output and reading no motion
// info, and the next frame starts a new one: copied, without motion info.
TEST(DspProcess, ZeroInputsEndTheSequence) {
  const auto frames = pan(kLayout, 3);
  for (const Path path : {Path::kAlgo, Path::kSequential}) {
    DspStream stream{open_params(kWidth, kHeight, IMAGE_FMT_NV12, 0, gen_mbi_of(path))};
    DspFrame out{kLayout, 5};
    DspFrame wrong{{kWidth + 8, kHeight}};
    MotionInfo stats{kWidth, kHeight};
    stats.reinit(MBI_FMT_OFE_DUNE_8x8_STATS, stats.width(), stats.height());
    EXPECT_EQ(mcnr_process(stream.ctx, nullptr, 0, nullptr, nullptr), MCNR_OK);
    EXPECT_EQ(mcnr_process(stream.ctx, nullptr, 0, &stats.mbi, &wrong.image), MCNR_OK);
    expect_sequence(*stream.ctx, {0, 0});

    play(stream.ctx, path, images_of(frames), &out.image, [] {});
    expect_sequence(*stream.ctx, {3, 0});
    const std::vector<uint8_t> last = out.pixels();
    EXPECT_EQ(mcnr_process(stream.ctx, nullptr, 0, nullptr, &out.image), MCNR_OK);
    expect_sequence(*stream.ctx, {0, 0});
    EXPECT_EQ(out.pixels(), last);

    EXPECT_EQ(mcnr_process(stream.ctx, &frames[2]->image, 1, nullptr, &out.image), MCNR_OK);
    EXPECT_EQ(out.pixels(), frames[2]->pixels());
  }
}

// A call that fails after the filter has run, here in the DMA's encode, leaves the noise measured
// and the strength it sets as they were: the frame tried again, and those after it, come out as
// from a stream where nothing failed. (The search keeps the failed call's vectors as its guesses.
// Where a balloon crosses part of a block, another guess may end on another vector; a pan without
// them has one motion, which the search finds from either.)
TEST(DspProcess, AFrameTriedAgainAfterALateFailureComesOutAsWithoutIt) {
  constexpr int kFrames = 6;
  constexpr int kFailing = 2;
  const auto frames = pan(kLayout, kFrames, 0, Balloons::kNone);
  std::vector<std::vector<uint8_t>> outputs[2];
  for (const bool fail : {false, true}) {
    DspStream stream{open_params(kWidth, kHeight, IMAGE_FMT_NV12, IMAGE_FMT_NV12_KOMP, 1)};
    KompFrame out{kWidth, kHeight};
    for (int k = 0; k < kFrames; ++k) {
      if (fail && k == kFailing) {
        const mcnr_algo_main_ctrl_mgr_t before = stream.ctx->algo_ctx.ctrl_mgr;
        LogCapture log;
        const Fault fault{"nDmaWrapper_Move"};
        EXPECT_EQ(mcnr_process(stream.ctx, &frames[k]->image, 1, nullptr, &out.image), MCNR_ERR);
        EXPECT_TRUE(contains(log.take(), "Failed to encode into KOMP output, ret: 1\n"));
        EXPECT_EQ(std::memcmp(&stream.ctx->algo_ctx.ctrl_mgr, &before, sizeof before), 0)
            << "the noise measured and the strength it sets";
      }
      ASSERT_EQ(mcnr_process(stream.ctx, &frames[k]->image, 1, nullptr, &out.image), MCNR_OK);
      outputs[fail].push_back(out.decode()->pixels());
    }
  }
  for (int k = kFailing; k < kFrames; ++k) EXPECT_EQ(outputs[1][k], outputs[0][k]) << "frame " << k;
}

// A frame whose buffer has neither an address nor a file descriptor is refused with the frames that
// do not fit, before anything runs: the output is otherwise first read after the search has run.
TEST(DspProcess, RefusesAFrameWithoutMemoryBeforeTheSearchRuns) {
  struct Case {
    const char* what;
    Path path;
    bool output;
    int ret;
    const char* line;
  };
  const char* const kOutputLine = "Planes of the output image do not hold its 256x128 picture\n";
  const Case kCases[] = {
      {"sequential, output", Path::kSequential, true, MCNR_ERR_INVALID_OUTPUT, kOutputLine},
      {"pipelined, output", Path::kPipelined, true, MCNR_ERR_INVALID_OUTPUT, kOutputLine},
      {"sequential, input", Path::kSequential, false, MCNR_ERR_INVALID_INPUT,
       "Planes of input image index 0 do not hold its 256x128 picture\n"},
  };
  const auto frames = pan(kLayout, 3);
  image_t bare;
  buf_desc_t nothing;
  buf_desc_init(&nothing, -1, nullptr, frames[0]->image.buf_desc.size, 0, 0);
  ASSERT_EQ(image_init(&bare, &frames[0]->image.base.fmt_desc, &nothing), 0);
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    DspStream stream{open_params(kWidth, kHeight)};
    DspFrame out{kLayout};
    const bool pipelined = test.path == Path::kPipelined;
    std::vector<const image_t*> older = images_of(frames);
    older.resize(pipelined ? 2 : 1);  // The first call of its sequence.
    Inputs first{older};
    ASSERT_EQ(mcnr_process(stream.ctx, first.data(), first.size(), nullptr, &out.image), MCNR_OK);
    const int32_t searched = stream.ctx->ofe_thread.cnt;

    LogCapture log;
    EXPECT_EQ(mcnr_process(stream.ctx, test.output ? &frames[2]->image : &bare, 1, nullptr,
                           test.output ? &bare : &out.image),
              test.ret);
    EXPECT_EQ(log.take(), std::vector<std::string>{test.line});
    expect_sequence(*stream.ctx, {1, pipelined ? 1 : 0});
    EXPECT_EQ(stream.ctx->ofe_thread.cnt, searched) << "no pass was posted";
  }
}

// A frame known only by a file descriptor, as a caller that never maps its buffers passes it.
class FdFrame {
 public:
  explicit FdFrame(const DspFrame& content) : file_{content.image.base.buf_desc->size} {
    const buf_desc_t& source = *content.image.base.buf_desc;
    void* view = mmap(nullptr, source.size, PROT_READ | PROT_WRITE, MAP_SHARED, file_.fd(), 0);
    EXPECT_NE(view, MAP_FAILED);
    view_ = static_cast<uint8_t*>(view);
    std::memcpy(view_, source.ptr, source.size);
    buf_desc_t buf;
    buf_desc_init(&buf, file_.fd(), nullptr, source.size, 0, 0);
    EXPECT_EQ(image_init(&image, &content.image.base.fmt_desc, &buf), 0);
  }
  FdFrame(const FdFrame&) = delete;
  FdFrame& operator=(const FdFrame&) = delete;
  ~FdFrame() { munmap(view_, image.buf_desc.size); }

  // The frame's pixels, through the test's own view of the file.
  std::vector<uint8_t> pixels() const {
    image_t view;
    buf_desc_t buf;
    buf_desc_init(&buf, -1, view_, image.buf_desc.size, 0, 0);
    EXPECT_EQ(image_init(&view, &image.base.fmt_desc, &buf), 0);
    std::vector<uint8_t> bytes = Frame::plane(view, IMAGE_FMT_NV12_PLANE_Y);
    const std::vector<uint8_t> chroma = Frame::plane(view, IMAGE_FMT_NV12_PLANE_UV);
    bytes.insert(bytes.end(), chroma.begin(), chroma.end());
    return bytes;
  }

  image_t image;

 private:
  MemFd file_;
  uint8_t* view_ = nullptr;
};

void expect_unmapped(const buf_desc_t& desc) {
  EXPECT_EQ(desc.ptr, nullptr);
  EXPECT_EQ(desc.mapped, 0);
}

TEST(DspProcess, MapsBuffersGivenByFileDescriptorForOneCall) {
  DspFrame picture{kLayout};
  picture.render(0);
  FdFrame in{picture};
  FdFrame out{DspFrame{kLayout, 4}};
  DspStream stream{open_params(kWidth, kHeight, IMAGE_FMT_NV12, 0, 0)};
  ASSERT_EQ(mcnr_process(stream.ctx, &in.image, 1, nullptr, &out.image), MCNR_OK);
  expect_unmapped(in.image.buf_desc);
  expect_unmapped(out.image.buf_desc);
  EXPECT_EQ(out.pixels(), picture.pixels());

  // An address the caller gave stays.
  DspFrame linear_out{kLayout};
  ASSERT_EQ(
      mcnr_process(stream.ctx, &in.image, 1, StillMotion{kWidth, kHeight}.mbi(), &linear_out.image),
      MCNR_OK);
  EXPECT_EQ(linear_out.image.buf_desc.ptr, linear_out.luma());

  // So does a mapping its owner made.
  ASSERT_EQ(buf_desc_map(&in.image.buf_desc), 0);
  void* const owners = in.image.buf_desc.ptr;
  ASSERT_EQ(mcnr_process(stream.ctx, &in.image, 1, StillMotion{kWidth, kHeight}.mbi(), &out.image),
            MCNR_OK);
  EXPECT_EQ(in.image.buf_desc.ptr, owners);
  EXPECT_EQ(in.image.buf_desc.mapped, 1);
  expect_unmapped(out.image.buf_desc);
  EXPECT_EQ(buf_desc_unmap(&in.image.buf_desc), 0);
}

// A failed mapping undoes the mappings before it, and the call changes nothing.
TEST(DspProcess, AFailedMappingUnmapsWhatTheCallMapped) {
  struct Case {
    const char* what;
    int gen_mbi;
    uint32_t num_in;
    int maps_before;
    const char* line;
    bool owner_maps_first = false;  // The owner's mapping of the first input stays.
  };
  const Case kCases[] = {
      {"output after input and motion", 0, 1, 2, "Unable to map output, ret: 1\n"},
      {"motion after input", 0, 1, 1, "Unable to map mbi, ret: 1\n"},
      {"second of two inputs", 1, 2, 1, "Unable to map input 1, ret: 1\n"},
      {"second of two, the first mapped by its owner", 1, 2, 0, "Unable to map input 1, ret: 1\n",
       true},
  };
  DspFrame picture{kLayout};
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    DspStream stream{open_params(kWidth, kHeight, IMAGE_FMT_NV12, 0, test.gen_mbi)};
    stream.ctx->cnt = test.gen_mbi ? 0 : 1;
    FdFrame older{picture};
    FdFrame newer{picture};
    FdFrame out{picture};
    Inputs in{{&older.image, &newer.image}};
    MemFd motion_file{1 << 16};
    mbi_t mbi;
    mbi_fmt_desc_t desc;
    ASSERT_EQ(mbi_fmt_ofe_dune_8x8_mv_get_desc(kWidth, kHeight, &desc), 0);
    buf_desc_t buf;
    buf_desc_init(&buf, motion_file.fd(), nullptr, 1 << 16, 0, 0);
    ASSERT_EQ(mbi_init(&mbi, &desc, &buf), 0);

    buf_desc_t& first = in.data()[0].buf_desc;
    if (test.owner_maps_first) {
      ASSERT_EQ(buf_desc_map(&first), 0);
    }
    void* const owners = first.ptr;

    LogCapture log;
    {
      const Fault fault{"SYL_mmap", test.maps_before};
      EXPECT_EQ(mcnr_process(stream.ctx, in.data(), test.num_in, &mbi, &out.image), MCNR_ERR);
      EXPECT_EQ(fault.struck(), "SYL_mmap");
    }
    EXPECT_EQ(log.take(), std::vector<std::string>{test.line});
    if (test.owner_maps_first) {
      EXPECT_EQ(first.ptr, owners);
      EXPECT_EQ(buf_desc_unmap(&first), 0);
    }
    for (uint32_t i = 0; i < in.size(); ++i) expect_unmapped(in.data()[i].buf_desc);
    expect_unmapped(mbi.buf_desc);
    expect_unmapped(out.image.buf_desc);
    expect_sequence(*stream.ctx, {test.gen_mbi ? 0 : 1, 0});
    EXPECT_EQ(out.pixels(), picture.pixels());
  }
}

// A reset drops the frame held back, after the worker is done with it, and a new sequence starts.
TEST(DspProcess, ResetEndsADelayedSequence) {
  const auto frames = pan(kLayout, 3);
  DspStream stream{open_params(kWidth, kHeight)};
  DspFrame out{kLayout};
  Inputs first{{&frames[0]->image, &frames[1]->image}};
  ASSERT_EQ(mcnr_process(stream.ctx, first.data(), 2, nullptr, &out.image), MCNR_OK);
  expect_sequence(*stream.ctx, {1, 1});
  mcnr_reset(stream.ctx);
  expect_sequence(*stream.ctx, {0, 0});

  Inputs again{{&frames[2]->image, &frames[0]->image}};
  ASSERT_EQ(mcnr_process(stream.ctx, again.data(), 2, nullptr, &out.image), MCNR_OK);
  EXPECT_EQ(out.pixels(), frames[2]->pixels());
  ASSERT_EQ(mcnr_process(stream.ctx, nullptr, 0, nullptr, &out.image), MCNR_OK);
  expect_sequence(*stream.ctx, {0, 0});

  mcnr_reset(nullptr);
  ASSERT_EQ(mcnr_close(stream.ctx), MCNR_OK);
  stream.ctx->cnt = 4;
  stream.ctx->out_delayed = 1;
  mcnr_reset(stream.ctx);
  expect_sequence(*stream.ctx, {0, 0});
}

// A call runs alone once the caller was away for 10 ms, and for four times what the last call would
// have taken alone: its own time, or its time times its threads for one that spread. A stream's
// first call, and one on a clock that seems to go back, spread.
TEST(DspPace, RunsACallAloneAfterAPauseLongerThanItsOwnTime) {
  constexpr uint64_t kT = 1'000'000;  // When the last call returned.
  const struct {
    const char* what;
    Pace pace;
    uint64_t now_us;
    bool alone;
  } cases[] = {
      {"first call", {}, kT + 50'000, false},
      {"away 9.999 ms", {kT, 0}, kT + 9'999, false},
      {"away 10 ms", {kT, 0}, kT + 10'000, true},
      {"away 11 ms after a 3 ms call alone", {kT, 3'000}, kT + 11'000, false},
      {"away 12 ms after a 3 ms call alone", {kT, 3'000}, kT + 12'000, true},
      {"clock before the return", {kT, 0}, kT - 20'000, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pace.alone(c.now_us), c.alone) << c.what;

  Pace pace{};
  pace.returned(kT - 5'000, kT, 1);  // 5 ms alone.
  EXPECT_FALSE(pace.alone(kT + 19'999));
  EXPECT_TRUE(pace.alone(kT + 20'000));
  pace.returned(kT - 1'000, kT, 8);  // 1 ms on eight threads.
  EXPECT_FALSE(pace.alone(kT + 31'999));
  EXPECT_TRUE(pace.alone(kT + 32'000));
}

}  // namespace
}  // namespace mcnr::test
