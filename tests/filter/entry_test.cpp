// The filter's entry: which parameter blocks it refuses, with which line, and that it refuses them
// before it writes anything.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_ref.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "filter/filter_frames.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAreArray;
using Params = mcnr_algo_main_ds_sad_32x32_params_t;

constexpr uint32_t kWorkers = 2;
const std::string kInvalid = "mcnr_algo_main_ds_sad_32x32: Invalid params\n";

FramePadding padding_for(uint32_t width, uint32_t height) {
  mcnr_algo_image_pad_params_t iir, ds;
  mcnr_algo_main_ds_sad_32x32_get_iir_pad_params(width, height, &iir);
  mcnr_algo_main_ds_sad_32x32_get_ds_pad_params(width, height, &ds);
  return {{iir.padding_top, iir.padding_right, iir.padding_bot},
          {ds.padding_top, ds.padding_right, ds.padding_bot}};
}

// A frame laid out as the vector form asks, with scratch for two workers and a pool of two.
struct EntryCall {
  EntryCall(uint32_t width, uint32_t height)
      : frames{width, height, padding_for(width, height)},
        scratch(mcnr_algo_main_ds_sad_32x32_get_scratch_size(width, height, kWorkers)) {
    EXPECT_EQ(mcnr_thread_pool_init(&pool, kWorkers, nullptr, 0), 0);
    params = frames.params();
    params.num_threads = kWorkers;
    params.scratch = scratch.data();
    params.scratch_size = static_cast<uint32_t>(scratch.size());
    params.thread_pool = &pool;
  }
  ~EntryCall() { mcnr_thread_pool_destroy(&pool); }

  // The output frames and the frame SAD, to tell whether a call wrote anything.
  std::vector<uint8_t> written() {
    std::vector<uint8_t> bytes = frames.out.plane(kY);
    for (const std::vector<uint8_t>& plane :
         {frames.out.plane(kUV), frames.out_iir.plane(kY), frames.out_iir.plane(kUV)}) {
      bytes.insert(bytes.end(), plane.begin(), plane.end());
    }
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&frames.frame_sad),
                 reinterpret_cast<uint8_t*>(&frames.frame_sad + 1));
    return bytes;
  }

  FilterFrames frames;
  std::vector<uint8_t> scratch;
  mcnr_thread_pool_t pool;
  Params params;
};

image_fmt_desc_t& desc_of(const image_t* image) {
  return const_cast<image_t*>(image)->base.fmt_desc;
}

// Gives every full-size image of the call `full` in one dimension, and both quarter-size ones
// `quarter`.
void resize_all(Params& p, uint32_t image_fmt_desc_t::*dimension, uint32_t full, uint32_t quarter) {
  for (const image_t* image :
       {p.in_curr, p.in_iir, p.out_iir, static_cast<const image_t*>(p.out)}) {
    desc_of(image).*dimension = full;
  }
  desc_of(p.in_curr_ds).*dimension = desc_of(p.in_iir_ds).*dimension = quarter;
}

struct Breakage {
  const char* what;
  std::function<void(Params&)> apply;
  int ret;
  std::vector<std::string> lines;  // Before the final line kInvalid.
};

// For a 256x128 frame: quarter-size images of 64x32, a field of at least 8x4 vectors.
const Breakage kBreakages[] = {
    {"no current frame", [](Params& p) { p.in_curr = nullptr; }, MCNR_ERR_NULL_ARG, {}},
    {"no current quarter", [](Params& p) { p.in_curr_ds = nullptr; }, MCNR_ERR_NULL_ARG, {}},
    {"no recursive frame", [](Params& p) { p.in_iir = nullptr; }, MCNR_ERR_NULL_ARG, {}},
    {"no next recursive frame", [](Params& p) { p.out_iir = nullptr; }, MCNR_ERR_NULL_ARG, {}},
    {"no recursive quarter", [](Params& p) { p.in_iir_ds = nullptr; }, MCNR_ERR_NULL_ARG, {}},
    {"no field", [](Params& p) { p.mv_field = nullptr; }, MCNR_ERR_NULL_ARG, {}},
    {"a field without vectors",
     [](Params& p) { const_cast<mv_field_t*>(p.mv_field)->ptr = nullptr; },
     MCNR_ERR_NULL_ARG,
     {}},
    {"no table", [](Params& p) { p.gaussian_lut = nullptr; }, MCNR_ERR_NULL_ARG, {}},
    {"no output", [](Params& p) { p.out = nullptr; }, MCNR_ERR_NULL_ARG, {}},
    {"no pool", [](Params& p) { p.thread_pool = nullptr; }, MCNR_ERR_NULL_ARG, {}},
    {"nowhere for the frame SAD",
     [](Params& p) { p.curr_frame_sad = nullptr; },
     MCNR_ERR_NULL_ARG,
     {}},
    {"an NV21 frame",
     [](Params& p) { desc_of(p.in_curr).fmt = IMAGE_FMT_NV21; },
     MCNR_ERR,
     {"Invalid fmt: 4\n"}},
    {"a quarter-size frame in NV12",
     [](Params& p) { desc_of(p.in_curr_ds).fmt = IMAGE_FMT_NV12; },
     MCNR_ERR,
     {"Invalid ds fmt: 1\n"}},
    {"an odd width throughout",
     [](Params& p) { resize_all(p, &image_fmt_desc_t::width, 255, 63); },
     MCNR_ERR,
     {"Odd frame size\n"}},
    {"an odd height throughout",
     [](Params& p) { resize_all(p, &image_fmt_desc_t::height, 127, 31); },
     MCNR_ERR,
     {"Odd frame size\n"}},
    {"a current frame without an address",
     [](Params& p) { const_cast<image_t*>(p.in_curr)->buf_desc.ptr = nullptr; },
     MCNR_ERR,
     {"Planes do not hold the picture\n", "Invalid current image\n"}},
    {"a current frame without its chroma plane",
     [](Params& p) { desc_of(p.in_curr).num_planes = 1; },
     MCNR_ERR,
     {"Planes do not hold the picture\n", "Invalid current image\n"}},
    {"a current quarter too high",
     [](Params& p) { desc_of(p.in_curr_ds).height = 34; },
     MCNR_ERR,
     {"Unexpected height: 34\n", "Invalid current ds image\n"}},
    {"a recursive frame too narrow",
     [](Params& p) { desc_of(p.in_iir).width = 254; },
     MCNR_ERR,
     {"Unexpected width: 254\n", "Invalid in iir image\n"}},
    {"a next recursive frame in NV21",
     [](Params& p) { desc_of(p.out_iir).fmt = IMAGE_FMT_NV21; },
     MCNR_ERR,
     {"Unexpected format: 4\n", "Invalid out iir image\n"}},
    {"a recursive quarter too wide",
     [](Params& p) { desc_of(p.in_iir_ds).width = 65; },
     MCNR_ERR,
     {"Unexpected width: 65\n", "Invalid iir ds image\n"}},
    {"a recursive quarter too low",
     [](Params& p) { desc_of(p.in_iir_ds).height = 31; },
     MCNR_ERR,
     {"Unexpected height: 31\n", "Invalid iir ds image\n"}},
    {"a field a column short",
     [](Params& p) { const_cast<mv_field_t*>(p.mv_field)->width = 7; },
     MCNR_ERR,
     {"MV field too small\n"}},
    {"a field a row short",
     [](Params& p) { const_cast<mv_field_t*>(p.mv_field)->height = 3; },
     MCNR_ERR,
     {"MV field too small\n"}},
    {"a table one short",
     [](Params& p) { p.gaussian_lut_size = 63; },
     MCNR_ERR,
     {"Invalid gaussian lut size\n"}},
    {"a table one long",
     [](Params& p) { p.gaussian_lut_size = 65; },
     MCNR_ERR,
     {"Invalid gaussian lut size\n"}},
    {"scratch a byte short",
     [](Params& p) { --p.scratch_size; },
     MCNR_ERR,
     {"Scratch buffer too small\n"}},
    {"no scratch", [](Params& p) { p.scratch = nullptr; }, MCNR_ERR, {"Invalid scratch\n"}},
    {"an output too high",
     [](Params& p) { desc_of(p.out).height = 130; },
     MCNR_ERR,
     {"Unexpected height: 130\n", "Invalid output image\n"}},
    {"a recursive frame whose chroma rows are too short",
     [](Params& p) { desc_of(p.in_iir).plane_desc[1].width = 254; },
     MCNR_ERR,
     {"Planes do not hold the picture\n", "Invalid in iir image\n"}},
    // Weights are in 64ths: beyond 64 the vector form's lanes would overflow.
    {"the last table weight above 64",
     [](Params& p) { p.gaussian_lut[MCNR_GAUSSIAN_LUT_SIZE - 1] = 65; },
     MCNR_ERR,
     {"Gaussian lut weight above 64\n"}},
    {"a luma blend above 64",
     [](Params& p) { p.luma_blend = 65; },
     MCNR_ERR,
     {"Luma blend above 64\n"}},
    {"a chroma blend above 64",
     [](Params& p) { p.chroma_blend = 65; },
     MCNR_ERR,
     {"Chroma blend above 64\n"}},
};

TEST(FilterEntry, RefusesABrokenRuleBeforeWritingAnything) {
  for (const Breakage& breakage : kBreakages) {
    EntryCall call{256, 128};
    const std::vector<uint8_t> before = call.written();
    Params params = call.params;
    breakage.apply(params);

    LogCapture log;
    EXPECT_EQ(mcnr_algo_main_ds_sad_32x32(&params), breakage.ret) << breakage.what;
    std::vector<std::string> lines = breakage.lines;
    lines.push_back(kInvalid);
    EXPECT_THAT(log.take(), ElementsAreArray(lines)) << breakage.what;
    EXPECT_EQ(call.written(), before) << breakage.what;
  }
}

TEST(FilterEntry, RefusesANullBlockAndAPoolWithoutWorkers) {
  LogCapture log;
  EXPECT_EQ(mcnr_algo_main_ds_sad_32x32(nullptr), MCNR_ERR_NULL_ARG);
  EXPECT_THAT(log.take(), ElementsAreArray({kInvalid}));

  EntryCall call{256, 128};
  mcnr_thread_pool_t empty{};
  call.params.thread_pool = &empty;
  EXPECT_EQ(mcnr_algo_main_ds_sad_32x32(&call.params), MCNR_ERR);
  EXPECT_THAT(log.take(),
              testing::ElementsAre("At least one thread is required to run MCNR\n", kInvalid));
}

// The scratch for n workers is a record per worker and an alignment margin. Counted in 32 bits,
// the smallest count whose records pass 2^32 bytes would ask for less than two records.
TEST(FilterEntry, RefusesAThreadCountWhoseScratchSizeWouldWrap) {
  EntryCall call{256, 128};
  const uint32_t margin = mcnr_algo_main_ds_sad_32x32_get_scratch_size(256, 128, 0);
  const uint32_t record = mcnr_algo_main_ds_sad_32x32_get_scratch_size(256, 128, 1) - margin;
  const uint32_t wrapping_count = static_cast<uint32_t>((uint64_t{1} << 32) / record + 1);
  const auto wrapped = static_cast<uint32_t>(uint64_t{wrapping_count} * record + margin);
  ASSERT_LT(wrapped, call.params.scratch_size);
  call.params.num_threads = wrapping_count;

  LogCapture log;
  EXPECT_EQ(mcnr_algo_main_ds_sad_32x32(&call.params), MCNR_ERR);
  EXPECT_THAT(log.take(), testing::ElementsAre("Scratch buffer too small\n", kInvalid));
}

// Blocks that just meet the rules pass and are filtered as the scalar form filters them. A last
// partial block of 16 columns or rows needs no vector of its own, and quarter-size images are
// rounded down. The field's last vector ends at a guard page: neither form reads beyond it.
TEST(FilterEntry, FiltersABlockThatJustMeetsTheRules) {
  for (const auto& [width, height] : {std::pair{256u, 128u}, {272u, 144u}, {258u, 130u}}) {
    EntryCall call{width, height};
    const uint32_t columns = width / 32, rows = height / 32;
    GuardedBuffer vectors{columns * rows * sizeof(mv_t)};
    call.frames.field = {columns, rows, columns, reinterpret_cast<mv_t*>(vectors.data())};
    call.params.scratch_size =
        mcnr_algo_main_ds_sad_32x32_get_scratch_size(width, height, kWorkers);
    std::mt19937 random{width};
    for (uint32_t i = 0; i < columns * rows; ++i) {
      call.frames.field.ptr[i] = {static_cast<int8_t>(random() % 33 - 16),
                                  static_cast<int8_t>(random() % 33 - 16)};
    }

    ASSERT_EQ(mcnr_algo_main_ds_sad_32x32(&call.params), MCNR_OK) << width << "x" << height;
    const std::vector<uint8_t> vector_form = call.written();
    ASSERT_EQ(mcnr_algo_main_ds_sad_32x32_ref(&call.params), MCNR_OK);
    EXPECT_EQ(vector_form, call.written()) << width << "x" << height;
  }
}

// A frame without rows passes, and the vector form filters nothing of it: the outputs, empty
// between guard pages, are not touched, and the frame SAD is 0.
TEST(FilterEntry, FiltersAFrameWithoutRows) {
  EntryCall call{256, 0};
  mv_t none{};  // The field has no row, but an address.
  call.frames.field.ptr = &none;
  ASSERT_EQ(mcnr_algo_main_ds_sad_32x32(&call.params), MCNR_OK);
  EXPECT_EQ(call.frames.frame_sad, 0u);
}

// The bytes of an image's picture, which its planes may exceed: luma rows, then chroma rows.
std::vector<uint8_t> picture_of(GuardedImage& image) {
  const image_fmt_desc_t& desc = image.get()->base.fmt_desc;
  std::vector<uint8_t> bytes;
  for (const auto& [plane, rows] : {std::pair{kY, desc.height}, {kUV, desc.height / 2}}) {
    for (uint32_t y = 0; y < rows; ++y) {
      for (uint32_t x = 0; x < desc.width; ++x) bytes.push_back(image.at(plane, x, y));
    }
  }
  return bytes;
}

// Planes may be larger than their share of the picture. Both forms filter the picture alone, as
// they do when the planes are just its share: with vectors that lead out at the right and the
// bottom, nothing beyond the picture is one of its pixels or cells.
TEST(FilterEntry, FiltersThePictureOfPlanesLargerThanIt) {
  constexpr uint32_t kWidth = 256, kHeight = 128, kMoreColumns = 64, kMoreRows = 2;
  using Form = int (*)(const Params*);
  for (const Form form : {mcnr_algo_main_ds_sad_32x32, mcnr_algo_main_ds_sad_32x32_ref}) {
    EntryCall call{kWidth, kHeight};
    for (mv_t& mv : call.frames.vectors) mv = {12, 10};
    for (uint32_t i = 0; i < MCNR_GAUSSIAN_LUT_SIZE; ++i) call.frames.gaussian_lut[i] = 64 - i;
    ASSERT_EQ(form(&call.params), MCNR_OK);
    const uint32_t want_sad = call.frames.frame_sad;
    const std::vector<uint8_t> want_out = picture_of(call.frames.out);
    const std::vector<uint8_t> want_out_iir = picture_of(call.frames.out_iir);

    // The same pictures: the full-size ones in larger images of their own, the others with their
    // planes grown into their padding (the recursive frame's chroma rows end its buffer).
    GuardedImage curr{IMAGE_FMT_NV12, kWidth + kMoreColumns, kHeight + kMoreRows, 7},
        out{IMAGE_FMT_NV12, kWidth + kMoreColumns, kHeight + kMoreRows, 8},
        out_iir{IMAGE_FMT_NV12, kWidth + kMoreColumns, kHeight + kMoreRows, 9};
    for (GuardedImage* image : {&curr, &out, &out_iir}) {
      desc_of(image->get()).width = kWidth;
      desc_of(image->get()).height = kHeight;
    }
    for (const auto& [plane, rows] : {std::pair{kY, kHeight}, {kUV, kHeight / 2}}) {
      for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
          curr.at(plane, x, y) = call.frames.curr.at(plane, x, y);
        }
      }
    }
    image_plane_desc_t* iir_planes = desc_of(call.params.in_iir).plane_desc;
    iir_planes[kY].width += kMoreColumns;
    iir_planes[kY].height += kMoreRows;
    iir_planes[kUV].width += kMoreColumns / 2;
    for (const image_t* ds : {call.params.in_curr_ds, call.params.in_iir_ds}) {
      desc_of(ds).plane_desc[0].width += kMoreColumns / 4;
      desc_of(ds).plane_desc[0].height += kMoreRows;
    }
    Params params = call.params;
    params.in_curr = curr.get();
    params.out = out.get();
    params.out_iir = out_iir.get();

    ASSERT_EQ(form(&params), MCNR_OK);
    EXPECT_EQ(call.frames.frame_sad, want_sad);
    EXPECT_TRUE(picture_of(out) == want_out);
    EXPECT_TRUE(picture_of(out_iir) == want_out_iir);
  }
}

TEST(FilterEntry, AnswersTheMemoryQueriesForTheVectorForm) {
  const struct {
    uint32_t width, height;
    mcnr_algo_image_pad_params_t ds;
  } cases[] = {{1920, 1080, {13, 33, 13}}, {1922, 1082, {13, 34, 14}}};
  for (const auto& [width, height, ds] : cases) {
    mcnr_algo_image_pad_params_t pad;
    mcnr_algo_main_ds_sad_32x32_get_ds_pad_params(width, height, &pad);
    EXPECT_EQ(pad.padding_top, ds.padding_top);
    EXPECT_EQ(pad.padding_right, ds.padding_right);
    EXPECT_EQ(pad.padding_bot, ds.padding_bot);
    mcnr_algo_main_ds_sad_32x32_get_iir_pad_params(width, height, &pad);
    EXPECT_EQ(pad.padding_top, 48u);
    EXPECT_EQ(pad.padding_right, 128u);
    EXPECT_EQ(pad.padding_bot, 48u);
  }
  EXPECT_EQ(mcnr_algo_main_ds_sad_32x32_get_scratch_size(1920, 1080, 4), 148'608u);

  std::vector<uint8_t> bytes(64, 0x5a);
  buf_desc_t buf{.fd = -1, .ptr = bytes.data(), .size = 60};
  const mcnr_algo_image_pad_desc_t pad_desc{};
  mcnr_algo_main_ds_sad_32x32_init_iir_pad_buf(&buf, nullptr, nullptr);
  EXPECT_EQ(bytes, std::vector<uint8_t>(64, 0x5a));
  mcnr_algo_main_ds_sad_32x32_init_ds_pad_buf(&buf, nullptr, &pad_desc);
  std::vector<uint8_t> zeroed(64, 0);
  std::fill(zeroed.begin() + 60, zeroed.end(), 0x5a);
  EXPECT_EQ(bytes, zeroed);
}

}  // namespace
}  // namespace mcnr::test
