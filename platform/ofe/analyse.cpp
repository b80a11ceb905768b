#include "ofe/analyse.h"

#include <algorithm>

#include "zsu/vector.h"

namespace ofe::ZSU_BACKEND {
namespace {

using namespace zsu;

constexpr int kSumLanes = kLanes<u16v>;

// One row of a + 2b + c. Sums are at most 1020.
void sum_columns(const uint8_t* a, const uint8_t* b, const uint8_t* c, int width, uint16_t* sums) {
  for (int x = 0; x < width; x += kSumLanes) {
    const u16v sum = load_widened(a + x) + (load_widened(b + x) << 1) + load_widened(c + x);
    store(sums + x, sum);
  }
}

// One row of (s[x - 1] + 2 s[x] + s[x + 1] + 8) / 16, from sums whose element -1 is `sums`[-1].
void filter_row(const uint16_t* sums, int width, uint8_t* out) {
  constexpr uint16_t kRound = 8;
  constexpr int kShift = 4;
  auto filtered = [&](int x) {
    const u16v sum =
        load<u16v>(sums + x - 1) + (load<u16v>(sums + x) << 1) + load<u16v>(sums + x + 1);
    return (sum + kRound) >> kShift;
  };
  for (int x = 0; x < width; x += 2 * kSumLanes) {
    store(out + x, narrow(filtered(x), filtered(x + kSumLanes)));
  }
}

}  // namespace

void smooth_rows(const LumaRows& luma, const Level& out, int y0, int y1, uint8_t* scratch) {
  // Element -1 of the sums, which repeats element 0, sits at the start of the buffer.
  auto* sums = reinterpret_cast<uint16_t*>(scratch) + 1;
  auto row = [&](int y) { return luma.row(std::clamp(y, 0, luma.height - 1)); };
  for (int y = y0; y < y1; ++y) {
    sum_columns(row(y - 1), row(y), row(y + 1), luma.width, sums);
    sums[-1] = sums[0];
    sums[luma.width] = sums[luma.width - 1];
    filter_row(sums, luma.width, out.row(y));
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
