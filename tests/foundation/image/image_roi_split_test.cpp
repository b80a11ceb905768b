#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/foundation/image_roi_split.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using Flush = GuardedBuffer::Flush;

image_fmt_desc_t describe(int32_t fmt, uint32_t width, uint32_t height, uint32_t stride) {
  image_fmt_desc_t desc{};
  EXPECT_EQ(image_fmt_get_desc(fmt, width, height, stride, height, 1, &desc), 0) << fmt;
  return desc;
}

// An image alone in guarded memory that holds exactly its planes, filled with random bytes.
class Picture {
 public:
  Picture(int32_t fmt, uint32_t width, uint32_t height, uint32_t stride, uint32_t seed,
          Flush flush = Flush::kEnd)
      : desc_{describe(fmt, width, height, stride)},
        memory_{image_fmt_desc_get_total_plane_size(&desc_), seed, flush} {
    buf_desc_t buf{.fd = -1, .ptr = memory_.data(), .size = memory_.size()};
    EXPECT_EQ(image_init(&image_, &desc_, &buf), 0);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  image_t* image() { return &image_; }
  const image_fmt_desc_t& desc() const { return desc_; }
  std::vector<uint8_t> bytes() const { return {memory_.data(), memory_.data() + memory_.size()}; }
  bool has_chroma() const { return desc_.num_planes > 1; }

  // Byte (x, y) of a plane, as an offset into the memory.
  size_t offset(uint32_t plane, uint32_t x, uint32_t y) const {
    return (plane == 0 ? 0 : image_plane_desc_get_size(&desc_.plane_desc[0])) +
           size_t{y} * desc_.plane_desc[plane].stride + x;
  }
  uint8_t at(uint32_t plane, uint32_t x, uint32_t y) const {
    return memory_.data()[offset(plane, x, y)];
  }

 private:
  image_fmt_desc_t desc_;
  GuardedBuffer memory_;
  image_t image_;
};

// The rule, pixel by pixel, in luma coordinates and signed 64 bits.
class SplitModel {
 public:
  SplitModel(const image_roi_split_params_t& p, int64_t width, int64_t height)
      : width_{width}, height_{height} {
    left_ = p.tl_x & ~1ll;
    top_ = p.tl_y & ~1ll;
    right_ = (p.br_x + 1ll) & ~1ll;
    bottom_ = (p.br_y + 1ll) & ~1ll;
    line_ = (p.trans_line_width + 1ll) & ~1ll;
    outside_ = line_ - ((line_ / 2 + 1) & ~1ll);
  }

  bool empty() const { return right_ <= left_ || bottom_ <= top_; }

  bool inside(int64_t x, int64_t y) const {
    return !empty() && left_ <= x && x < right_ && top_ <= y && y < bottom_;
  }

  bool on_line(int64_t x, int64_t y) const {
    if (empty() || line_ == 0) return false;
    const int64_t x0 = left_ - outside_, x1 = right_ + outside_;
    const int64_t y0 = top_ - outside_, y1 = bottom_ + outside_;
    const int64_t xs = std::max<int64_t>(x0, 0), xe = std::min(x1, width_);
    const int64_t ys = std::max<int64_t>(y0, 0), ye = std::min(y1, height_);
    const bool rows = ys <= y && y < ye;
    const bool columns = xs <= x && x < xe;
    const bool left = x0 > 0 && xs + line_ < width_ && xs <= x && x < xs + line_ && rows;
    const bool right = x1 < width_ && xe - line_ > 0 && xe - line_ <= x && x < xe && rows;
    const bool top = y0 > 0 && ys + line_ < height_ && ys <= y && y < ys + line_ && columns;
    const bool bottom = y1 < height_ && ye - line_ > 0 && ye - line_ <= y && y < ye && columns;
    return left || right || top || bottom;
  }

 private:
  int64_t width_, height_;
  int64_t left_, top_, right_, bottom_;
  int64_t line_, outside_;
};

// The output's memory as the split should leave it: every byte outside the picture as it was.
std::vector<uint8_t> expected_output(const Picture& in_roi, const Picture& out_roi,
                                     const Picture& out, const image_roi_split_params_t& p) {
  const uint32_t width = out.desc().width;
  const uint32_t height = out.desc().height;
  const SplitModel model{p, width, height};
  std::vector<uint8_t> expected = out.bytes();
  auto compose = [&](uint32_t plane, uint32_t x, uint32_t row, uint32_t luma_y, uint8_t line) {
    const Picture& source = model.inside(x, luma_y) ? in_roi : out_roi;
    expected[out.offset(plane, x, row)] =
        model.on_line(x, luma_y) ? line : source.at(plane, x, row);
  };

  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) compose(0, x, y, y, p.trans_line_cy);
  }
  if (!(in_roi.has_chroma() && out_roi.has_chroma() && out.has_chroma())) return expected;
  const bool nv21 = out.desc().fmt == IMAGE_FMT_NV21;
  const uint8_t even = nv21 ? p.trans_line_cv : p.trans_line_cu;
  const uint8_t odd = nv21 ? p.trans_line_cu : p.trans_line_cv;
  for (uint32_t row = 0; row < height / 2; ++row) {
    for (uint32_t x = 0; x < width; ++x) compose(1, x, row, 2 * row, x % 2 ? odd : even);
  }
  return expected;
}

image_roi_split_params_t params(uint32_t tl_x, uint32_t tl_y, uint32_t br_x, uint32_t br_y,
                                uint32_t line_width) {
  return {tl_x, tl_y, br_x, br_y, line_width, 0xE1, 0xC2, 0xB3};
}

// Each image at its own stride; the output's rows either tightly packed, so that a byte past a
// row lands in the next one, or padded.
constexpr uint32_t kInRoiPadding = 3;
constexpr uint32_t kOutRoiPadding = 8;
constexpr uint32_t kOutPadding = 5;

struct Formats {
  const char* name;
  int32_t in_roi, out_roi, out;
  bool odd_sizes;  // Luma-only pictures may have them.
};

const Formats kFormats[] = {
    {"Nv12", IMAGE_FMT_NV12, IMAGE_FMT_NV12, IMAGE_FMT_NV12, false},
    {"Nv21", IMAGE_FMT_NV21, IMAGE_FMT_NV21, IMAGE_FMT_NV21, false},
    {"Nv12Y", IMAGE_FMT_NV12_Y, IMAGE_FMT_NV12_Y, IMAGE_FMT_NV12_Y, true},
    {"Nv21Y", IMAGE_FMT_NV21_Y, IMAGE_FMT_NV21_Y, IMAGE_FMT_NV21_Y, true},
    // One luma-only image: luma is composed, the output's chroma is left alone.
    {"Nv12YIntoNv12", IMAGE_FMT_NV12_Y, IMAGE_FMT_NV12, IMAGE_FMT_NV12, false},
    {"Nv12IntoNv21Y", IMAGE_FMT_NV12, IMAGE_FMT_NV12, IMAGE_FMT_NV21_Y, false},
};

void PrintTo(const Formats& formats, std::ostream* os) { *os << formats.name; }

bool composes_chroma(const Formats& f) {
  return !f.odd_sizes && f.in_roi == f.out && f.out_roi == f.out;
}

struct Size {
  uint32_t width, height;
};

// Rectangles in a picture of width w and height h.
std::vector<image_roi_split_params_t> rectangles(uint32_t w, uint32_t h, uint32_t line) {
  return {
      params(9, 5, 31, 20, line),         // Odd corners inside.
      params(0, 0, w, h, line),           // The whole picture.
      params(0, 0, 20, 10, line),         // Touching the left and top edges.
      params(30, 12, w, h, line),         // Touching the right and bottom edges.
      params(0, 0, 2, 2, line),           // Smaller than the line.
      params(3, 3, w - 1, h - 1, line),   // One short of the edges.
      params(1, h - 3, w, h, line),       // A strip along the bottom.
      params(w - 2, 1, w, h - 2, line),   // A strip along the right.
      params(10, 4, 10, 20, line),        // Empty: no columns.
      params(10, 4, 9, 20, line),         // Empty after rounding.
      params(w + 5, 0, w, h, line),       // Top-left corner beyond the picture.
      params(0xFFFFFFFF, 1, w, h, line),  // ... far beyond.
  };
}

// None, drawn where they fit, and wider than any picture: rounded in 32 bits these would wrap.
constexpr uint32_t kHalfRange = 0x80000000;
constexpr uint32_t kLineWidths[] = {
    0, 1, 2, 5, 6, 16, kHalfRange - 1, kHalfRange, UINT32_MAX - 1, UINT32_MAX};

class RoiSplit : public testing::TestWithParam<Formats> {};
INSTANTIATE_TEST_SUITE_P(, RoiSplit, testing::ValuesIn(kFormats),
                         [](const auto& test) { return std::string{test.param.name}; });

TEST_P(RoiSplit, FollowsTheRuleAndStaysInsideThePicture) {
  const Formats& f = GetParam();
  std::vector<Size> sizes{{64, 32}, {130, 66}};
  if (f.odd_sizes) sizes.insert(sizes.end(), {{63, 31}, {65, 33}, {7, 5}});
  // A chroma bar this wide spans more than one piece of its row pattern.
  if (composes_chroma(f)) sizes.push_back({4200, 12});

  uint32_t seed = 1;
  for (const Size size : sizes) {
    for (const uint32_t line : kLineWidths) {
      for (const image_roi_split_params_t& p : rectangles(size.width, size.height, line)) {
        if (p.br_x > size.width || p.br_y > size.height) continue;
        for (const Flush flush : {Flush::kEnd, Flush::kStart}) {
          const uint32_t out_stride = size.width + (flush == Flush::kEnd ? 0 : kOutPadding);
          Picture in_roi{f.in_roi, size.width, size.height, size.width + kInRoiPadding, ++seed};
          Picture out_roi{f.out_roi, size.width, size.height, size.width + kOutRoiPadding, ++seed};
          Picture out{f.out, size.width, size.height, out_stride, ++seed, flush};
          const std::vector<uint8_t> expected = expected_output(in_roi, out_roi, out, p);

          ASSERT_EQ(image_roi_split(in_roi.image(), out_roi.image(), &p, out.image()), 0);
          ASSERT_EQ(out.bytes(), expected)
              << size.width << "x" << size.height << " (" << p.tl_x << ", " << p.tl_y << ") to ("
              << p.br_x << ", " << p.br_y << ") line " << line;
        }
      }
    }
  }
}

// The example worked by hand: an even rectangle of columns 8..31 and rows 4..19, a line of 6
// with 4 inside and 2 outside.
TEST(RoiSplitExample, DrawsTheBarsWorkedByHand) {
  for (const int32_t fmt : {IMAGE_FMT_NV12, IMAGE_FMT_NV21}) {
    Picture in_roi{fmt, 64, 32, 64, 1};
    Picture out_roi{fmt, 64, 32, 64, 2};
    Picture out{fmt, 64, 32, 64, 3};
    const image_roi_split_params_t p = params(9, 5, 31, 20, 5);
    ASSERT_EQ(image_roi_split(in_roi.image(), out_roi.image(), &p, out.image()), 0);

    auto in_bars = [](uint32_t x, uint32_t y) {
      const bool rows = 2 <= y && y <= 21;
      const bool columns = 6 <= x && x <= 33;
      const bool side = (6 <= x && x <= 11) || (28 <= x && x <= 33);
      const bool top_or_bottom = (2 <= y && y <= 7) || (16 <= y && y <= 21);
      return (side && rows) || (top_or_bottom && columns);
    };
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        const bool inside = 8 <= x && x < 32 && 4 <= y && y < 20;
        const uint8_t picture = (inside ? in_roi : out_roi).at(0, x, y);
        ASSERT_EQ(out.at(0, x, y), in_bars(x, y) ? p.trans_line_cy : picture) << x << ", " << y;
      }
    }
    // Chroma rows 1..10 of the left bar: U, V pairs in NV12 order, V, U in NV21 order.
    const uint8_t u = p.trans_line_cu, v = p.trans_line_cv;
    const std::vector<uint8_t> pairs = fmt == IMAGE_FMT_NV12
                                           ? std::vector<uint8_t>{u, v, u, v, u, v}
                                           : std::vector<uint8_t>{v, u, v, u, v, u};
    for (uint32_t row = 1; row <= 10; ++row) {
      for (uint32_t x = 6; x <= 11; ++x) EXPECT_EQ(out.at(1, x, row), pairs[x - 6]) << row;
    }
  }
}

TEST(RoiSplitExample, EmptyRectangleCopiesTheOutOfRoiPicture) {
  Picture in_roi{IMAGE_FMT_NV12, 64, 32, 64, 1};
  Picture out_roi{IMAGE_FMT_NV12, 64, 32, 64, 2};
  Picture out{IMAGE_FMT_NV12, 64, 32, 64, 3};
  const image_roi_split_params_t p = params(10, 0, 10, 32, 4);
  ASSERT_EQ(image_roi_split(in_roi.image(), out_roi.image(), &p, out.image()), 0);
  EXPECT_EQ(out.bytes(), out_roi.bytes());
}

// What the split refuses, in the order it checks; the output is not touched.
class RoiSplitRefusal : public testing::Test {
 protected:
  void expect_refused(const image_t* in_roi, const image_t* out_roi,
                      const image_roi_split_params_t* p, image_t* out, const std::string& line) {
    const std::vector<uint8_t> before = out_.bytes();
    LogCapture log;
    EXPECT_EQ(image_roi_split(in_roi, out_roi, p, out), 1);
    EXPECT_THAT(log.take(), ElementsAre(line));
    EXPECT_EQ(out_.bytes(), before);
  }

  Picture in_roi_{IMAGE_FMT_NV12, 64, 32, 64, 1};
  Picture out_roi_{IMAGE_FMT_NV12, 64, 32, 64, 2};
  Picture out_{IMAGE_FMT_NV12, 64, 32, 64, 3};
  const image_roi_split_params_t p_ = params(8, 4, 32, 20, 4);
};

TEST_F(RoiSplitRefusal, NullArguments) {
  const std::string line = "image_roi_split: Null args\n";
  expect_refused(nullptr, out_roi_.image(), &p_, out_.image(), line);
  expect_refused(in_roi_.image(), nullptr, &p_, out_.image(), line);
  expect_refused(in_roi_.image(), out_roi_.image(), nullptr, out_.image(), line);
  expect_refused(in_roi_.image(), out_roi_.image(), &p_, nullptr, line);
}

TEST_F(RoiSplitRefusal, Formats) {
  Picture chroma{IMAGE_FMT_NV12_UV, 32, 16, 64, 4};
  Picture planar{IMAGE_FMT_YUV444_PLANAR, 64, 32, 64, 4};
  expect_refused(chroma.image(), out_roi_.image(), &p_, out_.image(),
                 "image_roi_split: Invalid input in ROI image format 3\n");
  expect_refused(in_roi_.image(), planar.image(), &p_, out_.image(),
                 "image_roi_split: Invalid input out of ROI image format 9\n");
  const std::vector<uint8_t> before = chroma.bytes();
  LogCapture log;
  EXPECT_EQ(image_roi_split(in_roi_.image(), out_roi_.image(), &p_, chroma.image()), 1);
  EXPECT_THAT(log.take(), ElementsAre("image_roi_split: Invalid output image format 3\n"));
  EXPECT_EQ(chroma.bytes(), before);
}

TEST_F(RoiSplitRefusal, Sizes) {
  Picture taller{IMAGE_FMT_NV12, 64, 34, 64, 4};
  expect_refused(taller.image(), out_roi_.image(), &p_, out_.image(),
                 "image_roi_split: Image input in ROI 64x34 and output 64x32 mismatch\n");
  expect_refused(in_roi_.image(), taller.image(), &p_, out_.image(),
                 "image_roi_split: Image input out of ROI 64x34 and output 64x32 mismatch\n");
}

TEST_F(RoiSplitRefusal, CornersBeyondThePicture) {
  const image_roi_split_params_t wide = params(0, 0, 65, 32, 4);
  const image_roi_split_params_t tall = params(0, 0, 64, 33, 4);
  const image_roi_split_params_t huge = params(0, 0, 0xFFFFFFFF, 32, 4);
  expect_refused(in_roi_.image(), out_roi_.image(), &wide, out_.image(),
                 "image_roi_split: br_x 65 is larger than width 64\n");
  expect_refused(in_roi_.image(), out_roi_.image(), &tall, out_.image(),
                 "image_roi_split: br_y 33 is larger than height 32\n");
  expect_refused(in_roi_.image(), out_roi_.image(), &huge, out_.image(),
                 "image_roi_split: br_x 4294967295 is larger than width 64\n");
}

TEST_F(RoiSplitRefusal, ChromaOfTwoFormats) {
  Picture nv21{IMAGE_FMT_NV21, 64, 32, 64, 4};
  expect_refused(nv21.image(), out_roi_.image(), &p_, out_.image(),
                 "image_roi_split: Input and output formats must match when processingthe Chroma "
                 "plane\n");
}

TEST_F(RoiSplitRefusal, ImageWithoutAddress) {
  const image_fmt_desc_t desc = describe(IMAGE_FMT_NV12, 64, 32, 64);
  const buf_desc_t fd_only{
      .fd = 3, .ptr = nullptr, .size = image_fmt_desc_get_total_plane_size(&desc)};
  image_t unmapped;
  ASSERT_EQ(image_init(&unmapped, &desc, &fd_only), 0);
  expect_refused(&unmapped, out_roi_.image(), &p_, out_.image(), "image_roi_split: Null args\n");
}

// Descriptors of a caller's own, whose planes are narrower or shorter than the picture that they
// claim: the composer would read or write past them.
TEST_F(RoiSplitRefusal, PlanesThatDoNotHoldThePicture) {
  const image_fmt_desc_t narrow_luma = [] {
    image_fmt_desc_t desc = describe(IMAGE_FMT_NV12, 62, 32, 64);
    desc.width = 64;
    return desc;
  }();
  const image_fmt_desc_t short_chroma = [] {
    image_fmt_desc_t desc = describe(IMAGE_FMT_NV12, 64, 32, 64);
    desc.plane_desc[IMAGE_FMT_NV12_PLANE_UV].height = 15;
    return desc;
  }();
  for (const image_fmt_desc_t& desc : {narrow_luma, short_chroma}) {
    GuardedBuffer memory{image_fmt_desc_get_total_plane_size(&desc)};
    const buf_desc_t buf{.fd = -1, .ptr = memory.data(), .size = memory.size()};
    image_t broken;
    ASSERT_EQ(image_init(&broken, &desc, &buf), 0);
    expect_refused(
        in_roi_.image(), &broken, &p_, out_.image(),
        "image_roi_split: Image input out of ROI planes do not hold its 64x32 picture\n");
  }
}

TEST(RoiSplitLog, TracesEveryCall) {
  Picture in_roi{IMAGE_FMT_NV12_Y, 16, 8, 16, 1};
  Picture out{IMAGE_FMT_NV12_Y, 16, 8, 16, 2};
  const image_roi_split_params_t p = params(2, 2, 6, 6, 2);
  LogCapture log{LogCapture::kEverything};
  EXPECT_EQ(image_roi_split(in_roi.image(), in_roi.image(), &p, out.image()), 0);
  EXPECT_THAT(log.take(), ElementsAre("image_roi_split\n"));
}

}  // namespace
}  // namespace mcnr::test
