// The median of each 4x4 block of motion vectors, a register of results at a time.
//
// Four input registers of one row hold the block rows of kOutputs blocks. Splitting them by column
// puts each block in one lane of 16 registers, one per member: the median is then a selection
// network over whole registers, and its result is the output in memory order. A lane is 16 bits,
// one motion vector, so the bytes of `x` and of `y` go through the same network side by side and
// independently.
#include <array>
#include <cstring>
#include <utility>

#include "foundation/motion/mv_ds_4x_median_zsu.h"
#include "zsu/vector.h"

namespace mcnr::ZSU_BACKEND {
namespace {

using namespace zsu;

constexpr int kBlockSide = 4;
constexpr int kHalfBlock = kBlockSide * kBlockSide / 2;
constexpr int kOutputs = kLanes<u16v>;                  // Motion vectors out of one step.
constexpr int kInputBytes = kBlockSide * sizeof(mv_t);  // Input bytes of one block row.
constexpr int kStepBytes = kOutputs * kInputBytes;      // Input bytes of one row of one step.

// Flipping the sign bit orders signed bytes as unsigned ones, which every back end compares fast.
constexpr uint8_t kSignBit = 0x80;

// Batcher's odd-even merge sort of eight.
constexpr std::array<std::pair<int, int>, 19> kSortEight{{
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {1, 2}, {5, 6},
    {0, 4}, {1, 5}, {2, 6}, {3, 7}, {2, 4}, {3, 5}, {1, 2}, {3, 4}, {5, 6},
}};

// The 0-1 principle: a network that sorts every sequence of zeros and ones sorts everything.
constexpr bool sorts_all_bits() {
  for (int bits = 0; bits < 1 << kHalfBlock; ++bits) {
    std::array<int, kHalfBlock> v{};
    for (int i = 0; i < kHalfBlock; ++i) v[i] = bits >> i & 1;
    for (const auto& [a, b] : kSortEight) {
      if (v[a] > v[b]) std::swap(v[a], v[b]);
    }
    for (int i = 1; i < kHalfBlock; ++i) {
      if (v[i - 1] > v[i]) return false;
    }
  }
  return true;
}
static_assert(sorts_all_bits());

ZSU_INLINE void sort_eight(u8v* v) {
#pragma GCC unroll 19
  for (const auto& [a, b] : kSortEight) {
    const u8v low = min(v[a], v[b]);
    v[b] = max(v[a], v[b]);
    v[a] = low;
  }
}

// The 8th smallest of the 16 values of two sorted halves: the least, over the ways of taking the
// i + 1 smallest of `a` and the 7 - i smallest of `b`, of the largest value taken.
ZSU_INLINE u8v lower_median(u8v* a, u8v* b) {
  sort_eight(a);
  sort_eight(b);
  u8v median = min(a[kHalfBlock - 1], b[kHalfBlock - 1]);
#pragma GCC unroll 7
  for (int i = 0; i < kHalfBlock - 1; ++i) median = min(median, max(a[i], b[kHalfBlock - 2 - i]));
  return median;
}

// Lane i of column c is vector 4i + c of the row, sign-flipped.
ZSU_INLINE void load_columns(const uint8_t* row, u8v* columns) {
  const auto l0 = load<u16v>(row);
  const auto l1 = load<u16v>(row + kBytes);
  const auto l2 = load<u16v>(row + 2 * kBytes);
  const auto l3 = load<u16v>(row + 3 * kBytes);
  const u16v even = even_lanes(l0, l1);
  const u16v odd = odd_lanes(l0, l1);
  const u16v even_next = even_lanes(l2, l3);
  const u16v odd_next = odd_lanes(l2, l3);
  columns[0] = as<u8v>(even_lanes(even, even_next)) ^ kSignBit;
  columns[1] = as<u8v>(even_lanes(odd, odd_next)) ^ kSignBit;
  columns[2] = as<u8v>(odd_lanes(even, even_next)) ^ kSignBit;
  columns[3] = as<u8v>(odd_lanes(odd, odd_next)) ^ kSignBit;
}

// kOutputs output vectors from one step of each of the four input rows.
ZSU_INLINE u8v compute_median(const std::array<const uint8_t*, kBlockSide>& rows) {
  u8v upper[kHalfBlock];
  u8v lower[kHalfBlock];
  load_columns(rows[0], upper);
  load_columns(rows[1], upper + kBlockSide);
  load_columns(rows[2], lower);
  load_columns(rows[3], lower + kBlockSide);
  return lower_median(upper, lower) ^ kSignBit;
}

// The last step of a row works on copies, so that nothing is read or written beyond the row.
void compute_tail(const std::array<const uint8_t*, kBlockSide>& rows, uint32_t outputs,
                  uint8_t* out) {
  alignas(kBytes) uint8_t staged[kBlockSide][kStepBytes] = {};
  std::array<const uint8_t*, kBlockSide> staged_rows;
  for (int r = 0; r < kBlockSide; ++r) {
    std::memcpy(staged[r], rows[r], outputs * kInputBytes);
    staged_rows[r] = staged[r];
  }
  alignas(kBytes) uint8_t result[kBytes];
  store(result, compute_median(staged_rows));
  std::memcpy(out, result, outputs * sizeof(mv_t));
}

void mv_ds_4x_median_zsu_line(std::array<const uint8_t*, kBlockSide> rows, uint32_t width,
                              uint8_t* out) {
  uint32_t done = 0;
  for (; width - done >= kOutputs; done += kOutputs) {
    store(out, compute_median(rows));
    for (auto& row : rows) row += kStepBytes;
    out += kOutputs * sizeof(mv_t);
  }
  if (done < width) compute_tail(rows, width - done, out);
}

// Starts the input rows of the next output row on their way to the cache; the host's prefetcher
// follows each row on from there.
void prefetch_rows(const uint8_t* row, size_t stride) {
  for (int r = 0; r < kBlockSide; ++r, row += stride) prefetch(row);
}

}  // namespace

void mv_ds_4x_median_zsu_range_main(const MedianRows& rows, uint32_t start, uint32_t end) {
  const size_t in_stride = rows.in_stride * sizeof(mv_t);
  for (uint32_t j = start; j < end; ++j) {
    const auto* in = reinterpret_cast<const uint8_t*>(rows.in) + j * kBlockSide * in_stride;
    if (j + 1 < rows.height) prefetch_rows(in + kBlockSide * in_stride, in_stride);
    mv_ds_4x_median_zsu_line({in, in + in_stride, in + 2 * in_stride, in + 3 * in_stride},
                             rows.width,
                             reinterpret_cast<uint8_t*>(rows.out + j * rows.out_stride));
  }
}

}  // namespace mcnr::ZSU_BACKEND
