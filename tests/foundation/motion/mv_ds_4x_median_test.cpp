#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/mv_ds_4x_median.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/backend_test.h"
#include "support/guarded_field.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

constexpr int kScale = 4;
constexpr uint32_t kGuardVectors = 5;  // After the output's last vector.

enum class Values { kRandom, kExtreme };

void fill(GuardedField& field, Values values, uint32_t seed) {
  if (values == Values::kRandom) return;  // GuardedBuffer's random bytes.
  std::mt19937 random{seed};
  const mv_field_t& f = field.field;
  for (uint32_t j = 0; j < f.height; ++j) {
    for (uint32_t i = 0; i < f.width; ++i) {
      f.ptr[i + j * size_t{f.elem_stride}] = {.x = static_cast<int8_t>(random() & 1 ? 127 : -128),
                                              .y = static_cast<int8_t>(random() & 1 ? 127 : -128)};
    }
  }
}

// The 8th smallest of each component of the block's 16 vectors, from sorting them.
mv_t plain_median(const GuardedField& in, uint32_t i, uint32_t j) {
  std::array<int8_t, kScale * kScale> xs;
  std::array<int8_t, kScale * kScale> ys;
  for (int k = 0; k < kScale * kScale; ++k) {
    const mv_t mv = in.at(kScale * i + k % kScale, kScale * j + k / kScale);
    xs[k] = mv.x;
    ys[k] = mv.y;
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  return {.x = xs[7], .y = ys[7]};
}

// Checks the output against the formula, and that nothing around it changed.
void expect_medians(const GuardedField& in, const GuardedField& out,
                    const std::vector<uint8_t>& before) {
  std::vector<uint8_t> expected = before;
  auto* vectors = reinterpret_cast<mv_t*>(expected.data());
  for (uint32_t j = 0; j < out.field.height; ++j) {
    for (uint32_t i = 0; i < out.field.width; ++i) {
      vectors[i + j * out.field.elem_stride] = plain_median(in, i, j);
    }
  }
  const std::vector<uint8_t> written = out.bytes();
  for (size_t k = 0; k < expected.size(); ++k) {
    const size_t vector = k / sizeof(mv_t);
    ASSERT_EQ(static_cast<int8_t>(written[k]) + 0, static_cast<int8_t>(expected[k]) + 0)
        << "column " << vector % out.field.elem_stride << ", row " << vector / out.field.elem_stride
        << (k % 2 ? ", y" : ", x");
  }
}

using MvDs4xMedian = BackendTest;
INSTANTIATE_FOR_BACKENDS(MvDs4xMedian);

// Widths on both sides of every back end's step, odd strides and misaligned rows.
TEST_P(MvDs4xMedian, EqualsItsFormula) {
  constexpr uint32_t kMaxWidth = 70;
  constexpr uint32_t kMaxHeight = 3;
  for (const Values values : {Values::kRandom, Values::kExtreme}) {
    for (uint32_t width = 0; width <= kMaxWidth; ++width) {
      for (uint32_t height = 0; height <= kMaxHeight; ++height) {
        const uint32_t seed = width * 16 + height + (values == Values::kExtreme ? 4096 : 0);
        SCOPED_TRACE(testing::Message() << width << "x" << height << " seed " << seed);
        GuardedField in{kScale * width, kScale * height, kScale * width + width % 3, 0, seed};
        fill(in, values, seed);
        GuardedField out{width, height, width + height % 2 * 3, kGuardVectors, seed + 1};
        const std::vector<uint8_t> before = out.bytes();

        ASSERT_EQ(mv_ds_4x_median(&in.field, &out.field), 0);
        expect_medians(in, out, before);
      }
    }
  }
}

TEST_P(MvDs4xMedian, RangeWritesItsRowsOnly) {
  constexpr uint32_t kWidth = 37;
  constexpr uint32_t kHeight = 4;
  GuardedField in{kScale * kWidth, kScale * kHeight, kScale * kWidth, 0, 1};
  GuardedField out{kWidth, kHeight, kWidth, kGuardVectors, 2};
  std::vector<uint8_t> expected = out.bytes();

  // One group of four 128-byte vectors and a tail of one: 37 output vectors per row.
  mv_ds_4x_median_zsu_range(in.field.ptr, in.field.elem_stride, out.field.ptr, kWidth, kHeight,
                            kWidth, 1, 1, 1, 3);
  // Rows 0 and 3 keep the bytes they had before.
  for (uint32_t j = 1; j <= 2; ++j) {
    for (uint32_t i = 0; i < kWidth; ++i) {
      const mv_t mv = plain_median(in, i, j);
      std::memcpy(&expected[(i + j * kWidth) * sizeof(mv_t)], &mv, sizeof mv);
    }
  }
  EXPECT_EQ(out.bytes(), expected);
}

std::array<mv_t, 16> all(mv_t mv) {
  std::array<mv_t, 16> block;
  block.fill(mv);
  return block;
}

TEST_P(MvDs4xMedian, KnownBlocks) {
  const struct {
    const char* name;
    std::array<mv_t, 16> block;
    mv_t median;
  } cases[] = {
      {"x from -8 to 7",
       {{{-8, 0},
         {-7, 0},
         {-6, 0},
         {-5, 0},
         {-4, 0},
         {-3, 0},
         {-2, 0},
         {-1, 0},
         {0, 0},
         {1, 0},
         {2, 0},
         {3, 0},
         {4, 0},
         {5, 0},
         {6, 0},
         {7, 0}}},
       {-1, 0}},
      {"eight of each extreme",
       {{{127, -128},
         {-128, 127},
         {127, -128},
         {-128, 127},
         {127, -128},
         {-128, 127},
         {127, -128},
         {-128, 127},
         {-128, 127},
         {127, -128},
         {-128, 127},
         {127, -128},
         {-128, 127},
         {127, -128},
         {-128, 127},
         {127, -128}}},
       {-128, -128}},
      {"eight zeros and eight ones",
       {{{0, 1},
         {1, 0},
         {0, 1},
         {1, 0},
         {0, 1},
         {1, 0},
         {0, 1},
         {1, 0},
         {1, 0},
         {0, 1},
         {1, 0},
         {0, 1},
         {1, 0},
         {0, 1},
         {1, 0},
         {0, 1}}},
       {0, 0}},
      {"all alike", all({-5, 9}), {-5, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedField in{kScale, kScale, kScale, 0, 1};
    std::copy(c.block.begin(), c.block.end(), in.field.ptr);
    GuardedField out{1, 1, 1, 0, 2};
    ASSERT_EQ(mv_ds_4x_median(&in.field, &out.field), 0);
    EXPECT_EQ(out.at(0, 0).x, c.median.x);
    EXPECT_EQ(out.at(0, 0).y, c.median.y);

    const mv_t scalar = find_median_mvec(c.block.data(), 16);
    EXPECT_EQ(scalar.x, c.median.x);
    EXPECT_EQ(scalar.y, c.median.y);
  }
}

TEST(MvDs4xMedianScaling, RefusesAnythingButAQuarter) {
  const struct {
    uint32_t in_width, in_height, out_width, out_height;
    const char* line;
  } cases[] = {
      {240, 136, 60, 33, "mv_ds_4x_median: Invalid scaling 240x136 to 60x33 requested\n"},
      {240, 136, 61, 34, "mv_ds_4x_median: Invalid scaling 240x136 to 61x34 requested\n"},
      {241, 136, 60, 34, "mv_ds_4x_median: Invalid scaling 241x136 to 60x34 requested\n"},
      // Four times the output width wraps to the input width at 32 bits.
      {0, 4, 1u << 30, 1, "mv_ds_4x_median: Invalid scaling 0x4 to 1073741824x1 requested\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    GuardedField in{c.in_width, c.in_height, c.in_width, 0, 1};
    mv_t out_vectors[4] = {};
    mv_field_t out;
    mv_field_init(&out, c.out_width, c.out_height, c.out_width, out_vectors);
    LogCapture log;
    EXPECT_EQ(mv_ds_4x_median(&in.field, &out), 1);
    EXPECT_THAT(log.take(), ElementsAre(c.line));
    for (const mv_t mv : out_vectors) EXPECT_EQ(mv.x | mv.y, 0);
  }

  mv_field_t field;
  mv_field_init(&field, 0, 0, 0, nullptr);
  EXPECT_EQ(mv_ds_4x_median(nullptr, &field), 1);
  EXPECT_EQ(mv_ds_4x_median(&field, nullptr), 1);
}

}  // namespace
}  // namespace mcnr::test
