// Two cascaded halvings of a luma plane, a register of results at a time.
//
// A halving turns three rows into one line of results at the even positions. Its 1-2-1 sums along
// a row come from the byte pairs (2i, 2i + 1), weighted 2 and 1, plus the byte 2i - 1 of the pair
// before; the rows are then weighted 1, 2, 1. The first halving's lines go to a ring of three, from
// which the second halving makes each output row: every half line is computed once. The plane is
// worked in strips of columns so that the ring has a fixed size, whatever the width.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "engine/mcnr_algo_ds_4x_zsu.h"
#include "zsu/vector.h"

namespace mcnr::ZSU_BACKEND {
namespace {

using namespace zsu;

constexpr int kTaps = 3;              // Rows, or columns, that one result of a halving reads.
constexpr int kWeightShift = 4;       // The weights of a result add up to 16.
constexpr uint32_t kScale = 4;        // Input pixels per output pixel, each way.
constexpr int kRingLines = kTaps;     // Half lines kept: those that one output row reads.
constexpr int kStepOutputs = kBytes;  // Results of one step, from two registers of each row.
constexpr int kStepBytes = 2 * kStepOutputs;  // Of each row, read by one step.
constexpr int kLineBytes = 64;

// Output columns per strip. A strip after the first starts its half lines one column early, the
// left neighbour of its first result.
constexpr uint32_t kStripOutputs = 512;
constexpr uint32_t kRingLineBytes = 2 * kStripOutputs + 1;
// A strip's last step in the second halving starts at most a step before the strip's end, so that
// it reads no further into a line of the ring than the strip's half line can reach.
static_assert(kStripOutputs % kStepOutputs == 0);

using Rows = std::array<const uint8_t*, kTaps>;
// Rows that a line asks for ahead of their use, a step's width at a time; none when null.
using Ahead = std::array<const uint8_t*, 2>;
using Ring = std::array<std::array<uint8_t, kRingLineBytes>, kRingLines>;

constexpr int kRowWeights[kTaps] = {1, 2, 1};

// Lane i holds p[2i - 1] + 2 p[2i] + p[2i + 1], where p[-1] is read from memory or, with
// kRepeatLeft, is p[0].
template <bool kRepeatLeft>
ZSU_INLINE u16v row_sums(const uint8_t* p) {
  const auto pairs = load<u8v>(p);
  const u8v before = kRepeatLeft ? shuffle(pairs, pairs, [](int i) { return i == 0 ? 0 : i - 1; })
                                 : load<u8v>(p - 1);
  return dot_pairs<2, 1>(pairs) + (as<u16v>(before) & 0xff);
}

// kStepOutputs results of one halving from the positions 0, 2, ... of three rows.
template <bool kRepeatLeft>
ZSU_INLINE u8v halve_step(const Rows& rows) {
  u16v lower{};
  u16v upper{};
#pragma GCC unroll 3
  for (int r = 0; r < kTaps; ++r) {
    const auto weight = static_cast<uint16_t>(kRowWeights[r]);
    lower += weight * row_sums<kRepeatLeft>(rows[r]);
    upper += weight * row_sums<false>(rows[r] + kBytes);
  }
  return narrow(lower >> kWeightShift, upper >> kWeightShift);
}

// The first `count` results of a step, so that nothing is written beyond the line.
void store_results(uint8_t* out, u8v results, uint32_t count) {
  uint8_t staged[kStepOutputs];
  store(staged, results);
  std::memcpy(out, staged, count);
}

// The last results of a line, from copies of its rows, so that nothing is read beyond the line.
void halve_tail(const Rows& rows, uint32_t count, bool left_in_memory, uint8_t* out) {
  uint8_t staged[kTaps][1 + 2 * kStepOutputs] = {};
  Rows staged_rows;
  for (int r = 0; r < kTaps; ++r) {
    staged[r][0] = left_in_memory ? rows[r][-1] : rows[r][0];
    std::memcpy(&staged[r][1], rows[r], 2 * size_t{count});
    staged_rows[r] = &staged[r][1];
  }
  store_results(out, halve_step<false>(staged_rows), count);
}

// `count` results of one halving from the even positions of three rows. The left neighbour of
// position 0 lies just before it when `left_in_memory`, and is position 0 itself otherwise. Each
// step also asks for the same columns of the `ahead` rows. Rows that `hold_a_step` may be read a
// whole step past the line's last result: the last results come from them as they are, and the
// lanes beyond the line are dropped.
void mcnr_algo_ds_2x_plane_y_zsu_line(Rows rows, uint32_t count, bool left_in_memory, uint8_t* out,
                                      Ahead ahead = {}, bool hold_a_step = false) {
  const auto advance = [&rows, &ahead] {
    for (auto& row : rows) row += kStepBytes;
    if (!ahead[0]) return;
    for (auto& row : ahead) {
      for (int b = 0; b < kStepBytes; b += kLineBytes) prefetch(row + b);
      row += kStepBytes;
    }
  };
  uint32_t done = 0;
  if (!left_in_memory && count >= kStepOutputs) {
    store(out, halve_step<true>(rows));
    advance();
    done = kStepOutputs;
    left_in_memory = true;
  }
  for (; count - done >= kStepOutputs; done += kStepOutputs) {
    store(out + done, halve_step<false>(rows));
    advance();
  }
  if (done == count) return;
  if (!hold_a_step) return halve_tail(rows, count - done, left_in_memory, out + done);
  const u8v last = left_in_memory ? halve_step<false>(rows) : halve_step<true>(rows);
  store_results(out + done, last, count - done);
}

// Output columns i0 to i1 - 1 of the range's rows.
void ds_4x_strip(const mcnr_algo_ds_4x_plane_y_zsu_worker_args_t& range, uint32_t i0, uint32_t i1,
                 Ring& ring) {
  const bool lead = i0 > 0;  // Whether the half lines start one column early.
  const uint32_t half_count = 2 * (i1 - i0) + lead;
  const uint8_t* const first = range.plane_ptr + kScale * i0 - 2 * lead;
  const auto input_row = [&](uint32_t y) { return first + size_t{y} * range.stride; };
  const auto slot = [&ring](uint32_t k) -> uint8_t* { return ring[k % kRingLines].data(); };

  const uint32_t q0 = range.start / kScale;
  const uint32_t q1 = range.end / kScale;
  // Half row k, from input rows 2k - 1 (row 0 for k = 0), 2k and 2k + 1. As it goes it asks for
  // two of the four rows of the next output row, which the two half rows of this one share out:
  // the host's prefetcher foresees little of rows this short and this far apart, and the loads
  // stalled on them.
  const auto halve_rows = [&](uint32_t k) {
    const uint32_t above = k == 0 ? 0 : 2 * k - 1;
    const uint32_t next = 2 * k + kScale;
    const Ahead ahead = next / kScale < q1 ? Ahead{input_row(next), input_row(next + 1)} : Ahead{};
    mcnr_algo_ds_2x_plane_y_zsu_line({input_row(above), input_row(2 * k), input_row(2 * k + 1)},
                                     half_count, lead, slot(k), ahead);
  };

  if (q0 > 0) halve_rows(2 * q0 - 1);
  for (uint32_t q = q0; q < q1; ++q) {
    halve_rows(2 * q);
    halve_rows(2 * q + 1);
    const uint32_t above = q == 0 ? 0 : 2 * q - 1;
    mcnr_algo_ds_2x_plane_y_zsu_line(
        {slot(above) + lead, slot(2 * q) + lead, slot(2 * q + 1) + lead}, i1 - i0, lead,
        range.plane_ptr_ds + size_t{q} * range.stride_ds + i0, {}, /*hold_a_step=*/true);
  }
}

}  // namespace

void mcnr_algo_ds_4x_plane_y_zsu_range(const mcnr_algo_ds_4x_plane_y_zsu_worker_args_t& range) {
  if (range.width == 0 || range.height == 0 || range.start == range.end) return;
  // Zeroed, as the last step of a line also reads the bytes after its half line.
  Ring ring{};
  const uint32_t outputs = range.width / kScale;
  for (uint32_t i0 = 0; i0 < outputs; i0 += kStripOutputs) {
    ds_4x_strip(range, i0, std::min(i0 + kStripOutputs, outputs), ring);
  }
}

}  // namespace mcnr::ZSU_BACKEND
