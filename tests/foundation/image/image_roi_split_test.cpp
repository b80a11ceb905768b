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
    corners_cross_ = p.tl_x >= p.br_x || p.tl_y >= p.br_y;
    left_ = p.tl_x & ~1ll;
    top_ = p.tl_y & ~1ll;
    right_ = (p.br_x + 1ll) & ~1ll;
    bottom_ = (p.br_y + 1ll) & ~1ll;
    line_ = (p.trans_line_width + 1ll) & ~1ll;
    outside_ = line_ - ((line_ / 2 + 1) & ~1ll);
  }

  bool empty() const { return corners_cross_ || right_ <= left_ || bottom_ <= top_; }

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
  bool corners_cross_;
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
    {"Nv12WithNv12YOutOfRoi", IMAGE_FMT_NV12, IMAGE_FMT_NV12_Y, IMAGE_FMT_NV12, false},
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
      params(9, 4, 9, 20, line),          // Odd corners that meet: empty, though rounded apart.
      params(4, 7, 20, 7, line),          // ... in rows.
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

// Columns x0 .. x1 - 1 and rows y0 .. y1 - 1, in luma pixels.
struct Box {
  uint32_t x0, x1, y0, y1;
  bool holds(uint32_t x, uint32_t y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
};

// Examples worked by hand. A line of 5 is 6 thick, 4 inside the even rectangle and 2 outside.
struct HandCase {
  const char* name;
  image_roi_split_params_t p;
  Box inside;
  std::vector<Box> bars;
};

TEST(RoiSplitExample, DrawsTheBarsWorkedByHand) {
  const HandCase cases[] = {
      // Columns 8..31 and rows 4..19; the bars span columns 6..33 and rows 2..21.
      {"inside",
       params(9, 5, 31, 20, 5),
       {8, 32, 4, 20},
       {{6, 12, 2, 22}, {28, 34, 2, 22}, {6, 34, 2, 8}, {6, 34, 16, 22}}},
      // Columns 0..19 and rows 0..9: the left and top bars would start at -2, beyond the edge.
      // The right and bottom bars reach 2 past the rectangle and are cut at the top and left edges.
      {"at the top-left corner",
       params(0, 0, 20, 10, 5),
       {0, 20, 0, 10},
       {{16, 22, 0, 12}, {0, 22, 6, 12}}},
  };
  for (const HandCase& test : cases) {
    for (const int32_t fmt : {IMAGE_FMT_NV12, IMAGE_FMT_NV21}) {
      SCOPED_TRACE(testing::Message() << test.name << (fmt == IMAGE_FMT_NV12 ? " NV12" : " NV21"));
      Picture in_roi{fmt, 64, 32, 64, 1};
      Picture out_roi{fmt, 64, 32, 64, 2};
      Picture out{fmt, 64, 32, 64, 3};
      ASSERT_EQ(image_roi_split(in_roi.image(), out_roi.image(), &test.p, out.image()), 0);

      auto on_bar = [&](uint32_t x, uint32_t y) {
        return std::any_of(test.bars.begin(), test.bars.end(),
                           [&](const Box& bar) { return bar.holds(x, y); });
      };
      // Chroma holds U, V pairs in NV12 order, V, U in NV21 order.
      const uint8_t even = fmt == IMAGE_FMT_NV12 ? test.p.trans_line_cu : test.p.trans_line_cv;
      const uint8_t odd = fmt == IMAGE_FMT_NV12 ? test.p.trans_line_cv : test.p.trans_line_cu;
      for (uint32_t plane = 0; plane < 2; ++plane) {
        for (uint32_t row = 0; row < (plane == 0 ? 32 : 16); ++row) {
          const uint32_t y = plane == 0 ? row : 2 * row;
          for (uint32_t x = 0; x < 64; ++x) {
            const uint8_t line = plane == 0 ? test.p.trans_line_cy : x % 2 ? odd : even;
            const uint8_t picture = (test.inside.holds(x, y) ? in_roi : out_roi).at(plane, x, row);
            ASSERT_EQ(out.at(plane, x, row), on_bar(x, y) ? line : picture)
                << "plane " << plane << " at " << x << ", " << row;
          }
        }
      }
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
  const std::string line =
      "image_roi_split: Input and output formats must match when processingthe Chroma plane\n";
  expect_refused(nv21.image(), out_roi_.image(), &p_, out_.image(), line);
  expect_refused(in_roi_.image(), nv21.image(), &p_, out_.image(), line);
}

TEST_F(RoiSplitRefusal, ImageWithoutAddress) {
  const image_fmt_desc_t desc = describe(IMAGE_FMT_NV12, 64, 32, 64);
  const buf_desc_t fd_only{
      .fd = 3, .ptr = nullptr, .size = image_fmt_desc_get_total_plane_size(&desc)};
  image_t unmapped;
  ASSERT_EQ(image_init(&unmapped, &desc, &fd_only), 0);
  const std::string line = "image_roi_split: Null args\n";
  expect_refused(&unmapped, out_roi_.image(), &p_, out_.image(), line);
  expect_refused(in_roi_.image(), &unmapped, &p_, out_.image(), line);
  expect_refused(in_roi_.image(), out_roi_.image(), &p_, &unmapped, line);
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
