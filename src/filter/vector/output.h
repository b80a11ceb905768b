// Turning a window of complete sums into the output and the next recursive frame.
#pragma once

#include "filter/vector/accumulate.h"

namespace mcnr::ZSU_BACKEND {

// Windows start in the middle of a part, so a vector as wide as a part can straddle the ring's end.
ZSU_INLINE u16v load_ring(const uint16_t* ring_row, int x) {
  const uint16_t* first = ring_row + get_ring_column(x);
  if constexpr (kWordLanes <= HALF_BLK_SIZE) return load<u16v>(first);
  return load_halves(first, ring_row + get_ring_column(x + kWordLanes / 2));
}

// The bytes of a window's row in the three frames.
struct OutputRow {
  const uint8_t* curr;
  uint8_t* out;
  uint8_t* out_iir;
};

template <bool CHROMA>
ZSU_INLINE void compute_out_row(const uint16_t* cand_sum, const uint16_t* tbf, int out_start_x,
                                u16v blend, OutputRow row) {
#pragma GCC unroll 4
  for (int x = 0; x < kWindowWidth; x += kBytes) {
    u16v out[2];
    u16v out_iir[2];
    for (int half = 0; half < 2; ++half) {
      const int column = x + half * kWordLanes;
      const u16v curr = load_widened(row.curr + column);
      const u16v total = load_ring(tbf, out_start_x + column);
      const u16v taken = CHROMA ? duplicate_even(total) : total;

      // Both blends start from the current sample at full weight, and trade some of it away.
      const u16v unfiltered = (curr << kWeightBits) + (1 << (kWeightBits - 1));
      out[half] = (unfiltered + load_ring(cand_sum, out_start_x + column) - taken * curr) >> kWeightBits;
      out_iir[half] = (unfiltered + blend * (out[half] - curr)) >> kWeightBits;
    }
    store(row.out + x, narrow(out[0], out[1]));
    store(row.out_iir + x, narrow(out_iir[0], out_iir[1]));
  }
}

template <bool CHROMA>
ZSU_INLINE void compute_out_generic(const process_blk_ctx_t& ctx, int out_start_x) {
  constexpr auto kPlane = CHROMA ? &ImagePlaneViewNV12::uv : &ImagePlaneViewNV12::y;
  constexpr int kRowStep = CHROMA ? 2 : 1;
  const ImagePlaneView curr = ctx.in_frame_curr.*kPlane;
  const ImagePlaneView out = ctx.out_frame.*kPlane;
  const ImagePlaneView out_iir = ctx.out_frame_iir.*kPlane;
  const Scratch& scratch = *ctx.static_scratch;
  const u16v blend = splat<u16v>(CHROMA ? ctx.chroma_blend : ctx.luma_blend);
  const int columns = ctx.out_frame.y.width_ - out_start_x;

  for (int i = 0, rows = ctx.extent_y / kRowStep, y = ctx.pos_y / kRowStep; i < rows; ++i, ++y) {
    const uint16_t* cand_sum = CHROMA ? scratch.cand_uv_sum[i] : scratch.cand_y_sum[i];
    const uint16_t* tbf = scratch.tbf[i * kRowStep];
    const OutputRow row{curr.at(out_start_x, y), out.at(out_start_x, y), out_iir.at(out_start_x, y)};
    if (columns >= kWindowWidth) [[likely]] {
      compute_out_row<CHROMA>(cand_sum, tbf, out_start_x, blend, row);
      continue;
    }
    // The frame ends inside the window, and what follows its rows is not ours to touch.
    uint8_t samples[kWindowWidth] = {};
    uint8_t recursive[kWindowWidth];
    __builtin_memcpy(samples, row.curr, columns);
    compute_out_row<CHROMA>(cand_sum, tbf, out_start_x, blend, {samples, samples, recursive});
    __builtin_memcpy(row.out, samples, columns);
    __builtin_memcpy(row.out_iir, recursive, columns);
  }
}

inline void compute_out(const process_blk_ctx_t& ctx, int out_start_x) {
  compute_out_generic<false>(ctx, out_start_x);
  compute_out_generic<true>(ctx, out_start_x);
}

}  // namespace mcnr::ZSU_BACKEND
