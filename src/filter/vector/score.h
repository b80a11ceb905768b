// Scoring a candidate: for every pixel of the span, the mean absolute difference between the 3 x 3
// cells around it and those around its displaced position.
//
// The work is done per cell, not per pixel. A vector that is not a multiple of 4 splits each cell:
// its first pixels fall into one displaced cell and the rest into the next. So a candidate has one,
// two or four pairings of the two windows, and each pixel takes its SAD from one of them.
#pragma once

#include "filter/vector/records.h"
#include "zsu/vector.h"

namespace mcnr::ZSU_BACKEND {

using namespace zsu;

constexpr int kWordLanes = kLanes<u16v>;

// The cells that a span touches, and the window around them: one more on each side, and one for the
// second pairing. Windows are stored row after row, so a step of kPitch goes one row down.
constexpr int kCellRows = BLK_SIZE / kCellSize + 1;
constexpr int kCellColumns = kSpan / kCellSize + 1;
constexpr int kWindowRows = kCellRows + 3;
constexpr int kPitch = kCellColumns + 3;
constexpr int kMaxPairings = 4;

// Room for one value per cell of a window, in whole vectors.
constexpr int kWindowSize = 256;
static_assert(kWindowRows * kPitch <= kWindowSize);

struct alignas(64) Window {
  uint8_t cells[kWindowSize + kBytes * 2];  // The last vector of a shifted pass reads past the end.
};

struct Position {
  int x;
  int y;
};

// How far a position lies beyond a multiple of 4, and its window's first row or column.
ZSU_INLINE int get_ds_alignment(int pos) { return pos & (kCellSize - 1); }
ZSU_INLINE int get_window_start(int pos) { return (pos >> 2) - 1; }

// The pairing, 0 or 1, that holds pixel 0 to 3 of a cell.
constexpr int get_pairing(int pixel, int alignment) { return (pixel + alignment) / kCellSize; }

// A plane of SADs has a byte per pixel across, but a row only per row of cells and vertical pairing.
constexpr int kSadPairingSize = kCellSize * kWindowSize;
constexpr int get_sad_row_offset(int pairing, int cell_row) {
  // The span starts in the middle of its first cell.
  return pairing * kSadPairingSize + cell_row * kPitch * kCellSize + kCellSize / 2;
}

// The SAD of a pixel none of whose nine pairs of cells lies inside the picture.
constexpr uint16_t kNoPairs = 64;

// The current frame's side of a block.
struct bf_ctx_t {
  Window curr_ds;
  Position pos;
};

ZSU_INLINE int clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

// At an edge, a window that misses the picture altogether is moved up to it, and so stays inside the
// padding however long the vector. None of its cells counts in either place.
template <bool EDGE>
ZSU_INLINE void load_ds_wx32_from_addr(const ImagePlaneView& ds, Position pos, Window& window) {
  int x = get_window_start(pos.x);
  int y = get_window_start(pos.y);
  if constexpr (EDGE) {
    x = clamp(x, -kPitch, ds.width_);
    y = clamp(y, -kWindowRows, ds.height_);
  }
  const uint8_t* first = ds.at(x, y);
  const ptrdiff_t stride = ds.stride_;
  for (int row = 0; row < kWindowRows; ++row) {
    __builtin_memcpy(&window.cells[row * kPitch], first + row * stride, kPitch);
  }
}

// The indices from `begin` up to `end`, both between 0 and 127.
struct Range {
  int begin;
  int end;

  // The i below `count` for which both a + i and b + i lie in [0, size).
  ZSU_INLINE static Range inside(int a, int b, int size, int count) {
    const int begin = clamp(-min(a, b), 0, count);
    return {begin, clamp(size - max(a, b), begin, count)};
  }

  ZSU_INLINE constexpr bool contains(int index) const { return index >= begin && index < end; }

  ZSU_INLINE u8v mask(i8v index) const {
    return as<u8v>((index >= static_cast<int8_t>(begin)) & (index < static_cast<int8_t>(end)));
  }
};

struct IndexPattern {
  alignas(64) int8_t column[kWindowSize];
  int8_t row[kWindowSize];
};

constexpr IndexPattern bf_sad_ds_index_pattern = [] {
  IndexPattern pattern{};
  for (int i = 0; i < kWindowSize; ++i) {
    pattern.column[i] = i % kPitch;
    pattern.row[i] = i / kPitch;
  }
  return pattern;
}();

// One pairing of the two windows on its way from differences to SADs.
struct alignas(64) Pairing {
  uint8_t diffs[kWindowSize];
  uint8_t counted[kWindowSize];  // At an edge: 1 where both cells lie inside the picture.
  uint16_t diff_sums[kWindowSize];
  uint16_t count_sums[kWindowSize];
  uint16_t sads[kWindowSize];
};

// Both passes leave the sum over a neighbourhood at the place of its top-left cell.
ZSU_INLINE void sum_across(const uint8_t* values, uint16_t* sums) {
  for (int i = 0; i < (kCellRows + 2) * kPitch; i += kWordLanes) {
    store(sums + i,
          load_widened(values + i) + load_widened(values + i + 1) + load_widened(values + i + 2));
  }
}

ZSU_INLINE u16v sum_down(const uint16_t* sums) {
  return load<u16v>(sums) + load<u16v>(sums + kPitch) + load<u16v>(sums + 2 * kPitch);
}

// The multiplier that divides twice a sum of `count` bytes by `count`, in the upper half of the
// product. It is rounded up, and exact for sums that small.
constexpr uint16_t div_prod(int count) { return (32768 + count - 1) / count; }

ZSU_INLINE u16v compute_div_max_9_handle_0(u16v sad, u16v count) {
  u16v multiplier{};
  for (const uint16_t rectangle : {1, 2, 3, 4, 6, 9}) {
    multiplier = count == rectangle ? splat<u16v>(div_prod(rectangle)) : multiplier;
  }
  return count == 0 ? splat<u16v>(kNoPairs) : mul_high(sad + sad, multiplier);
}

// `shift` is the pairing: by how many cells the displaced window is moved against the current one.
template <bool EDGE>
ZSU_INLINE void compute_diffs(const bf_ctx_t& ctx, const ImagePlaneView& ds, const Window& prev,
                              Position pos, Position shift, Pairing& pairing) {
  const Range columns = Range::inside(get_window_start(ctx.pos.x),
                                      get_window_start(pos.x) + shift.x, ds.width_, kPitch);
  const Range rows = Range::inside(get_window_start(ctx.pos.y), get_window_start(pos.y) + shift.y,
                                   ds.height_, kWindowRows);
  const uint8_t* displaced = &prev.cells[shift.y * kPitch + shift.x];

  for (int i = 0; i < kWindowSize; i += kBytes) {
    u8v diffs = abs_diff(load<u8v>(&ctx.curr_ds.cells[i]), load<u8v>(displaced + i));
    if constexpr (EDGE) {
      const u8v inside = columns.mask(load<i8v>(&bf_sad_ds_index_pattern.column[i])) &
                         rows.mask(load<i8v>(&bf_sad_ds_index_pattern.row[i]));
      diffs &= inside;
      store(&pairing.counted[i], inside & 1);
    }
    store(&pairing.diffs[i], diffs);
  }
}

template <bool EDGE>
ZSU_INLINE void compute_sad_x(Pairing& pairing) {
  sum_across(pairing.diffs, pairing.diff_sums);
  if constexpr (EDGE) sum_across(pairing.counted, pairing.count_sums);
}

template <bool EDGE>
ZSU_INLINE void compute_sad_y(Pairing& pairing) {
  for (int i = 0; i < kCellRows * kPitch; i += kWordLanes) {
    const u16v sad = sum_down(&pairing.diff_sums[i]);
    store(&pairing.sads[i], EDGE ? compute_div_max_9_handle_0(sad, sum_down(&pairing.count_sums[i]))
                                 : mul_high(sad, splat<u16v>(2 * div_prod(9))));
  }
}

// Spreads each cell over its four pixels across, each from its own one of the pairings.
ZSU_INLINE void upsample_packed_bf(const Pairing* pairings, int alignment_x, uint8_t* bf) {
  for (int i = 0; i < kCellRows * kPitch; i += kWordLanes) {
    const auto sads = [&](int pixel) {
      return load<u16v>(&pairings[get_pairing(pixel, alignment_x)].sads[i]);
    };
    const u16v first_two = sads(0) | sads(1) << 8;
    const u16v last_two = sads(2) | sads(3) << 8;
    store(bf + kCellSize * i, zip_lower(first_two, last_two));
    store(bf + kCellSize * i + kBytes, zip_upper(first_two, last_two));
  }
}

// Writes to `bf` the SADs of the candidate that displaces the block to `pos`. Without EDGE, both
// windows lie inside the picture.
template <bool EDGE>
void compute_bf(const bf_ctx_t& ctx, const ImagePlaneView& prev_ds, Position pos, uint8_t* bf) {
  const int across = get_ds_alignment(pos.x) == 0 ? 1 : 2;
  const int down = get_ds_alignment(pos.y) == 0 ? 1 : 2;

  Window prev;
  load_ds_wx32_from_addr<EDGE>(prev_ds, pos, prev);

  // Each step reads at odd offsets what the one before stored, and has to wait for the stores to
  // land. Taking all pairings through a step together, it waits once.
  Pairing pairings[kMaxPairings];
  for (int y = 0; y < down; ++y) {
    for (int x = 0; x < across; ++x) {
      compute_diffs<EDGE>(ctx, prev_ds, prev, pos, {x, y}, pairings[y * across + x]);
    }
  }
  for (int i = 0; i < down * across; ++i) compute_sad_x<EDGE>(pairings[i]);
  for (int i = 0; i < down * across; ++i) compute_sad_y<EDGE>(pairings[i]);
  for (int y = 0; y < down; ++y) {
    upsample_packed_bf(&pairings[y * across], get_ds_alignment(pos.x), bf + y * kSadPairingSize);
  }
}

}  // namespace mcnr::ZSU_BACKEND
