/*
 * Checks the downscaling of luma by 4 in both directions against a plain model that halves the
 * plane twice. GuardedImage supplies inputs and outputs full of random bytes, and plain_ds_4x
 * turns the output's state before a call into the bytes expected after it, so one comparison
 * covers both the pixels and the padding around them. The parameterized tests run this for every
 * back end, for single images and for pairs, on pools of different sizes. The remaining tests
 * cover refusals, which must leave the output alone and, except for null arguments, log one line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_algo_ds_4x.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/mcnr_algo_ds_4x_two.h"
#include "support/backend_test.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/thread_pool.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

// The ratio for each direction, so an output has one sixteenth of the input's pixels.
constexpr uint32_t kScale = 4;

// An image over guarded random bytes: its row padding and the rows it reserves below the picture
// hold garbage.
class GuardedImage {
 public:
  using Builder = int (*)(uint32_t, uint32_t, uint32_t, uint32_t, image_fmt_desc_t*);

  // The builder lays out the planes first, and the buffer is then made exactly as large as they
  // need. A read or write past the last plane therefore runs into the guard instead of other data.
  GuardedImage(Builder build, uint32_t width, uint32_t height, uint32_t stride, uint32_t scanlines,
               uint32_t seed) {
    EXPECT_EQ(build(width, height, stride, scanlines, &desc_), 0);
    memory_.emplace(image_fmt_desc_get_total_plane_size(&desc_), seed);
    buf_desc_t buf;
    buf_desc_init(&buf, -1, memory_->data(), memory_->size(), 0, 0);
    EXPECT_EQ(image_init(&image, &desc_, &buf), 0);
  }

  uint8_t* luma() const { return image_get_plane_ptr(&image, 0); }
  uint32_t stride() const { return desc_.plane_desc[0].stride; }
  // Takes in all planes and their padding, not just the visible luma, so a stray write anywhere in
  // the buffer shows up in a comparison.
  std::vector<uint8_t> bytes() const {
    return {memory_->data(), memory_->data() + memory_->size()};
  }

  image_t image;

 private:
  image_fmt_desc_t desc_;
  // Optional because its size is known only after the builder has filled desc_. The image points
  // into this memory, so it has to live as long as the image is used.
  std::optional<GuardedBuffer> memory_;
};

// One halving of a w x h plane: the 1-2-1 by 1-2-1 sum around every even position, divided by 16
// and rounded down, with row -1 and column -1 standing for row 0 and column 0.
std::vector<uint8_t> halve(const std::vector<uint8_t>& plane, uint32_t w, uint32_t h) {
  // Only the top and left edges need clamping: with even sizes the highest row read is 2 * (h / 2
  // - 1) + 1 = h - 1, and the same holds for columns.
  const auto at = [&](int64_t y, int64_t x) {
    return plane[(y < 0 ? 0 : y) * w + (x < 0 ? 0 : x)];
  };
  constexpr int kWeights[3] = {1, 2, 1};
  std::vector<uint8_t> half(size_t{w / 2} * (h / 2));
  for (uint32_t k = 0; k < h / 2; ++k) {
    for (uint32_t i = 0; i < w / 2; ++i) {
      int sum = 0;
      for (int a = -1; a <= 1; ++a) {
        for (int b = -1; b <= 1; ++b) {
          // The weights add up to 16. At the left edge column 0 counts three times and column 1
          // once: with 10 and 20 in those columns on every row, the sum is 4 * (3 * 10 + 20) =
          // 200, which gives 12.
          sum += kWeights[a + 1] * kWeights[b + 1] * at(2 * int64_t{k} + a, 2 * int64_t{i} + b);
        }
      }
      // The largest sum is 16 * 255 = 4080, and that shifted by 4 is 255, so the result always
      // fits a byte.
      half[size_t{k} * (w / 2) + i] = sum >> 4;
    }
  }
  return half;
}

// The output's bytes as the formula gives them, the padding around them as they were.
std::vector<uint8_t> plain_ds_4x(const GuardedImage& in, uint32_t w, uint32_t h,
                                 const GuardedImage& out) {
  // The luma is packed without its row padding first, because halve takes rows that follow each
  // other directly.
  std::vector<uint8_t> plane(size_t{w} * h);
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(&plane[size_t{y} * w], in.luma() + size_t{y} * in.stride(), w);
  // Both steps round down, and the second works on the rounded result of the first. A single 4x4
  // filter with the combined weights could differ by one, so the intermediate rounding is part of
  // the formula.
  const std::vector<uint8_t> quarter = halve(halve(plane, w, h), w / 2, h / 2);

  // Starts from the output as it is now, so this has to be called before the downscaler runs;
  // otherwise a damaged padding byte would be taken as expected.
  std::vector<uint8_t> expected = out.bytes();
  const size_t offset = out.luma() - image_get_plane_ptr(&out.image, 0);
  for (uint32_t y = 0; y < h / kScale; ++y) {
    std::memcpy(&expected[offset + size_t{y} * out.stride()], &quarter[size_t{y} * (w / kScale)],
                w / kScale);
  }
  return expected;
}

using Ds4x = BackendTest;
INSTANTIATE_FOR_BACKENDS(Ds4x);

// Widths on both sides of every back end's step and of a strip of 2048 pixels; heights of one to
// five output rows, which two threads split unevenly or leave one of them nothing.
TEST_P(Ds4x, EqualsItsFormula) {
  // 2044, 2048 and 2052 lie around the end of the first strip, and 4100 is two full strips and 4
  // more pixels, which are a single output pixel per row.
  constexpr uint32_t kWidths[] = {4,   8,    60,   64,   68,   128,  132,  256,  264, 512,
                                  520, 1024, 1032, 1920, 2044, 2048, 2052, 2056, 4100};
  constexpr uint32_t kHeights[] = {4, 8, 12, 20};
  Pool one{1};
  Pool three{3};
  uint32_t seed = 0;
  for (const uint32_t w : kWidths) {
    for (const uint32_t h : kHeights) {
      for (mcnr_thread_pool_t* pool : {&one.pool, &three.pool}) {
        // The seed is incremented inside the trace message, so the images below use the very
        // number that a failure prints.
        SCOPED_TRACE(testing::Message()
                     << w << "x" << h << " on " << mcnr_thread_pool_get_num_threads(pool)
                     << " threads, seed " << ++seed);
        // The seed also chooses the layout: the input's rows are padded by 0, 2 or 4 bytes and the
        // output's by 0 or 5, so strides both equal to and larger than the width occur.
        GuardedImage in{image_fmt_nv12_get_desc, w, h, w + seed % 3 * 2, h + 2, seed};
        GuardedImage out{image_fmt_nv12_y_get_desc, w / kScale,     h / kScale,
                         w / kScale + seed % 2 * 5, h / kScale + 1, seed + 1000};
        const std::vector<uint8_t> expected = plain_ds_4x(in, w, h, out);

        ASSERT_EQ(mcnr_algo_ds_4x(&in.image, &out.image, pool), 0);
        ASSERT_EQ(out.bytes(), expected);
      }
    }
  }
}

// The pair at once on pools large enough for it, and one after the other on smaller ones; heights
// of one and five output rows.
TEST_P(Ds4x, TwoAtOnceEqualTheirFormula) {
  constexpr uint32_t kWidth = 264;
  uint32_t seed = 0;
  for (const uint32_t threads : {1, 2, 3, 8}) {
    for (const uint32_t h : {4, 20}) {
      SCOPED_TRACE(testing::Message() << h << " rows on " << threads << " threads");
      Pool pool{threads};
      // The two inputs differ in stride and reserved rows, and the outputs in stride, so using one
      // image's layout for the other would give wrong bytes.
      GuardedImage in[] = {{image_fmt_nv12_get_desc, kWidth, h, kWidth, h, ++seed},
                           {image_fmt_nv12_get_desc, kWidth, h, kWidth + 6, h + 1, ++seed}};
      GuardedImage out[] = {{image_fmt_nv12_y_get_desc, kWidth / kScale, h / kScale,
                             kWidth / kScale, h / kScale, ++seed},
                            {image_fmt_nv12_y_get_desc, kWidth / kScale, h / kScale,
                             kWidth / kScale + 3, h / kScale, ++seed}};
      // Both expectations are taken before the call, as they include the outputs' padding.
      const std::vector<uint8_t> expected[] = {plain_ds_4x(in[0], kWidth, h, out[0]),
                                               plain_ds_4x(in[1], kWidth, h, out[1])};
      const image_t* const images[] = {&in[0].image, &in[1].image};
      const image_t* const images_ds[] = {&out[0].image, &out[1].image};
      // Not an index of either pair, so the 1 checked after the refusal must have been written by
      // the call.
      int failed = -1;
      ASSERT_EQ(mcnr_algo_ds_4x_two(images, images_ds, &pool.pool, threads, &failed), 0);
      EXPECT_EQ(out[0].bytes(), expected[0]);
      EXPECT_EQ(out[1].bytes(), expected[1]);

      // A refused second pair is named, and left as it was.
      out[1].image.base.fmt_desc.width += 1;
      // The output is now described as 67 pixels wide, and 4 * 67 = 268 is not the input's 264.
      // The snapshot holds the result of the first call, which the refused call must not disturb.
      const std::vector<uint8_t> before = out[1].bytes();
      EXPECT_EQ(mcnr_algo_ds_4x_two(images, images_ds, &pool.pool, threads, &failed), 1);
      EXPECT_EQ(failed, 1);
      EXPECT_EQ(out[1].bytes(), before);
    }
  }
}

// From each input format that the formula's test does not take.
TEST_P(Ds4x, KeepsAConstant) {
  constexpr uint32_t kWidth = 264;
  constexpr uint32_t kHeight = 12;
  Pool pool{2};
  for (const GuardedImage::Builder build :
       {image_fmt_nv12_y_get_desc, image_fmt_nv21_get_desc, image_fmt_nv21_y_get_desc}) {
    // Input and output have no padding, which lets the rows be filled at multiples of the width
    // and the whole output be compared with one value.
    GuardedImage in{build, kWidth, kHeight, kWidth, kHeight, 1};
    SCOPED_TRACE(testing::Message() << "format " << in.image.base.fmt_desc.fmt);
    GuardedImage out{image_fmt_nv21_y_get_desc, kWidth / kScale,  kHeight / kScale,
                     kWidth / kScale,           kHeight / kScale, 2};
    // Only the luma is filled. Where the format has a chroma plane it stays random, so reading it
    // by mistake would break the constant.
    for (uint32_t y = 0; y < kHeight; ++y) std::memset(in.luma() + y * kWidth, 0xc3, kWidth);
    ASSERT_EQ(mcnr_algo_ds_4x(&in.image, &out.image, &pool.pool), 0);
    // The weights add up to the divisor, so a constant passes through each halving without any
    // rounding loss: 16 * 195 / 16 = 195.
    EXPECT_EQ(out.bytes(), std::vector<uint8_t>(out.bytes().size(), 0xc3));
  }
}

// Fills in the one argument that the other builders do not take, so that this format fits
// GuardedImage::Builder.
int yuv444_planar(uint32_t width, uint32_t height, uint32_t stride, uint32_t scanlines,
                  image_fmt_desc_t* desc) {
  return image_fmt_yuv444_planar_get_desc(width, height, stride, scanlines, 0, desc);
}

// The scaling must be exact rather than a rounded division: 258 / 4 is 64 in integers, yet 258 to
// 64 is refused because 4 * 64 is 256. Each refusal is checked by its return value and its line,
// and where the output is compared it must be untouched.
TEST(Ds4xChecks, RefusesAnyOtherPair) {
  using Builder = GuardedImage::Builder;
  const struct {
    const char* name;
    Builder in_build;
    uint32_t in_width, in_height;
    Builder out_build;
    uint32_t out_width, out_height;
    const char* line;
  } cases[] = {
      {"narrower", image_fmt_nv12_get_desc, 256, 128, image_fmt_nv12_y_get_desc, 63, 32,
       "mcnr_algo_ds_4x: Invalid scaling 256x128 to 63x32 requested\n"},
      {"higher", image_fmt_nv12_get_desc, 256, 128, image_fmt_nv12_y_get_desc, 64, 33,
       "mcnr_algo_ds_4x: Invalid scaling 256x128 to 64x33 requested\n"},
      {"a width that is no multiple of 4", image_fmt_nv12_y_get_desc, 258, 128,
       image_fmt_nv12_y_get_desc, 64, 32,
       "mcnr_algo_ds_4x: Invalid scaling 258x128 to 64x32 requested\n"},
      {"chroma in", image_fmt_nv12_uv_get_desc, 256, 128, image_fmt_nv12_y_get_desc, 64, 32,
       "mcnr_algo_ds_4x: Invalid input image format 3\n"},
      {"three planes in", yuv444_planar, 256, 128, image_fmt_nv12_y_get_desc, 64, 32,
       "mcnr_algo_ds_4x: Invalid input image format 9\n"},
      {"two planes out", image_fmt_nv12_get_desc, 256, 128, image_fmt_nv12_get_desc, 64, 32,
       "mcnr_algo_ds_4x: Invalid output image format 1\n"},
  };
  Pool pool{2};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedImage in{c.in_build, c.in_width, c.in_height, 2 * c.in_width, c.in_height, 1};
    GuardedImage out{c.out_build, c.out_width, c.out_height, c.out_width, c.out_height, 2};
    const std::vector<uint8_t> before = out.bytes();
    LogCapture log;
    EXPECT_EQ(mcnr_algo_ds_4x(&in.image, &out.image, &pool.pool), 1);
    EXPECT_THAT(log.take(), ElementsAre(c.line));
    EXPECT_EQ(out.bytes(), before);
  }

  // Descriptors of the caller's own that claim a picture their planes are too short for.
  for (const bool input_short : {true, false}) {
    // One image gets planes described for 4 input rows or 1 output row too few, although its
    // buffer reserves the full number of rows. Raising the height below makes the sizes match in
    // ratio, so only a check of the planes against the picture can refuse the pair.
    GuardedImage in{image_fmt_nv12_get_desc, 256, input_short ? 124u : 128u, 256, 128, 1};
    GuardedImage out{image_fmt_nv12_y_get_desc, 64, input_short ? 32u : 31u, 64, 32, 2};
    in.image.base.fmt_desc.height = 128;
    out.image.base.fmt_desc.height = 32;
    const std::vector<uint8_t> before = out.bytes();
    LogCapture log;
    EXPECT_EQ(mcnr_algo_ds_4x(&in.image, &out.image, &pool.pool), 1);
    EXPECT_THAT(
        log.take(),
        ElementsAre(input_short ? "mcnr_algo_ds_4x: Planes of the input image do not hold its "
                                  "256x128 picture\n"
                                : "mcnr_algo_ds_4x: Planes of the output image do not hold its "
                                  "64x32 picture\n"));
    EXPECT_EQ(out.bytes(), before);
  }

  // Images known only by a file descriptor, not mapped yet.
  for (const bool input_unmapped : {true, false}) {
    GuardedImage in{image_fmt_nv12_get_desc, 256, 128, 256, 128, 1};
    GuardedImage out{image_fmt_nv12_y_get_desc, 64, 32, 64, 32, 2};
    // One image of the pair loses its address while the other stays valid, so the line has to name
    // the right side.
    buf_desc_t& unmapped = (input_unmapped ? in : out).image.buf_desc;
    unmapped.fd = 3;
    unmapped.ptr = nullptr;
    LogCapture log;
    EXPECT_EQ(mcnr_algo_ds_4x(&in.image, &out.image, &pool.pool), 1);
    EXPECT_THAT(log.take(),
                ElementsAre(input_unmapped ? "mcnr_algo_ds_4x: The input image has no address\n"
                                           : "mcnr_algo_ds_4x: The output image has no address\n"));
  }

  // Four times the output width wraps to the input width at 32 bits.
  GuardedImage in{image_fmt_nv12_y_get_desc, 0, 4, 0, 4, 1};
  GuardedImage out{image_fmt_nv12_y_get_desc, 1, 1, 1, 1, 2};
  // 4 * 2^30 is 2^32, which is 0 in 32 bits and equals the input's width. The heights match as
  // well, 4 to 1, so only a product taken in more than 32 bits finds the mismatch.
  out.image.base.fmt_desc.width = 1u << 30;
  LogCapture log;
  EXPECT_EQ(mcnr_algo_ds_4x(&in.image, &out.image, &pool.pool), 1);
  EXPECT_THAT(log.take(),
              ElementsAre("mcnr_algo_ds_4x: Invalid scaling 0x4 to 1073741824x1 requested\n"));

  // Null arguments beside a valid pair, refused without a line.
  GuardedImage valid_in{image_fmt_nv12_get_desc, 256, 128, 256, 128, 1};
  GuardedImage valid_out{image_fmt_nv12_y_get_desc, 64, 32, 64, 32, 2};
  EXPECT_EQ(mcnr_algo_ds_4x(nullptr, &valid_out.image, &pool.pool), 1);
  EXPECT_EQ(mcnr_algo_ds_4x(&valid_in.image, nullptr, &pool.pool), 1);
  EXPECT_EQ(mcnr_algo_ds_4x(&valid_in.image, &valid_out.image, nullptr), 1);
  // The line of the wrapped width was taken from the log above, so anything found here would come
  // from the null arguments.
  EXPECT_THAT(log.take(), testing::IsEmpty());
}

// A pool still busy with an earlier job refuses the worker's half: nothing runs.
TEST(Ds4xChecks, PassesOnTheRefusalOfABusyPool) {
  Pool pool{2};
  std::atomic<bool> release{false};
  mcnr_thread_pool_arg_desc_t args{};
  args.arg[0] = &release;
  // The job must still be running when the downscaler is called, so it is started without blocking
  // and spins until the flag is set.
  ASSERT_EQ(mcnr_thread_pool_execute(
                &pool.pool, 1,
                [](void* arg) {
                  while (!static_cast<std::atomic<bool>*>(arg)->load()) {
                  }
                },
                &args, MCNR_THREAD_POOL_NO_BLOCK),
            0);

  GuardedImage in{image_fmt_nv12_get_desc, 256, 128, 256, 128, 1};
  GuardedImage out{image_fmt_nv12_y_get_desc, 64, 32, 64, 32, 2};
  const std::vector<uint8_t> before = out.bytes();
  LogCapture log;
  // EXPECT rather than ASSERT matters here: leaving the test at this point would skip the release,
  // and the worker would go on reading a flag that no longer exists.
  EXPECT_EQ(mcnr_algo_ds_4x(&in.image, &out.image, &pool.pool), 1);
  release = true;
  // Waits for the job to finish before the flag and its arguments go out of scope.
  mcnr_thread_pool_wait(&pool.pool);
  EXPECT_THAT(log.take(),
              ElementsAre("Unable to execute MCNR DS 4x task on the thread pool, ret: 1\n"));
  // Not even the calling thread's share may have been written, so the work has to be handed to the
  // pool before that share begins.
  EXPECT_EQ(out.bytes(), before);
}

}  // namespace
}  // namespace mcnr::test
