#pragma once

#include <cstdint>

#include "zsu/dispatch.h"

namespace mcnr::test {

constexpr int kOperandSize = 256;

// What each of a back end's own operations makes of two runs of bytes.
struct OperationResults {
  uint16_t widened[kOperandSize];
  uint8_t narrowed[kOperandSize];
  uint8_t joined[kOperandSize];
  uint16_t high_products[kOperandSize / 2];
  uint16_t pair_sums[kOperandSize / 2];
  uint64_t sads[kOperandSize / 8];
  uint8_t looked_up[kOperandSize];
  alignas(64) uint8_t streamed[kOperandSize];  // Streaming stores need their vector's alignment.
};

ZSU_DECLARE(void run_operations(const uint8_t* a, const uint8_t* b, OperationResults* results))

}  // namespace mcnr::test
