// Sums of absolute differences of windows, for vector kernels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ofe/grid.h"
#include "zsu/vector.h"

namespace ofe {
namespace ZSU_BACKEND {

using namespace zsu;

// The SADs of a 32x32 window's 8x8 blocks over its rows of one parity: for each row of 8x8 blocks,
// a vector for each vector's width of a row, whose lane i sums the bytes 8i to 8i + 7 of that
// width. The rows of even index rank vectors, and those of odd index complete the few compared
// whole.
static_assert(kBlockSide % kBytes == 0, "For vectors no wider than a row");
constexpr int kRowVectors = kBlockSide / kBytes;
struct HalfSads {
  u64v sums[kSubsPerSide][kRowVectors];
};

// Rows 2i + Parity of the window.
template <int Parity>
ZSU_INLINE void half_sads(const uint8_t* a, ptrdiff_t a_stride, const uint8_t* b,
                          ptrdiff_t b_stride, HalfSads& half) {
  static_assert(Parity == 0 || Parity == 1);
  a += Parity * a_stride;
  b += Parity * b_stride;
  // Summed in registers, then stored: the compiler keeps a sum in memory less well.
  for (auto& sums : half.sums) {
    u64v kept[kRowVectors] = {};
    for (int r = 0; r < kSubSide / 2; ++r) {
      for (int x = 0; x < kRowVectors; ++x) {
        kept[x] += sad(load<u8v>(a + x * kBytes), load<u8v>(b + x * kBytes));
      }
      a += 2 * a_stride;
      b += 2 * b_stride;
    }
    for (int x = 0; x < kRowVectors; ++x) sums[x] = kept[x];
  }
}

// The SAD of the half's rows, each lane's (one 8x8 block's rows of the half) counted up to `limit`.
ZSU_INLINE uint32_t total(const HalfSads& half, uint32_t limit) {
  const u64v most = splat<u64v>(uint64_t{limit});
  u64v sum{};
  for (const auto& sums : half.sums) {
    for (const u64v& s : sums) sum += min(s, most);
  }
  return static_cast<uint32_t>(reduce_add(sum));
}

// The SADs of the window's 8x8 blocks, row after row.
ZSU_INLINE void block_sads(const HalfSads& even, const HalfSads& odd, uint32_t* subs) {
  constexpr int kLanesPerVector = kLanes<u64v>;
  for (int sub_row = 0; sub_row < kSubsPerSide; ++sub_row) {
    for (int x = 0; x < kRowVectors; ++x) {
      const u64v both = even.sums[sub_row][x] + odd.sums[sub_row][x];
      for (int lane = 0; lane < kLanesPerVector; ++lane) {
        subs[sub_row * kSubsPerSide + x * kLanesPerVector + lane] =
            static_cast<uint32_t>(both[lane]);
      }
    }
  }
}

}  // namespace ZSU_BACKEND
}  // namespace ofe
