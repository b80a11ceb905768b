#include <gtest/gtest.h>
#include <mcnr/foundation/mv_ds_4x_median.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace mcnr::test {
namespace {

TEST(FindMedian, KnownValues) {
  const struct {
    std::vector<int16_t> values;
    int median;
  } cases[] = {
      {{5}, 5},
      {{7, 3}, 3},
      {{3, 1, 2}, 2},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 8},
      {{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 8},
      {std::vector<int16_t>(16, -300), -300},
      {{-32768, 32767, -32768, 32767}, -32768},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_median(c.values.data(), c.values.size()), c.median) << c.values.size();
  }
  const std::vector<int16_t> fours(17, 4);
  for (const int n : {0, -1, 17}) EXPECT_EQ(find_median(fours.data(), n), 0) << n;
  EXPECT_EQ(find_median(nullptr, 1), 0);
}

// Few distinct values, so that every run has ties around its pivots.
TEST(FindMedian, EqualsTheLowerMedianOfTheSortedValues) {
  constexpr uint32_t kSeed = 7;
  std::mt19937 random{kSeed};
  for (int round = 0; round < 2000; ++round) {
    const int n = 1 + round % 16;
    const int spread = 1 + round / 16 % 40;
    std::vector<int16_t> values(n);
    for (auto& v : values) v = static_cast<int16_t>(int(random() % spread) - spread / 2);
    const std::vector<int16_t> given = values;

    std::vector<int16_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(find_median(values.data(), n), sorted[(n - 1) / 2])
        << "seed " << kSeed << ", round " << round;
    ASSERT_EQ(values, given);
  }
}

TEST(FindMedianMvec, TakesEachComponentOnItsOwn) {
  const mv_t vectors[] = {{1, -5}, {2, 7}, {-3, 0}, {9, 1}};
  const mv_t median = find_median_mvec(vectors, 4);
  EXPECT_EQ(median.x, 1);
  EXPECT_EQ(median.y, 0);

  const mv_t one = find_median_mvec(vectors + 1, 1);
  EXPECT_EQ(one.x, 2);
  EXPECT_EQ(one.y, 7);
  for (const int n : {0, -2, 17}) {
    const mv_t none = find_median_mvec(vectors, n);
    EXPECT_EQ(none.x | none.y, 0) << n;
  }
}

}  // namespace
}  // namespace mcnr::test
