#include "ofe/analyse.h"

#include <algorithm>
#include <cstring>

#include "zsu/vector.h"

namespace ofe::ZSU_BACKEND {
namespace {

using namespace zsu;

// The binomial filter of five taps, 1 4 6 4 1, which is 1 2 1 twice over. Matched on luma this
// smooth, blocks under noise found vectors that the temporal filter blends better with than on
// 1 2 1 alone; seven and nine taps were no better.
constexpr int kTaps = 5;
constexpr int kReach = kTaps / 2;
static_assert(kReach == kSmoothingReach);

ZSU_INLINE u16v binomial(u16v a, u16v b, u16v c, u16v d, u16v e) {
  return a + e + ((b + d) << 2) + (c << 2) + (c << 1);
}

// The rows are filtered across first, on bytes, where one instruction weighs and sums each two
// of them; each luma row is filtered across once for the five rows of output that read it. The
// sums of a stretch of kBytes pixels lie in two vectors: those of the pixels of even index, then
// those of odd index.
constexpr int kSumLanes = kLanes<u16v>;
constexpr int kSumRows = kTaps;

// The sums across of one luma row, at most 16 * 255, of kBytes pixels from `p` on.
ZSU_INLINE void sum_stretch(const uint8_t* p, uint16_t* sums) {
  auto part = [](const uint8_t* q) {
    return dot_pairs<1, 4>(load<u8v>(q - 2)) + dot_pairs<6, 4>(load<u8v>(q)) +
           dot_pairs<1, 0>(load<u8v>(q + 2));
  };
  store(sums, part(p));
  store(sums + kSumLanes, part(p + 1));
}

// A stretch from x reads the pixels from x - 2 to x + kBytes + 2.
constexpr int kStretchReach = kBytes + 2;

// The sums across of one luma row. Stretches that read pixels beyond the row's edges read them
// from `edged`, which holds copies of the row's first and last pixels at their places, with
// elements -2, -1, width and width + 1 repeating its edges; the others read the row in place.
void sum_across(const uint8_t* row, int width, uint8_t* edged, uint16_t* sums) {
  const int head = std::min(width, kStretchReach + 1);
  std::memcpy(edged, row, head);
  // The first stretch that reads past the last pixel, and what it reads.
  const int tail = std::max((width - kStretchReach + kBytes - 1) / kBytes * kBytes, 0);
  const int tail_from = std::max(tail - kReach, 0);
  std::memcpy(edged + tail_from, row + tail_from, width - tail_from);
  edged[-2] = edged[-1] = row[0];
  edged[width] = edged[width + 1] = row[width - 1];
  int x = 0;
  for (; x < std::min(kBytes, tail); x += kBytes) sum_stretch(edged + x, sums + x);
  for (; x < tail; x += kBytes) sum_stretch(row + x, sums + x);
  for (; x < width; x += kBytes) sum_stretch(edged + x, sums + x);
}

// Row `y` of the output from the sums across of rows y - 2 to y + 2, at most 256 * 255, scaled
// back to bytes. The bytes of even index go in the low half of each 16-bit lane.
void sum_down(const uint16_t* const* sums, int width, uint8_t* out) {
  constexpr uint16_t kRound = 128;
  constexpr int kShift = 8;
  constexpr int kByteBits = 8;
  auto filtered = [&](int i) {
    const u16v sum =
        binomial(load<u16v>(sums[0] + i), load<u16v>(sums[1] + i), load<u16v>(sums[2] + i),
                 load<u16v>(sums[3] + i), load<u16v>(sums[4] + i));
    return (sum + kRound) >> kShift;
  };
  for (int x = 0; x < width; x += kBytes) {
    store(out + x, as<u8v>(filtered(x) | filtered(x + kSumLanes) << kByteBits));
  }
}

}  // namespace

void smooth_rows(const LumaRows& luma, const Level& out, int y0, int y1, uint8_t* scratch) {
  const int w = luma.width;
  const int sum_elements = row_buffer_bytes(w);
  auto* sums = reinterpret_cast<uint16_t*>(scratch);
  uint8_t* edged = scratch + kSumRows * sizeof(uint16_t) * sum_elements + kEdgeBytes;
  // The sums of row y in slot y mod 5, of rows above the picture too.
  auto slot = [&](int y) { return sums + (y + kSumRows) % kSumRows * sum_elements; };
  auto sum_row = [&](int y) {
    sum_across(luma.row(std::clamp(y, 0, luma.height - 1)), w, edged, slot(y));
  };
  for (int y = y0 - kReach; y < y0 + kReach; ++y) sum_row(y);
  for (int y = y0; y < y1; ++y) {
    sum_row(y + kReach);
    const uint16_t* rows[kTaps];
    for (int k = 0; k < kTaps; ++k) rows[k] = slot(y + k - kReach);
    sum_down(rows, w, out.row(y));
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
