#include <gtest/gtest.h>
#include <mcnr/foundation/mv.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// Found by the tests' assertions through mv_t's namespace.
static bool operator==(mv_t a, mv_t b) { return a.x == b.x && a.y == b.y; }

namespace mcnr::test {
namespace {

// A field over its own storage, each vector numbered by its place unless it is padding.
struct Field {
  Field(uint32_t width, uint32_t height, uint32_t stride, mv_t padding = {.x = 99, .y = -99})
      : vectors(size_t{height} * stride, padding) {
    mv_field_init(&field, width, height, stride, vectors.data());
    for (uint32_t j = 0; j < height; ++j) {
      for (uint32_t i = 0; i < width; ++i) vectors[i + j * stride] = numbered(i, j);
    }
  }

  static mv_t numbered(uint32_t i, uint32_t j) {
    return {.x = static_cast<int8_t>(i), .y = static_cast<int8_t>(j)};
  }

  std::vector<mv_t> vectors;
  mv_field_t field;
};

TEST(MvField, SumsCountTheFieldAndNotItsPadding) {
  Field field{2, 2, 3};
  const mv_t vectors[] = {{1, -1}, {-128, 127}, {0, 5}, {-3, 0}};
  for (int k = 0; k < 4; ++k) field.vectors[k % 2 + k / 2 * 3] = vectors[k];
  EXPECT_EQ(mv_field_x_get_crc(&field.field), -130);
  EXPECT_EQ(mv_field_y_get_crc(&field.field), 131);
  EXPECT_EQ(mv_field_get_crc(&field.field), 1);

  for (const auto& [width, height] : {std::pair{0u, 2u}, {2u, 0u}}) {
    field.field.width = width;
    field.field.height = height;
    EXPECT_EQ(mv_field_get_crc(&field.field), 0);
  }
}

TEST(MvField, SizeAndAddressCountWholeRows) {
  Field field{60, 34, 64};
  EXPECT_EQ(mv_field_get_size(&field.field), 34u * 64 * 2);
  EXPECT_EQ(mv_field_get_req_size(1, 34, 64), 34u * 64 * 2);
  // A size beyond 32 bits is the largest, never a small one that a buffer could pass for.
  EXPECT_EQ(mv_field_get_req_size(1, 65536, 32768), UINT32_MAX);
  EXPECT_EQ(mv_field_const_at(&field.field, 5, 7), &field.vectors[5 + 7 * 64]);
}

TEST(MvField, ClearZeroesThePaddingToo) {
  Field field{60, 35, 64};
  field.field.height = 34;  // The last row lies beyond the field.
  const std::vector<mv_t> before = field.vectors;
  mv_field_clear(&field.field);
  for (size_t k = 0; k < field.vectors.size(); ++k) {
    ASSERT_EQ(field.vectors[k], k < 34 * 64 ? (mv_t{0, 0}) : before[k]) << k;
  }
  mv_field_clear(nullptr);
}

TEST(MvField, CopyTakesTheCommonRectangle) {
  const struct {
    uint32_t src_width, src_height, src_stride;
    uint32_t dst_width, dst_height, dst_stride;
  } cases[] = {
      {60, 34, 64, 64, 36, 64}, {64, 36, 64, 60, 34, 61}, {0, 34, 64, 60, 34, 64},
      {60, 0, 64, 60, 34, 64},  {7, 3, 9, 5, 4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.src_width << "x" << c.src_height << " to " << c.dst_width
                                    << "x" << c.dst_height);
    const Field src{c.src_width, c.src_height, c.src_stride};
    Field dst{c.dst_width, c.dst_height, c.dst_stride};
    for (auto& mv : dst.vectors) mv = {.x = 7, .y = 7};

    mv_field_copy_to(&src.field, &dst.field);
    for (uint32_t j = 0; j < c.dst_height; ++j) {
      for (uint32_t k = 0; k < c.dst_stride; ++k) {
        const bool copied = k < std::min(c.src_width, c.dst_width) && j < c.src_height;
        ASSERT_EQ(dst.vectors[k + j * c.dst_stride], copied ? Field::numbered(k, j) : (mv_t{7, 7}))
            << k << ", " << j;
      }
    }
  }
  Field field{2, 2, 2};
  mv_field_copy_to(nullptr, &field.field);
  mv_field_copy_to(&field.field, nullptr);
}

}  // namespace
}  // namespace mcnr::test
