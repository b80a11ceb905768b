// The members of compute_bf (compute_bf.h).
//
// A pairing puts each current cell against the displaced cell one row and one column further or
// not. Per pairing, the absolute differences are summed down three rows and those sums across
// three cells, which gives the SAD of every centre; its quotient by the number of pairs is stored
// as a byte per centre. Each pixel then takes the byte of its own centre in its own
// pairing, one table look-up per row of the plane.

#include "filter/vector/compute_bf.h"

// Under a sanitizer every check is copied into each unrolled row and each inlined step, which took
// the compiler minutes for this file. There the steps are left to the compiler's judgement; the
// arithmetic is the same.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define MCNR_BF_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MCNR_BF_SANITIZED 1
#endif

#ifdef MCNR_BF_SANITIZED
#define BF_INLINE inline
#define BF_UNROLL(count)
#else
#define BF_INLINE ZSU_INLINE
#define BF_UNROLL(count) _Pragma(BF_STRINGIFY(GCC unroll count))
#endif
#define BF_STRINGIFY(text) #text

namespace mcnr::ZSU_BACKEND {
namespace {

constexpr int kNeighbours = 3;  // Cells across and down that a centre's SAD sums.
constexpr int kDiffRows = kCentreRows + kNeighbours - 1;
constexpr uint16_t kNoPairs = 64;  // The score of a pixel none of whose pairs counts.

// mul_high by these divides by 9 and by 3, exactly for a sum of at most 9 x 255.
constexpr uint16_t kNinth = 7282;
constexpr uint16_t kThird = 21846;

constexpr int kWordLanes = kLanes<u16v>;

// The centres of one pairing: its row k and column l at centres[k][pairing_x * kCentreLanes + l].
// A row is a 64-byte table for the look-up that spreads it over the pixels.
using CentreRows = uint8_t[kCentreRows][2 * kCentreLanes];
static_assert(sizeof(CentreRows) * 2 <= kKeptCentreBytes);

// Which pairs of a pairing count, at an edge: by row of the window, and the window columns from
// col_begin up to col_end.
struct PairMask {
  bool rows[kDiffRows];
  int col_begin;
  int col_end;
};

BF_INLINE bool inside(int index, int size) { return static_cast<unsigned>(index) < unsigned(size); }

BF_INLINE PairMask compute_edge_mask(const bf_ctx_t& ctx, const ds_window_t& prev, int pairing_y,
                                     int pairing_x) {
  const ds_window_t& curr = ctx.curr_ds;
  PairMask mask;
  for (int j = 0; j < kDiffRows; ++j) {
    mask.rows[j] =
        inside(curr.row0 + j, ctx.height_ds) && inside(prev.row0 + pairing_y + j, ctx.height_ds);
  }
  const int prev_col0 = prev.col0 + pairing_x;
  // Clamped to the window, the range holds in 16 bits whatever the vector.
  mask.col_begin = clamp(std::max(-curr.col0, -prev_col0), 0, kWindowColumns);
  mask.col_end =
      clamp(std::min(ctx.width_ds - curr.col0, ctx.width_ds - prev_col0), 0, kWindowColumns);
  return mask;
}

// Stores the low byte of each lane.
BF_INLINE void store_bytes(uint8_t* bytes, u16v words) {
  const u8v packed = narrow(words, words);
  __builtin_memcpy(bytes, &packed, kWordLanes);
}

// The quotient of a SAD by cols x rows pairs, each 0 to 3; 64 for no pair.
BF_INLINE u16v compute_div_max_9_handle_0(u16v sad, u16v cols, int rows) {
  if (rows == 0) return splat<u16v>(kNoPairs);
  const u16v third = splat<u16v>(kThird);
  u16v quotient = cols == 3 ? mul_high(sad, third) : cols == 2 ? sad >> 1 : sad;
  if (rows == 3) quotient = mul_high(quotient, third);
  if (rows == 2) quotient >>= 1;
  return cols == 0 ? splat<u16v>(kNoPairs) : quotient;
}

// |a - b| of samples widened to words, whose difference cannot wrap.
BF_INLINE u16v abs_diff_samples(u16v a, u16v b) {
  const i16v diff = as<i16v>(a) - as<i16v>(b);
  return as<u16v>(diff < 0 ? -diff : diff);
}

constexpr int kChunks = kCentreLanes / kWordLanes;  // Vectors of words across a row of centres.
using ChunkRow = u16v[kChunks];

// Lanes moved down by `shift` across a row of vectors: the row's sums over three cells.
template <int SHIFT>
BF_INLINE u16v shift_lanes(const ChunkRow& row, int chunk) {
  const u16v next = row[chunk + 1 < kChunks ? chunk + 1 : chunk];
  return shuffle(row[chunk], next, [](int i) { return i + SHIFT; });
}

BF_INLINE void sum_across(const ChunkRow& cells, ChunkRow& sums) {
  for (int c = 0; c < kChunks; ++c) {
    sums[c] = cells[c] + shift_lanes<1>(cells, c) + shift_lanes<2>(cells, c);
  }
}

// The centres of one pairing: the differences summed down three rows, then across three cells,
// and divided by the number of pairs.
template <bool EDGE>
BF_INLINE void score_pairing(const bf_ctx_t& ctx, const ds_window_t& prev, int pairing_y,
                             int pairing_x, CentreRows& centres) {
  const ds_window_t& curr = ctx.curr_ds;
  PairMask mask{};
  ChunkRow col_mask;
  ChunkRow cols;  // With EDGE: the columns of each centre's pairs that count, 0 to 3.
  if constexpr (EDGE) {
    mask = compute_edge_mask(ctx, prev, pairing_y, pairing_x);
    const i16v begin = splat<i16v>(static_cast<int16_t>(mask.col_begin));
    const i16v end = splat<i16v>(static_cast<int16_t>(mask.col_end));
    ChunkRow counted;
    for (int c = 0; c < kChunks; ++c) {
      const i16v column = iota<i16v>() + static_cast<int16_t>(c * kWordLanes);
      col_mask[c] = as<u16v>((column >= begin) & (column < end));
      counted[c] = col_mask[c] & 1;
    }
    sum_across(counted, cols);
  }

  // Each row of centres is scored as soon as its three rows of differences are there, so that no
  // more than three stay live. They are summed down first: the sums across then take one row of
  // vectors per row of centres, not one per row of the window.
  ChunkRow diffs[kNeighbours];
  BF_UNROLL(11)
  for (int j = 0; j < kDiffRows; ++j) {
    ChunkRow& row = diffs[j % kNeighbours];
    for (int c = 0; c < kChunks; ++c) {
      row[c] =
          abs_diff_samples(load_widened(curr.rows[j] + c * kWordLanes),
                           load_widened(prev.rows[j + pairing_y] + pairing_x + c * kWordLanes));
      if constexpr (EDGE) row[c] &= mask.rows[j] ? col_mask[c] : u16v{};
    }
    const int k = j - (kNeighbours - 1);
    if (k < 0) continue;
    ChunkRow down;
    for (int c = 0; c < kChunks; ++c) down[c] = diffs[0][c] + diffs[1][c] + diffs[2][c];
    ChunkRow sads;
    sum_across(down, sads);
    const int rows = mask.rows[k] + mask.rows[k + 1] + mask.rows[k + 2];
    for (int c = 0; c < kChunks; ++c) {
      const u16v score = EDGE ? compute_div_max_9_handle_0(sads[c], cols[c], rows)
                              : mul_high(sads[c], splat<u16v>(kNinth));
      store_bytes(&centres[k][pairing_x * kCentreLanes + c * kWordLanes], score);
    }
  }
}

// For each pixel of a span row, the byte of its centre in a row of CentreRows, whose centres start
// FIRST centres before the span's own: 0, or those of the span a block to the left.
struct ExpandIndex {
  alignas(64) uint8_t bytes[kSpan];
};

template <int ALIGNMENT_X, int FIRST>
constexpr ExpandIndex kExpandIndex = [] {
  ExpandIndex index{};
  for (int p = 0; p < kSpan; ++p) {
    const int centre = FIRST + (p + kCellSize / 2) / kCellSize;
    index.bytes[p] = get_pairing(p % kCellSize, ALIGNMENT_X) * kCentreLanes + centre;
  }
  return index;
}();

// The centres that a span a block further on starts at, and the last it reads: the scores of a
// block's window hold them too.
constexpr int kNextSpanCentre = BLK_SIZE / kCellSize;
static_assert(kNextSpanCentre + kCentres + kNeighbours - 1 <= kCentreLanes);

constexpr int kSpanVectors = kSpan / kBytes;
using SpanRow = u8v[kSpanVectors];

// The vectors of a row of centres that hold a pairing used: without a second pairing across, only
// those of the first, where it has vectors of its own.
template <int ALIGNMENT_X>
constexpr int kUsedVectors =
    ALIGNMENT_X == 0 && kCentreLanes >= kBytes ? kCentreLanes / kBytes : kSpanVectors;

// Vector V of a span row from a row of centres. With one vector a row, a fixed shuffle; narrower
// vectors look the bytes up.
//
// With two vectors a row, one for each pairing, the 32 pixels of vector V take the nine centres
// from 8V on. The 16 bytes of each pairing from there are first copied into both halves of a
// vector, so that the shuffle that spreads them stays inside each half: a byte shuffle of that kind
// is one instruction, where one across the halves of two vectors takes several.
template <int ALIGNMENT_X, int FIRST, int V>
BF_INLINE u8v spread_centres(const SpanRow& centres) {
  if constexpr (kSpanVectors == 1) {
    return shuffle(centres[0], centres[0], [](int i) {
      return int{kExpandIndex<ALIGNMENT_X, FIRST>.bytes[V * kBytes + i]};
    });
  } else if constexpr (kSpanVectors == 2 && kCentreLanes == kBytes) {
    constexpr int kHalf = kBytes / 2;
    constexpr int kFirst = FIRST + V * kBytes / kCellSize;
    static_assert(kFirst + kHalf <= kCentreLanes);
    const auto window = [](int i) { return kFirst + i % kHalf; };
    const u8v first = shuffle(centres[0], centres[0], window);
    const u8v second = shuffle(centres[1], centres[1], window);
    return shuffle(first, second, [](int i) {
      const int entry = kExpandIndex<ALIGNMENT_X, FIRST>.bytes[V * kBytes + i];
      return entry / kCentreLanes * kBytes + i / kHalf * kHalf + entry % kCentreLanes - kFirst;
    });
  } else {
    alignas(64) uint8_t bytes[kSpan];
    for (int v = 0; v < kSpanVectors; ++v) store(bytes + v * kBytes, centres[v]);
    return ByteTable{bytes}[load<u8v>(kExpandIndex<ALIGNMENT_X, FIRST>.bytes + V * kBytes)];
  }
}

template <int ALIGNMENT_X, int FIRST, int... V>
BF_INLINE void spread_row(const SpanRow& centres, SpanRow& row, std::integer_sequence<int, V...>) {
  ((row[V] = spread_centres<ALIGNMENT_X, FIRST, V>(centres)), ...);
}

// The frame-SAD terms and Gaussian weights of one row of centres of one pairing down, spread over
// the pixels of a span row.
template <int ALIGNMENT_X, int FIRST>
BF_INLINE void spread_scores(const bf_ctx_t& ctx, const ByteTable& gaussian_lut,
                             const uint8_t* centres, SpanRow& terms, SpanRow& weights) {
  const u8v thresh = splat<u8v>(ctx.sad_thresh);
  SpanRow term, weight;
  for (int v = 0; v < kSpanVectors; ++v) {
    if (v >= kUsedVectors<ALIGNMENT_X>) {
      term[v] = weight[v] = u8v{};
      continue;
    }
    const u8v score = load<u8v>(centres + v * kBytes);
    term[v] = score <= thresh ? score : u8v{};
    weight[v] = gaussian_lut[score];
  }
  constexpr auto kVectors = std::make_integer_sequence<int, kSpanVectors>{};
  spread_row<ALIGNMENT_X, FIRST>(term, terms, kVectors);
  spread_row<ALIGNMENT_X, FIRST>(weight, weights, kVectors);
}

// Turns the scores of the centres into frame-SAD terms and Gaussian weights and spreads both over
// the 32 rows of the planes. Row t takes centre row (t + 2) / 4 of its own pairing down, so each
// row of centres serves the rows from 4k - 2 to 4k + 1, those inside the block. Their phases are 2,
// 3, 0 and 1 for every k: unrolled over them, the loop knows each row's pairing, where testing it
// per row and pairing took more than the stores. The loop over k stays rolled, as the code of all
// the members together already fills the instruction cache.
template <int ALIGNMENT_Y, int ALIGNMENT_X, int FIRST>
BF_INLINE void upsample_packed_bf(const bf_ctx_t& ctx, const CentreRows* centres, uint8_t* bf,
                                  uint8_t* gaussian) {
  const ByteTable gaussian_lut{ctx.gaussian_lut_s};
  constexpr int kPairingsY = ALIGNMENT_Y == 0 ? 1 : 2;
  for (int k = 0; k < kCentreRows; ++k) {
    SpanRow terms[kPairingsY], weights[kPairingsY];
    for (int pairing_y = 0; pairing_y < kPairingsY; ++pairing_y) {
      spread_scores<ALIGNMENT_X, FIRST>(ctx, gaussian_lut, centres[pairing_y][k], terms[pairing_y],
                                        weights[pairing_y]);
    }
    BF_UNROLL(4)
    for (int i = 0; i < kCellSize; ++i) {
      const int t = k * kCellSize - kCellSize / 2 + i;
      if (t < 0 || t >= BLK_SIZE) continue;
      const int pairing_y = get_pairing((i + kCellSize / 2) % kCellSize, ALIGNMENT_Y);
      for (int v = 0; v < kSpanVectors; ++v) {
        store(bf + t * kBfRowBytes + v * kBytes, terms[pairing_y][v]);
        store(gaussian + t * kGaussianRowBytes + v * kBytes, weights[pairing_y][v]);
      }
    }
  }
}

}  // namespace

template <bool EDGE, int ALIGNMENT_Y, int ALIGNMENT_X>
void compute_bf(const bf_ctx_t& ctx, const DsView& prev_ds, int pos_y, int pos_x, uint8_t* bf,
                uint8_t* gaussian, uint8_t* kept) {
  const ds_window_t prev = load_ds_wx32_from_addr<EDGE>(prev_ds, pos_y, pos_x);
  constexpr int kPairingsY = ALIGNMENT_Y == 0 ? 1 : 2;
  constexpr int kPairingsX = ALIGNMENT_X == 0 ? 1 : 2;

  // Without a second pairing across, the tables' upper halves are never looked up.
  alignas(64) CentreRows own[kPairingsY];
  auto* centres = kept ? reinterpret_cast<CentreRows*>(kept) : own;
  for (int pairing_y = 0; pairing_y < kPairingsY; ++pairing_y) {
    for (int pairing_x = 0; pairing_x < kPairingsX; ++pairing_x) {
      score_pairing<EDGE>(ctx, prev, pairing_y, pairing_x, centres[pairing_y]);
    }
  }
  upsample_packed_bf<ALIGNMENT_Y, ALIGNMENT_X, 0>(ctx, centres, bf, gaussian);
}

template <int ALIGNMENT_Y, int ALIGNMENT_X>
void spread_kept_bf(const bf_ctx_t& ctx, const uint8_t* kept, uint8_t* bf, uint8_t* gaussian) {
  upsample_packed_bf<ALIGNMENT_Y, ALIGNMENT_X, kNextSpanCentre>(
      ctx, reinterpret_cast<const CentreRows*>(kept), bf, gaussian);
}

#define MCNR_COMPUTE_BF_MEMBER(EDGE, ALIGNMENT_Y, ALIGNMENT_X)                                  \
  template void compute_bf<EDGE, ALIGNMENT_Y, ALIGNMENT_X>(const bf_ctx_t&, const DsView&, int, \
                                                           int, uint8_t*, uint8_t*, uint8_t*);
#define MCNR_COMPUTE_BF_MEMBERS(ALIGNMENT_Y, ALIGNMENT_X)                                 \
  MCNR_COMPUTE_BF_MEMBER(false, ALIGNMENT_Y, ALIGNMENT_X)                                 \
  MCNR_COMPUTE_BF_MEMBER(true, ALIGNMENT_Y, ALIGNMENT_X)                                  \
  template void spread_kept_bf<ALIGNMENT_Y, ALIGNMENT_X>(const bf_ctx_t&, const uint8_t*, \
                                                         uint8_t*, uint8_t*);
#define MCNR_COMPUTE_BF_ROW(ALIGNMENT_Y)  \
  MCNR_COMPUTE_BF_MEMBERS(ALIGNMENT_Y, 0) \
  MCNR_COMPUTE_BF_MEMBERS(ALIGNMENT_Y, 1) \
  MCNR_COMPUTE_BF_MEMBERS(ALIGNMENT_Y, 2) \
  MCNR_COMPUTE_BF_MEMBERS(ALIGNMENT_Y, 3)

MCNR_COMPUTE_BF_ROW(0)
MCNR_COMPUTE_BF_ROW(1)
MCNR_COMPUTE_BF_ROW(2)
MCNR_COMPUTE_BF_ROW(3)

}  // namespace mcnr::ZSU_BACKEND
