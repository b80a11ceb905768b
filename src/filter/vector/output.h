// Finishing a window: the complete sums of a row's columns become output and next-recursive
// pixels.
#pragma once

#include <algorithm>

#include "filter/vector/records.h"
#include "zsu/vector.h"

namespace mcnr::ZSU_BACKEND {

using namespace zsu;

// Where column x of a strip sits in the accumulators' ring.
ZSU_INLINE int get_ring_column(int x) { return (x + HALF_BLK_SIZE) & (kRingWidth - 1); }

// The `count` bytes from `bytes`, which may be fewer than a vector: a row's last ones are not
// followed by memory of ours.
ZSU_INLINE u8v load_partial(const uint8_t* bytes, int count) {
  if (count == kBytes) return load<u8v>(bytes);
  u8v v{};
  __builtin_memcpy(&v, bytes, count);
  return v;
}

ZSU_INLINE void store_partial(uint8_t* bytes, u8v v, int count) {
  if (count == kBytes) return store(bytes, v);
  __builtin_memcpy(bytes, &v, count);
}

// Lanes `half` x kLanes<u16v> on of a vector of bytes, as words.
ZSU_INLINE u16v widen(u8v bytes, int half) {
  return as<u16v>(half == 0 ? zip_lower(bytes, u8v{}) : zip_upper(bytes, u8v{}));
}

// `count` columns of a row from column x on, which may be fewer than a vector at the row's end.
// Chroma bytes take the total blend factor of the luma pixel at the top left of their pair.
template <bool CHROMA>
ZSU_INLINE void compute_out_vector(const uint16_t* cand_sum, const uint16_t* tbf,
                                   const uint8_t* curr, uint8_t* out, uint8_t* out_iir,
                                   uint16_t blend, int x, int count) {
  constexpr int kWords = kLanes<u16v>;
  const u16v round = splat<u16v>(kOne / 2);
  const u8v curr_bytes = load_partial(curr + x, count);
  u16v filtered[2];
  u16v recursive[2];
  for (int half = 0; half < 2; ++half) {
    const int ring = get_ring_column(x + half * kWords);
    // A whole vector is widened as it is loaded, which needs no shuffle across the vector.
    const u16v c =
        count == kBytes ? load_widened(curr + x + half * kWords) : widen(curr_bytes, half);
    u16v total = load<u16v>(tbf + ring);
    if constexpr (CHROMA) total = duplicate_even(total);
    // Both blends start from the current sample at full weight and trade some of it for
    // another. The true values lie in 0 to 64 x 255 + 32, so words that wrap on the way there
    // still end at them.
    const u16v unfiltered = (c << kWeightBits) + round;
    filtered[half] = (unfiltered + load<u16v>(cand_sum + ring) - total * c) >> kWeightBits;
    recursive[half] = (unfiltered + blend * (filtered[half] - c)) >> kWeightBits;
  }
  store_partial(out + x, narrow(filtered[0], filtered[1]), count);
  store_partial(out_iir + x, narrow(recursive[0], recursive[1]), count);
}

// One row of a plane, columns `begin` to `end` - 1, where `begin` is 0 or a window's start: every
// vector of words then lies in the ring without wrapping. The whole vectors come first, so that
// only the last one of a row is cut.
template <bool CHROMA>
ZSU_INLINE void compute_out_generic(const uint16_t* cand_sum, const uint16_t* tbf,
                                    const uint8_t* curr, uint8_t* out, uint8_t* out_iir,
                                    uint16_t blend, int begin, int end) {
  int x = begin;
  for (; x + kBytes <= end; x += kBytes) {
    compute_out_vector<CHROMA>(cand_sum, tbf, curr, out, out_iir, blend, x, kBytes);
  }
  if (x < end) compute_out_vector<CHROMA>(cand_sum, tbf, curr, out, out_iir, blend, x, end - x);
}

// Row t of the strip's luma, and row i of its chroma, over the window [begin, end).
ZSU_INLINE void compute_out_y(const process_blk_ctx_t& ctx, int t, int begin, int end) {
  const int y = ctx.pos_y + t;
  compute_out_generic<false>(ctx.static_scratch->cand_y_sum[t], ctx.static_scratch->tbf[t],
                             ctx.in_frame_curr.y.row(y), ctx.out_frame.y.row(y),
                             ctx.out_frame_iir.y.row(y), ctx.luma_blend, begin, end);
}

ZSU_INLINE void compute_out_uv(const process_blk_ctx_t& ctx, int i, int begin, int end) {
  const int y = ctx.pos_y / 2 + i;
  compute_out_generic<true>(ctx.static_scratch->cand_uv_sum[i], ctx.static_scratch->tbf[2 * i],
                            ctx.in_frame_curr.u.row(y), ctx.out_frame.u.row(y),
                            ctx.out_frame_iir.u.row(y), ctx.chroma_blend, begin, end);
}

}  // namespace mcnr::ZSU_BACKEND
