/*
 * Runs each vector operation of one back end over two operands and stores the raw results for the
 * test to compare.
 */
#include "platform/zsu_operations.h"

#include "zsu/vector.h"

namespace mcnr::test::ZSU_BACKEND {

using namespace zsu;

// Both operands hold kOperandSize bytes, and kBytes must divide that. Result offsets shrink with
// the element: i / 2 for byte pairs, i / 8 for sums over eight bytes.
void run_operations(const uint8_t* a, const uint8_t* b, OperationResults* results) {
  const ByteTable table{b};
  for (int i = 0; i < kOperandSize; i += kBytes) {
    const int middle = i + kBytes / 2;
    store(results->widened + i, load_widened(a + i));
    store(results->widened + middle, load_widened(a + middle));
    store(results->narrowed + i, narrow(load_widened(b + i), load_widened(b + middle)));
    store(results->joined + i, load_halves(b + i, b + middle));
    store(results->high_products + i / 2, mul_high(load<u16v>(a + i), load<u16v>(b + i)));
    store(results->pair_sums + i / 2, dot_pairs<64, 3>(load<u8v>(b + i)));
    store(results->sads + i / 8, sad(load<u8v>(a + i), load<u8v>(b + i)));
    store(results->looked_up + i, table[load<u8v>(a + i)]);
    store_stream(results->streamed + i, load<u8v>(a + i));
  }
  store_fence();
}

}  // namespace mcnr::test::ZSU_BACKEND
