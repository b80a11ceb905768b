// The vector form against the scalar form: the same output, next recursive frame and frame SAD on
// every back end and for 1 to 8 threads, on seeded random frames.
//
// Each case lays the padded images out as the engine does, exactly as large as the memory queries
// ask and flush with a guard page at one end (the end or, for odd seeds, the start), with random
// bytes in the padding. Vectors cover all phases in the search range, and some reach as far as
// their bytes do. The scores spread over the whole Gaussian table, whose entries are random.

#include <gmock/gmock.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_ref.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_zsu.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/backend_test.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kStrideAlignment = 128;
constexpr int kMaxThreads = MCNR_THREAD_POOL_MAX_THREADS;

constexpr uint32_t kY = IMAGE_FMT_NV12_PLANE_Y;
constexpr uint32_t kUV = IMAGE_FMT_NV12_PLANE_UV;

uint32_t align_up(uint32_t value, uint32_t unit) { return (value + unit - 1) / unit * unit; }
uint32_t round_even(uint32_t value) { return (value + 1) & ~1u; }

// A picture inside a padded buffer, laid out as the engine lays out its recursive and quarter-size
// images: even paddings, rows 128-byte multiples apart, chroma padded by half the rows.
class PaddedImage {
 public:
  PaddedImage(bool nv12, uint32_t width, uint32_t height, const mcnr_algo_image_pad_params_t& pad,
              uint32_t seed)
      : top_{round_even(pad.padding_top)},
        bottom_{round_even(pad.padding_bot)},
        stride_{align_up(width + round_even(pad.padding_right), kStrideAlignment)},
        rows_{height + top_ + bottom_},
        buffer_{stride_ * rows_ * (nv12 ? 3 : 2) / 2, seed,
                seed % 2 ? GuardedBuffer::Flush::kStart : GuardedBuffer::Flush::kEnd} {
    image_fmt_desc_t fmt;
    const uint32_t scanlines = height + bottom_ + (nv12 ? top_ / 2 : 0);
    EXPECT_EQ(nv12 ? image_fmt_nv12_get_desc(width, height, stride_, scanlines, &fmt)
                   : image_fmt_nv12_y_get_desc(width, height, stride_, scanlines, &fmt),
              0);
    const uint32_t offset = top_ * stride_;
    const buf_desc_t buf{.fd = -1, .ptr = buffer_.data() + offset, .size = buffer_.size() - offset};
    EXPECT_EQ(image_init(&image_, &fmt, &buf), 0);
  }

  image_t* get() { return &image_; }
  uint8_t* row(uint32_t plane, uint32_t y) {
    return image_get_plane_ptr(&image_, plane) + y * stride_;
  }

 private:
  uint32_t top_, bottom_, stride_, rows_;
  GuardedBuffer buffer_;
  image_t image_;
};

// A frame without padding, rows back to back, ending at a guard page or a few bytes before one.
class TightImage {
 public:
  // `slack` spare bytes between the picture and the guard page after it, which move the picture's
  // start off a cache line's when they are not a multiple of one; `chroma_gap` bytes after each
  // chroma row, which give the chroma rows a stride of their own.
  TightImage(uint32_t width, uint32_t height, uint32_t seed, uint32_t slack = 0,
             uint32_t chroma_gap = 0)
      : width_{width},
        height_{height},
        chroma_stride_{width + chroma_gap},
        buffer_{width * height + chroma_stride_ * height / 2 + slack, seed} {
    image_fmt_desc_t fmt;
    EXPECT_EQ(image_fmt_nv12_get_desc_tp(width, height, &fmt), 0);
    fmt.plane_desc[kUV].stride = chroma_stride_;
    const buf_desc_t buf{.fd = -1, .ptr = buffer_.data(), .size = buffer_.size() - slack};
    EXPECT_EQ(image_init(&image_, &fmt, &buf), 0);
  }

  image_t* get() { return &image_; }

  // The bytes of a plane, row after row.
  std::vector<uint8_t> plane(uint32_t plane) const {
    if (plane == kY) return {buffer_.data(), buffer_.data() + width_ * height_};
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < height_ / 2; ++y) {
      const uint8_t* row = buffer_.data() + width_ * height_ + y * chroma_stride_;
      rows.insert(rows.end(), row, row + width_);
    }
    return rows;
  }

 private:
  uint32_t width_, height_, chroma_stride_;
  GuardedBuffer buffer_;
  image_t image_;
};

// Names the first byte where two planes of `row_bytes` a row differ.
testing::AssertionResult same_plane(const std::vector<uint8_t>& got,
                                    const std::vector<uint8_t>& want, uint32_t row_bytes) {
  const auto [differs, expected] = std::mismatch(got.begin(), got.end(), want.begin());
  if (differs == got.end()) return testing::AssertionSuccess();
  const size_t at = differs - got.begin();
  return testing::AssertionFailure() << "byte " << at % row_bytes << " of row " << at / row_bytes
                                     << " is " << int{*differs} << ", not " << int{*expected};
}

mcnr_algo_image_pad_params_t iir_padding(uint32_t width, uint32_t height) {
  mcnr_algo_image_pad_params_t pad;
  mcnr_algo_main_ds_sad_32x32_zsu_get_iir_pad_params(width, height, &pad);
  return pad;
}

mcnr_algo_image_pad_params_t ds_padding(uint32_t width, uint32_t height) {
  mcnr_algo_image_pad_params_t pad;
  mcnr_algo_main_ds_sad_32x32_zsu_get_ds_pad_params(width, height, &pad);
  return pad;
}

struct Case {
  uint32_t width;
  uint32_t height;
  uint32_t extra_columns;  // Of the motion field beyond what the filter needs.
  uint32_t extra_rows;
  enum Vectors {
    kInReach,
    kSomeFar,
    kExtreme,
    kPaired
  } vectors;  // Within the search range, a quarter anywhere, all at the int8 ends, or in pairs
              // of blocks (make_vectors).
  uint32_t seed;
};

// What the vector form runs on.
struct VectorRun {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  uint32_t threads = 1;
  mcnr_thread_pool_t* pool = nullptr;
};

// One filter call's inputs and both forms' outputs.
class Frames {
 public:
  explicit Frames(const Case& c)
      : width_{c.width},
        height_{c.height},
        random_{c.seed},
        curr_{c.width, c.height, c.seed},
        iir_{true, c.width, c.height, iir_padding(c.width, c.height), c.seed + 1},
        curr_ds_{false, c.width / 4, c.height / 4, ds_padding(c.width, c.height), c.seed + 2},
        iir_ds_{false, c.width / 4, c.height / 4, ds_padding(c.width, c.height), c.seed + 3},
        field_width_{(c.width + 15) / 32 + c.extra_columns},
        field_height_{(c.height + 15) / 32 + c.extra_rows},
        vectors_(size_t{field_stride()} * field_height_) {
    make_scores_spread();
    make_vectors(c.vectors);
    for (uint8_t& entry : gaussian_lut_) entry = pick(0, kOne);
    luma_blend_ = pick(0, kOne);
    chroma_blend_ = pick(0, kOne);
    sad_thresh_ = pick(0, 300);
  }

  // Runs a form into a fresh pair of output frames; returns the frame SAD.
  template <class Form>
  uint32_t run(Form form, TightImage& out, TightImage& out_iir, VectorRun scratch = {}) {
    const mv_field_t field{field_width_, field_height_, field_stride(), vectors_.data()};
    uint32_t frame_sad = 0xdead'beef;
    const mcnr_algo_main_ds_sad_32x32_params_t params{.in_curr = curr_.get(),
                                                      .in_curr_ds = curr_ds_.get(),
                                                      .in_iir = iir_.get(),
                                                      .out_iir = out_iir.get(),
                                                      .in_iir_ds = iir_ds_.get(),
                                                      .mv_field = &field,
                                                      .num_threads = scratch.threads,
                                                      .gaussian_lut = gaussian_lut_.data(),
                                                      .gaussian_lut_size = MCNR_GAUSSIAN_LUT_SIZE,
                                                      .luma_blend = luma_blend_,
                                                      .chroma_blend = chroma_blend_,
                                                      .sad_thresh = sad_thresh_,
                                                      .scratch = scratch.bytes,
                                                      .scratch_size = scratch.size,
                                                      .out = out.get(),
                                                      .curr_frame_sad = &frame_sad,
                                                      .thread_pool = scratch.pool};
    EXPECT_EQ(form(&params), MCNR_OK);
    return frame_sad;
  }

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  std::string describe() const {
    char text[96];
    std::snprintf(text, sizeof text, "%ux%u, field %ux%u, thresh %u, blends %u %u", width_, height_,
                  field_width_, field_height_, sad_thresh_, luma_blend_, chroma_blend_);
    return text;
  }

 private:
  static constexpr int kOne = 64;

  int pick(int low, int high) { return std::uniform_int_distribution{low, high}(random_); }

  // The previous quarter-size luma is the current one with noise whose amplitude changes from row
  // to row, so that scores range from 0 to beyond the table's end.
  void make_scores_spread() {
    const uint32_t ds_width = width_ / 4;
    for (uint32_t y = 0; y < height_ / 4; ++y) {
      const int amplitude = pick(0, 90);
      for (uint32_t x = 0; x < ds_width; ++x) {
        const int curr = curr_ds_.row(0, y)[x];
        iir_ds_.row(0, y)[x] =
            static_cast<uint8_t>(std::clamp(curr + pick(-amplitude, amplitude), 0, 255));
      }
    }
  }

  // Every phase pair in turn within the search range, or further. Every third column repeats the
  // vector of the row above, and the column after it that of its left, or one that differs from it
  // in one part: blocks there have one vector for both candidates, two of them side by side, the
  // same or not.
  //
  // Paired, two blocks side by side share one vector in reach, down the whole field: the second of
  // each pair spreads the scores that the first kept, every phase pair in turn.
  void make_vectors(Case::Vectors kind) {
    const size_t stride = field_stride();
    constexpr int kEnds[] = {-128, -127, -97, -49, 49, 97, 126, 127};
    for (size_t i = 0; i < vectors_.size(); ++i) {
      if (kind == Case::kPaired) {
        const size_t column = i % stride;
        const auto phases = static_cast<int>(column / 2);
        if (i >= stride) {
          vectors_[i] = vectors_[i - stride];
        } else if (column % 2) {
          vectors_[i] = vectors_[i - 1];
        } else {
          vectors_[i] = {static_cast<int8_t>(pick(-6, 5) * 4 + phases % 4),
                         static_cast<int8_t>(pick(-3, 2) * 4 + phases / 4 % 4)};
        }
        continue;
      }
      int x = pick(-24, 23) * 4 + static_cast<int>(i % 4);
      int y = pick(-12, 11) * 4 + static_cast<int>(i / 4 % 4);
      if (kind == Case::kExtreme || (kind == Case::kSomeFar && pick(0, 3) == 0)) {
        x = kind == Case::kExtreme ? kEnds[pick(0, 7)] : pick(-128, 127);
        y = kind == Case::kExtreme ? kEnds[pick(0, 7)] : pick(-128, 127);
      }
      vectors_[i] = {static_cast<int8_t>(x), static_cast<int8_t>(y)};
      if (i >= stride && i % stride % 3 == 0) vectors_[i] = vectors_[i - stride];
      if (i % stride % 3 == 1) {
        vectors_[i] = vectors_[i - 1];
        const size_t pair = i % stride / 3;
        if (pair % 3 == 1) vectors_[i].y = static_cast<int8_t>(vectors_[i].y ^ 1);
        if (pair % 3 == 2) vectors_[i].x = static_cast<int8_t>(vectors_[i].x ^ 1);
      }
    }
  }

  // Rows of the motion field lie three vectors further apart than its width: the filter must go by
  // the stride.
  uint32_t field_stride() const { return field_width_ + 3; }

  uint32_t width_, height_;
  std::mt19937 random_;
  TightImage curr_;
  PaddedImage iir_, curr_ds_, iir_ds_;
  uint32_t field_width_, field_height_;
  std::vector<mv_t> vectors_;
  std::array<uint8_t, MCNR_GAUSSIAN_LUT_SIZE> gaussian_lut_;
  uint32_t luma_blend_, chroma_blend_, sad_thresh_;
};

// Widths with every shape of the walk's right end (2 to 5 blocks after the last window, and a
// multiple of 128), heights with short and full last strips, and fields larger than needed.
// Vectors beyond the search range are safe: the guard pages at either end of the padded images
// catch any read outside them.
constexpr Case kCases[] = {
    {128, 64, 0, 0, Case::kInReach, 1},     {136, 48, 0, 0, Case::kSomeFar, 2},
    {176, 80, 1, 0, Case::kInReach, 3},     {200, 96, 0, 1, Case::kSomeFar, 4},
    {232, 112, 0, 0, Case::kInReach, 5},    {256, 128, 0, 0, Case::kExtreme, 6},
    {264, 130, 2, 2, Case::kInReach, 7},    {296, 144, 0, 0, Case::kSomeFar, 8},
    {328, 100, 0, 0, Case::kInReach, 9},    {360, 176, 1, 1, Case::kExtreme, 10},
    {384, 152, 0, 0, Case::kInReach, 11},   {400, 210, 0, 0, Case::kSomeFar, 12},
    {648, 242, 0, 0, Case::kInReach, 13},   {720, 196, 0, 0, Case::kSomeFar, 14},
    {1312, 136, 0, 0, Case::kInReach, 15},  {1280, 72, 0, 0, Case::kExtreme, 16},
    {1920, 1080, 0, 0, Case::kSomeFar, 17}, {264, 130, 0, 0, Case::kExtreme, 18},
    {8, 8, 0, 0, Case::kSomeFar, 19},       {16, 16, 0, 0, Case::kSomeFar, 20},
    {24, 18, 0, 0, Case::kSomeFar, 21},     {48, 34, 0, 0, Case::kSomeFar, 22},
    {64, 50, 0, 0, Case::kSomeFar, 23},     {96, 20, 1, 1, Case::kExtreme, 24},
    {112, 100, 0, 0, Case::kSomeFar, 25},   {130, 66, 0, 0, Case::kSomeFar, 26},
    {1152, 136, 0, 0, Case::kPaired, 27},
};

class FilterCompareTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(mcnr_thread_pool_init(&pool_, kMaxThreads, nullptr, 0), 0);
    pool_ready_ = true;
  }
  void TearDown() override {
    if (pool_ready_) mcnr_thread_pool_destroy(&pool_);
  }

  LogCapture log_;  // The single-threaded form logs its cycles.
  mcnr_thread_pool_t pool_{};
  bool pool_ready_ = false;
};

TEST_P(FilterCompareTest, EqualsTheScalarForm) {
  for (const Case& c : kCases) {
    Frames frames{c};
    SCOPED_TRACE(frames.describe() + ", seed " + std::to_string(c.seed));
    TightImage ref_out{frames.width(), frames.height(), 10},
        ref_out_iir{frames.width(), frames.height(), 11};
    const uint32_t ref_sad = frames.run(mcnr_algo_main_ds_sad_32x32_ref, ref_out, ref_out_iir);
    auto expect_same_outputs = [&](const TightImage& out, const TightImage& out_iir) {
      EXPECT_TRUE(same_plane(out.plane(kY), ref_out.plane(kY), c.width)) << "out, luma";
      EXPECT_TRUE(same_plane(out.plane(kUV), ref_out.plane(kUV), c.width)) << "out, chroma";
      EXPECT_TRUE(same_plane(out_iir.plane(kY), ref_out_iir.plane(kY), c.width)) << "out_iir, luma";
      EXPECT_TRUE(same_plane(out_iir.plane(kUV), ref_out_iir.plane(kUV), c.width))
          << "out_iir, chroma";
    };

    const uint32_t scratch_size =
        mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(c.width, c.height, kMaxThreads);
    GuardedBuffer scratch{scratch_size, c.seed};
    for (uint32_t threads = 1; threads <= kMaxThreads; ++threads) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      // Outputs on cache lines and off them, each with the other either way: the vector form
      // writes each one as its rows lie.
      constexpr uint32_t kOffLine = 16;
      TightImage out{frames.width(), frames.height(), 20, threads % 4 < 2 ? 0 : kOffLine},
          out_iir{frames.width(), frames.height(), 21, threads % 2 ? 0 : kOffLine};
      const uint32_t sad = frames.run(mcnr_algo_main_ds_sad_32x32_zsu, out, out_iir,
                                      {scratch.data(), scratch_size, threads, &pool_});
      EXPECT_EQ(sad, ref_sad);
      expect_same_outputs(out, out_iir);
      if (HasFailure()) return;
    }

    // The single-threaded forms, on one record, with chroma rows of the output a stride of their
    // own that leaves them off the lines (and off the vectors) where its luma rows lie on them.
    constexpr uint32_t kChromaGap = 8;
    TightImage out{frames.width(), frames.height(), 30, 0, kChromaGap},
        out_iir{frames.width(), frames.height(), 31};
    EXPECT_EQ(
        frames.run(mcnr_algo_main_ds_sad_32x32_zsu_, out, out_iir, {scratch.data(), scratch_size}),
        ref_sad);
    expect_same_outputs(out, out_iir);
    if (HasFailure()) return;
  }
}

INSTANTIATE_FOR_BACKENDS(FilterCompareTest);

// The driver around the strips: the thread count it takes from the caller and the pool.
class FilterDriverTest : public testing::Test {
 protected:
  static constexpr uint32_t kPoolThreads = 4;

  void SetUp() override { ASSERT_EQ(mcnr_thread_pool_init(&pool_, kPoolThreads, nullptr, 0), 0); }
  void TearDown() override { mcnr_thread_pool_destroy(&pool_); }

  // On the fixture's pool unless another is given.
  uint32_t run(uint32_t threads, TightImage& out, TightImage& out_iir,
               mcnr_thread_pool_t* pool = nullptr) {
    scratch_size_ = mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(kCase.width, kCase.height, 8);
    scratch_ = std::make_unique<GuardedBuffer>(scratch_size_);
    return frames_.run(
        [this](const mcnr_algo_main_ds_sad_32x32_params_t* params) {
          result_ = mcnr_algo_main_ds_sad_32x32_zsu(params);
          return MCNR_OK;
        },
        out, out_iir, {scratch_->data(), scratch_size_, threads, pool ? pool : &pool_});
  }

  static constexpr Case kCase{264, 130, 0, 0, Case::kInReach, 3};
  Frames frames_{kCase};
  LogCapture log_;
  mcnr_thread_pool_t pool_{};
  std::unique_ptr<GuardedBuffer> scratch_;
  uint32_t scratch_size_ = 0;
  int result_ = -1;
};

TEST_F(FilterDriverTest, RefusesNoThreadsAndNoParametersAndPassesOnThePoolsRefusal) {
  TightImage out{kCase.width, kCase.height, 1}, out_iir{kCase.width, kCase.height, 2};
  const std::vector<uint8_t> untouched = out.plane(kY);
  EXPECT_EQ(run(0, out, out_iir), 0xdead'beef);
  EXPECT_EQ(result_, MCNR_ERR);
  EXPECT_EQ(out.plane(kY), untouched);
  EXPECT_THAT(log_.take(),
              testing::Contains(testing::HasSubstr("At least one thread is required to run.\n")));
  EXPECT_EQ(mcnr_algo_main_ds_sad_32x32_zsu(nullptr), MCNR_ERR_NULL_ARG);

  // A pool without workers refuses the work, whose result is the driver's, with nothing written.
  mcnr_thread_pool_t empty{};
  EXPECT_EQ(run(1, out, out_iir, &empty), 0xdead'beef);
  EXPECT_EQ(result_, MCNR_ERR);
  EXPECT_EQ(out.plane(kY), untouched);
  EXPECT_THAT(log_.take(), testing::Contains(testing::HasSubstr(
                               "Unable to execute MCNR DS task on the thread pool, ret: 1\n")));
}

TEST_F(FilterDriverTest, TakesNoMoreThreadsThanThePoolHas) {
  TightImage ref_out{kCase.width, kCase.height, 1}, ref_out_iir{kCase.width, kCase.height, 2};
  const uint32_t ref_sad = frames_.run(mcnr_algo_main_ds_sad_32x32_ref, ref_out, ref_out_iir);
  for (const uint32_t threads : {kPoolThreads + 1, kPoolThreads + 2}) {
    SCOPED_TRACE(threads);
    TightImage out{kCase.width, kCase.height, 3}, out_iir{kCase.width, kCase.height, 4};
    EXPECT_EQ(run(threads, out, out_iir), ref_sad);
    EXPECT_EQ(result_, MCNR_OK);
    EXPECT_TRUE(same_plane(out.plane(kUV), ref_out.plane(kUV), kCase.width));
    EXPECT_THAT(log_.take(), testing::Contains(testing::HasSubstr(
                                 "Number of threads " + std::to_string(threads) +
                                 " requested for use is too high, using 4 units instead.")));
  }
}

// The debug form walks the strips on the calling thread and names the frame width by height.
TEST_F(FilterDriverTest, DebugFormFiltersAsTheScalarFormAndNamesTheFrame) {
  TightImage ref_out{kCase.width, kCase.height, 1}, ref_out_iir{kCase.width, kCase.height, 2};
  const uint32_t ref_sad = frames_.run(mcnr_algo_main_ds_sad_32x32_ref, ref_out, ref_out_iir);
  scratch_size_ = mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(kCase.width, kCase.height, 1);
  scratch_ = std::make_unique<GuardedBuffer>(scratch_size_);
  TightImage out{kCase.width, kCase.height, 3}, out_iir{kCase.width, kCase.height, 4};
  EXPECT_EQ(frames_.run(mcnr_algo_main_ds_sad_32x32_zsu_debug, out, out_iir,
                        {scratch_->data(), scratch_size_}),
            ref_sad);
  EXPECT_TRUE(same_plane(out.plane(kY), ref_out.plane(kY), kCase.width));
  EXPECT_TRUE(same_plane(out_iir.plane(kUV), ref_out_iir.plane(kUV), kCase.width));
  const std::vector<std::string> lines{"Running opt from 0x0 to 264x130\n",
                                       "Curr frame sad: " + std::to_string(ref_sad) + "\n"};
  EXPECT_THAT(log_.take(), testing::IsSupersetOf(lines));
}

TEST(FilterMemoryTest, ScratchGrowsByARecordPerThreadWithoutWrapping) {
  constexpr struct {
    uint32_t threads;
    uint32_t size;
  } kSizes[] = {{0, 128},     {1, 37'248},           {4, 148'608},
                {8, 297'088}, {115'705, UINT32_MAX}, {UINT32_MAX, UINT32_MAX}};
  for (const auto& [threads, size] : kSizes) {
    EXPECT_EQ(mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(1920, 1080, threads), size)
        << threads << " threads";
  }
}

TEST(FilterMemoryTest, PaddingCoversTheReachOfTheWindows) {
  constexpr struct {
    uint32_t width, height;
    mcnr_algo_image_pad_params_t ds;
  } kPaddings[] = {{1920, 1080, {13, 33, 13}},
                   {1922, 1082, {13, 34, 14}},
                   {256, 129, {13, 33, 13}},
                   {258, 131, {13, 34, 14}},
                   // Sizes whose sum with the reach passes 31 bits, and 32.
                   {0x7fff'fffe, 0x7fff'fffe, {13, 34, 14}},
                   {UINT32_MAX, UINT32_MAX, {13, 34, 14}}};
  for (const auto& [width, height, ds] : kPaddings) {
    const mcnr_algo_image_pad_params_t got = ds_padding(width, height);
    EXPECT_EQ(got.padding_top, ds.padding_top) << width << "x" << height;
    EXPECT_EQ(got.padding_right, ds.padding_right) << width << "x" << height;
    EXPECT_EQ(got.padding_bot, ds.padding_bot) << width << "x" << height;
    const mcnr_algo_image_pad_params_t iir = iir_padding(width, height);
    EXPECT_EQ(iir.padding_top, 48u);
    EXPECT_EQ(iir.padding_right, 128u);
    EXPECT_EQ(iir.padding_bot, 48u);
  }
}

TEST(FilterMemoryTest, PadBuffersAreZeroedOnlyWithADescriptor) {
  std::vector<uint8_t> bytes(1000, 7);
  buf_desc_t buf{.fd = -1, .ptr = bytes.data(), .size = 999};
  const mcnr_algo_image_pad_desc_t desc{};
  mcnr_algo_main_ds_sad_32x32_zsu_init_ds_pad_buf(&buf, nullptr, nullptr);
  EXPECT_EQ(bytes, std::vector<uint8_t>(1000, 7));
  mcnr_algo_main_ds_sad_32x32_zsu_init_iir_pad_buf(&buf, nullptr, &desc);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 999);
  EXPECT_EQ(bytes[999], 7);
}

}  // namespace
}  // namespace mcnr::test
