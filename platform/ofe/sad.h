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

// A lane of sums, counted up to `most`. A lane's sum lies in its lower 32 bits and the upper ones
// hold 0, which the limit keeps: a min of 32-bit lanes, which the narrow back ends have and one of
// 64-bit lanes they lack, gives the same.
ZSU_INLINE u64v limited(u64v sums, u32v most) { return as<u64v>(min(as<u32v>(sums), most)); }

// The SAD of the half's rows, each lane's (one 8x8 block's rows of the half) counted up to `limit`.
ZSU_INLINE uint32_t total(const HalfSads& half, uint32_t limit) {
  const u32v most = splat<u32v>(limit);
  u64v sum{};
  for (const auto& sums : half.sums) {
    for (const u64v& s : sums) sum += limited(s, most);
  }
  return static_cast<uint32_t>(reduce_add(sum));
}

// The SAD of the whole window with each 8x8 block's counted up to `limit`, and the SAD of each of
// its 8x8 blocks, row after row.
ZSU_INLINE uint32_t block_sad(const HalfSads& even, const HalfSads& odd, uint32_t limit,
                              uint32_t* subs) {
  constexpr int kLanesPerVector = kLanes<u64v>;
  const u32v most = splat<u32v>(limit);
  u64v sum{};
  for (int sub_row = 0; sub_row < kSubsPerSide; ++sub_row) {
    for (int x = 0; x < kRowVectors; ++x) {
      const u64v both = even.sums[sub_row][x] + odd.sums[sub_row][x];
      sum += limited(both, most);
      for (int lane = 0; lane < kLanesPerVector; ++lane) {
        subs[sub_row * kSubsPerSide + x * kLanesPerVector + lane] =
            static_cast<uint32_t>(both[lane]);
      }
    }
  }
  return static_cast<uint32_t>(reduce_add(sum));
}

}  // namespace ZSU_BACKEND
}  // namespace ofe
