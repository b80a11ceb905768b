// Sums of absolute differences of windows, for vector kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ofe/grid.h"
#include "zsu/vector.h"

namespace ofe {
namespace ZSU_BACKEND {

using namespace zsu;

// The first Width bytes at `p`, and zeros. Loads of whole lanes keep the processor from waiting
// on stores.
template <int Width>
ZSU_INLINE u8v load_low(const uint8_t* p) {
  static_assert(Width == 4 || Width == 8 || Width == 16);
  if constexpr (Width == 16) {
    return as<u8v>(u64v{load<uint64_t>(p), load<uint64_t>(p + 8)});
  } else if constexpr (Width == 8) {
    return as<u8v>(u64v{load<uint64_t>(p)});
  } else {
    return as<u8v>(u32v{load<uint32_t>(p)});
  }
}

// The SAD of a Width x Rows window, in the 8-byte parts of a vector: one row in one or more
// vectors, a row of 8 bytes in each part, two rows in one, or a row in the low bytes of one.
template <int Width, int Rows>
ZSU_INLINE u64v window_sad_parts(const uint8_t* a, ptrdiff_t a_stride, const uint8_t* b,
                                 ptrdiff_t b_stride) {
  u64v sum{};
  if constexpr (Width >= kBytes) {
    for (int r = 0; r < Rows; ++r) {
      for (int x = 0; x < Width; x += kBytes) {
        sum += sad(load<u8v>(a + r * a_stride + x), load<u8v>(b + r * b_stride + x));
      }
    }
  } else if constexpr (Width == 8 && Rows % kLanes<u64v> == 0) {
    // A row in each 8-byte part.
    constexpr int kRowsPerVector = kLanes<u64v>;
    for (int r = 0; r < Rows; r += kRowsPerVector) {
      u64v a_rows, b_rows;
      for (int i = 0; i < kRowsPerVector; ++i) {
        a_rows[i] = load<uint64_t>(a + (r + i) * a_stride);
        b_rows[i] = load<uint64_t>(b + (r + i) * b_stride);
      }
      sum += sad(as<u8v>(a_rows), as<u8v>(b_rows));
    }
  } else if constexpr (2 * Width == kBytes && Rows % 2 == 0) {
    for (int r = 0; r < Rows; r += 2) {
      const uint8_t* a_row = a + r * a_stride;
      const uint8_t* b_row = b + r * b_stride;
      sum += sad(as<u8v>(load_halves(a_row, a_row + a_stride)),
                 as<u8v>(load_halves(b_row, b_row + b_stride)));
    }
  } else {
    for (int r = 0; r < Rows; ++r) {
      sum += sad(load_low<Width>(a + r * a_stride), load_low<Width>(b + r * b_stride));
    }
  }
  return sum;
}

template <int Width, int Rows>
ZSU_INLINE uint32_t window_sad(const uint8_t* a, ptrdiff_t a_stride, const uint8_t* b,
                               ptrdiff_t b_stride) {
  return static_cast<uint32_t>(reduce_add(window_sad_parts<Width, Rows>(a, a_stride, b, b_stride)));
}

// The SAD of a 32x32 window, and that of each of its 8x8 blocks, row after row.
ZSU_INLINE uint32_t block_sad(const uint8_t* a, ptrdiff_t a_stride, const uint8_t* b,
                              ptrdiff_t b_stride, uint32_t* subs) {
  // Lane i of a part holds the SAD of its bytes 8i to 8i + 7, which lie in 8x8 column
  // (x + 8i) / 8 modulo 4: a part of a vector wider than a row holds several rows.
  constexpr int kPartWidth = kBytes < kBlockSide ? kBytes : kBlockSide;
  constexpr int kLanesPerPart = kBytes / kSubSide;
  uint32_t total = 0;
  for (int sub_row = 0; sub_row < kSubsPerSide; ++sub_row) {
    const ptrdiff_t y = sub_row * kSubSide;
    uint32_t* row = subs + sub_row * kSubsPerSide;
    for (int c = 0; c < kSubsPerSide; ++c) row[c] = 0;
    for (int x = 0; x < kBlockSide; x += kPartWidth) {
      const u64v parts = window_sad_parts<kPartWidth, kSubSide>(a + y * a_stride + x, a_stride,
                                                                b + y * b_stride + x, b_stride);
      for (int lane = 0; lane < kLanesPerPart; ++lane) {
        row[(x / kSubSide + lane) % kSubsPerSide] += static_cast<uint32_t>(parts[lane]);
      }
    }
    for (int c = 0; c < kSubsPerSide; ++c) total += row[c];
  }
  return total;
}

}  // namespace ZSU_BACKEND
}  // namespace ofe
