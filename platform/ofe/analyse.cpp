#include "ofe/analyse.h"

#include <algorithm>

#include "zsu/vector.h"

namespace ofe::ZSU_BACKEND {
namespace {

using namespace zsu;

constexpr int kSumLanes = kLanes<u16v>;

// The binomial filter of five taps, 1 4 6 4 1, which is 1 2 1 twice over. Matched on luma this
// smooth, blocks under noise found vectors that the temporal filter blends better with than on
// 1 2 1 alone; seven and nine taps were no better.
constexpr int kTaps = 5;
constexpr int kReach = kTaps / 2;

ZSU_INLINE u16v binomial(u16v a, u16v b, u16v c, u16v d, u16v e) {
  return a + e + ((b + d) << 2) + (c << 2) + (c << 1);
}

// One row of the vertical sums. Sums are at most 16 * 255.
void sum_columns(const uint8_t* const* rows, int width, uint16_t* sums) {
  for (int x = 0; x < width; x += kSumLanes) {
    store(sums + x,
          binomial(load_widened(rows[0] + x), load_widened(rows[1] + x), load_widened(rows[2] + x),
                   load_widened(rows[3] + x), load_widened(rows[4] + x)));
  }
}

// One row of the horizontal sums of the vertical ones, at most 256 * 255, scaled back to bytes.
// Elements -2 and -1 of `sums` repeat element 0.
void filter_row(const uint16_t* sums, int width, uint8_t* out) {
  constexpr uint16_t kRound = 128;
  constexpr int kShift = 8;
  auto filtered = [&](int x) {
    const u16v sum =
        binomial(load<u16v>(sums + x - 2), load<u16v>(sums + x - 1), load<u16v>(sums + x),
                 load<u16v>(sums + x + 1), load<u16v>(sums + x + 2));
    return (sum + kRound) >> kShift;
  };
  for (int x = 0; x < width; x += 2 * kSumLanes) {
    store(out + x, narrow(filtered(x), filtered(x + kSumLanes)));
  }
}

}  // namespace

void smooth_rows(const LumaRows& luma, const Level& out, int y0, int y1, uint8_t* scratch) {
  // Elements -2 and -1 of the sums, which repeat element 0, sit at the start of the buffer.
  auto* sums = reinterpret_cast<uint16_t*>(scratch) + kReach;
  auto row = [&](int y) { return luma.row(std::clamp(y, 0, luma.height - 1)); };
  const int w = luma.width;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* rows[kTaps];
    for (int k = 0; k < kTaps; ++k) rows[k] = row(y + k - kReach);
    sum_columns(rows, w, sums);
    sums[-2] = sums[-1] = sums[0];
    sums[w] = sums[w + 1] = sums[w - 1];
    filter_row(sums, w, out.row(y));
  }
}

void halve_rows(const Level& in, const Level& out, int y0, int y1) {
  constexpr uint16_t kRound = 2;
  constexpr int kShift = 2;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* upper = in.row(2 * y);
    const uint8_t* lower = in.row(2 * y + 1);
    uint8_t* row = out.row(y);
    auto halved = [&](int x) {
      const u16v sum =
          dot_pairs<1, 1>(load<u8v>(upper + x)) + dot_pairs<1, 1>(load<u8v>(lower + x));
      return (sum + kRound) >> kShift;
    };
    for (int x = 0; x < out.width; x += kBytes) {
      store(row + x, narrow(halved(2 * x), halved(2 * x + kBytes)));
    }
  }
}

}  // namespace ofe::ZSU_BACKEND
