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

// kWords words of an accumulator row from column x on. Windows start on multiples of 64 columns
// (records.h), so x is a multiple of 16, and so is its place in the ring, 16 further on: a vector
// of up to 16 words never wraps, and a wider one is loaded as two halves that do not.
ZSU_INLINE u16v load_ring(const uint16_t* row, int x) {
  constexpr int kWords = kLanes<u16v>;
  if constexpr (kWords <= HALF_BLK_SIZE) {
    return load<u16v>(row + get_ring_column(x));
  } else {
    return load_halves(row + get_ring_column(x), row + get_ring_column(x + kWords / 2));
  }
}

// A vector of output: streamed where the whole line is ours to write now, as nothing reads the
// output soon and a streamed line need not be read from memory before it is written.
template <bool STREAM>
ZSU_INLINE void store_out(uint8_t* bytes, u8v v, int count) {
  if constexpr (STREAM) return store_stream(bytes, v);
  store_partial(bytes, v, count);
}

// `count` columns of a row from column x on, which may be fewer than a vector at the row's end.
// Chroma bytes take the total blend factor of the luma pixel at the top left of their pair.
template <bool CHROMA, bool STREAM_OUT, bool STREAM_IIR>
ZSU_INLINE void compute_out_vector(const uint16_t* cand_sum, const uint16_t* tbf,
                                   const uint8_t* curr, uint8_t* out, uint8_t* out_iir,
                                   uint16_t blend, int x, int count) {
  constexpr int kWords = kLanes<u16v>;
  const u16v round = splat<u16v>(kOne / 2);
  const u8v curr_bytes = load_partial(curr + x, count);
  u16v filtered[2];
  u16v recursive[2];
  for (int half = 0; half < 2; ++half) {
    const int column = x + half * kWords;
    // A whole vector is widened as it is loaded, which needs no shuffle across the vector.
    const u16v c = count == kBytes ? load_widened(curr + column) : widen(curr_bytes, half);
    u16v total = load_ring(tbf, column);
    if constexpr (CHROMA) total = duplicate_even(total);
    // Both blends start from the current sample at full weight and trade some of it for
    // another. The true values lie in 0 to 64 x 255 + 32, so words that wrap on the way there
    // still end at them.
    const u16v unfiltered = (c << kWeightBits) + round;
    filtered[half] = (unfiltered + load_ring(cand_sum, column) - total * c) >> kWeightBits;
    recursive[half] = (unfiltered + blend * (filtered[half] - c)) >> kWeightBits;
  }
  store_out<STREAM_OUT>(out + x, narrow(filtered[0], filtered[1]), count);
  store_out<STREAM_IIR>(out_iir + x, narrow(recursive[0], recursive[1]), count);
}

ZSU_INLINE bool is_line_aligned(const void* bytes) {
  return (reinterpret_cast<uintptr_t>(bytes) & (kWindowAlignment - 1)) == 0;
}

// Whether every row of a frame's planes starts on a line, so that its windows, which start and
// end on multiples of a line but at the row's end, are whole lines that can be streamed. Both
// outputs are streamed: the next recursive frame too, as the next frame reads it only after a
// frame's worth of other traffic, which has pushed most of it out of the caches by then, while a
// store through the cache reads each line from memory first.
ZSU_INLINE bool get_rows_line_aligned(const OutFrameView& frame) {
  return is_line_aligned(frame.y.row(0)) && is_line_aligned(frame.u.row(0)) &&
         frame.y.stride_ % kWindowAlignment == 0 && frame.u.stride_ % kWindowAlignment == 0;
}

// The whole lines of a window from `x` on, with the streams chosen; returns the column after them.
template <bool CHROMA, bool STREAM_OUT, bool STREAM_IIR>
ZSU_INLINE int compute_out_lines(const uint16_t* cand_sum, const uint16_t* tbf, const uint8_t* curr,
                                 uint8_t* out, uint8_t* out_iir, uint16_t blend, int x, int end) {
  const int lines_end = x + (end - x) / kWindowAlignment * kWindowAlignment;
  for (; x < lines_end; x += kBytes) {
    compute_out_vector<CHROMA, STREAM_OUT, STREAM_IIR>(cand_sum, tbf, curr, out, out_iir, blend, x,
                                                       kBytes);
  }
  return x;
}

// What a window needs of one plane of the frames, copied out of the strip's record so that the
// compiler may keep it in registers across the output's byte stores.
struct out_plane_t {
  const uint8_t* curr;
  uint8_t* out;
  uint8_t* out_iir;
  ptrdiff_t curr_stride;
  ptrdiff_t out_stride;
  ptrdiff_t out_iir_stride;
  uint16_t blend;
  bool stream_out;
  bool stream_iir;
};

// Row `y` of one plane of each frame, where the strip's rows of that plane start, with the plane's
// blend.
template <class InPlane, class OutPlane>
ZSU_INLINE out_plane_t get_out_plane(const process_blk_ctx_t& ctx, const InPlane& curr,
                                     const OutPlane& out, const OutPlane& out_iir, int y,
                                     uint16_t blend) {
  return {.curr = curr.row(y),
          .out = out.row(y),
          .out_iir = out_iir.row(y),
          .curr_stride = curr.stride_,
          .out_stride = out.stride_,
          .out_iir_stride = out_iir.stride_,
          .blend = blend,
          .stream_out = ctx.stream_out,
          .stream_iir = ctx.stream_iir};
}

// The strip's first row of luma, and of chroma.
ZSU_INLINE out_plane_t get_out_plane_y(const process_blk_ctx_t& ctx) {
  return get_out_plane(ctx, ctx.in_frame_curr.y, ctx.out_frame.y, ctx.out_frame_iir.y, ctx.pos_y,
                       ctx.luma_blend);
}

ZSU_INLINE out_plane_t get_out_plane_uv(const process_blk_ctx_t& ctx) {
  return get_out_plane(ctx, ctx.in_frame_curr.u, ctx.out_frame.u, ctx.out_frame_iir.u,
                       ctx.pos_y / 2, ctx.chroma_blend);
}

// Row `row` of a plane, columns `begin` to `end` - 1, where `begin` is 0 or a window's start, from
// the accumulator rows `cand_sum` and `tbf`. The whole lines come first, streamed into the outputs
// that the plane streams, then the rest, so that only the last vector of a row is cut.
template <bool CHROMA>
ZSU_INLINE void compute_out_generic(const out_plane_t& plane, const uint16_t* cand_sum,
                                    const uint16_t* tbf, int row, int begin, int end) {
  const uint8_t* curr = plane.curr + row * plane.curr_stride;
  uint8_t* out = plane.out + row * plane.out_stride;
  uint8_t* out_iir = plane.out_iir + row * plane.out_iir_stride;
  const uint16_t blend = plane.blend;
  int x = begin;
  if (plane.stream_out && plane.stream_iir) {
    x = compute_out_lines<CHROMA, true, true>(cand_sum, tbf, curr, out, out_iir, blend, x, end);
  } else if (plane.stream_out) {
    x = compute_out_lines<CHROMA, true, false>(cand_sum, tbf, curr, out, out_iir, blend, x, end);
  } else if (plane.stream_iir) {
    x = compute_out_lines<CHROMA, false, true>(cand_sum, tbf, curr, out, out_iir, blend, x, end);
  }
  for (; x + kBytes <= end; x += kBytes) {
    compute_out_vector<CHROMA, false, false>(cand_sum, tbf, curr, out, out_iir, blend, x, kBytes);
  }
  if (x < end) {
    compute_out_vector<CHROMA, false, false>(cand_sum, tbf, curr, out, out_iir, blend, x, end - x);
  }
}

}  // namespace mcnr::ZSU_BACKEND
