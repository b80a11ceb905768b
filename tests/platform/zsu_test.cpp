/*
 * Compares the vector operations of each back end with plain scalar formulas, on one counting and
 * one random operand.
 */
#include <cstdlib>
#include <numeric>

#include "platform/zsu_operations.h"
#include "support/backend_test.h"
#include "support/guarded_buffer.h"

namespace mcnr::test {
namespace {

using Zsu = BackendTest;
INSTANTIATE_FOR_BACKENDS(Zsu);

TEST_P(Zsu, OperationsEqualTheirFormulas) {
  uint8_t a[kOperandSize];
  uint8_t b[kOperandSize];
  // Counts from 0 to 255, so the lookup meets indices inside the 64-entry table and beyond it,
  // where 0 is expected.
  std::iota(std::begin(a), std::end(a), 0);
  fill_random(b, 1);

  OperationResults results;
  ZSU_SELECT(run_operations)(a, b, &results);

  uint64_t sads[kOperandSize / 8] = {};
  for (int i = 0; i < kOperandSize; ++i) {
    EXPECT_EQ(results.widened[i], a[i]) << i;
    EXPECT_EQ(results.narrowed[i], b[i]) << i;
    EXPECT_EQ(results.joined[i], b[i]) << i;
    EXPECT_EQ(results.looked_up[i], a[i] < 64 ? b[a[i]] : 0) << i;
    EXPECT_EQ(results.streamed[i], a[i]) << i;
    sads[i / 8] += std::abs(a[i] - b[i]);
  }
  for (int i = 0; i < kOperandSize; i += 2) {
    // Unsigned on purpose: 65535 * 65535 = 4294836225 fits 32 bits but would overflow an int.
    const uint32_t product = (a[i] + 256u * a[i + 1]) * (b[i] + 256u * b[i + 1]);
    EXPECT_EQ(results.high_products[i / 2], product >> 16) << i;
    EXPECT_EQ(results.pair_sums[i / 2], 64 * b[i] + 3 * b[i + 1]) << i;
    EXPECT_EQ(results.sads[i / 8], sads[i / 8]) << i;
  }
}

}  // namespace
}  // namespace mcnr::test
