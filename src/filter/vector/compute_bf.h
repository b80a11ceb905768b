// Scoring a candidate: for every pixel of a block's span, the normalised SAD of the 3 x 3 cells
// around its cell of the current quarter-size luma and around its displaced cell of the previous
// one, and what follows from it alone: its term of the frame SAD and its Gaussian weight.
//
// The work is done once per cell and pairing (compute_bf.cpp), then spread over the pixels. The
// members are chosen by the border class and by the vector's phase in both directions, which fix
// the number of pairings and which pixel takes which.
#pragma once

#include "filter/vector/window.h"

namespace mcnr::ZSU_BACKEND {

// The rows of a candidate's plane of terms (room for a word per pixel of the span) and of its plane
// of Gaussian weights.
constexpr int kBfRowBytes = 128;
constexpr int kGaussianRowBytes = kSpan;
static_assert(kBfRowBytes * BLK_SIZE == sizeof(Scratch::bf[0]) &&
              kGaussianRowBytes * BLK_SIZE == sizeof(Scratch::gaussian[0]));

// For pixel (ctx.pos_x + p, ctx.pos_y + t) of the block (t = 0 to 31, p = 0 to 63) and the
// candidate that displaces the block's origin to (pos_x, pos_y), with s its normalised SAD: writes
// byte p of row t of `bf` (rows kBfRowBytes apart), s if s is at most the threshold and 0
// otherwise; and byte p of row t of `gaussian` (rows kGaussianRowBytes apart), twice the Gaussian
// weight of s (0 for s from 64 on).
// ALIGNMENT_Y and ALIGNMENT_X are the phases of pos_y and pos_x. Without EDGE every cell used lies
// inside the picture and the sum is divided by 9; with EDGE only the pairs whose four cells lie
// inside the current picture count, the sum is divided by their number, and a pixel without any has
// s = 64.
//
// With `kept`, the scores of the window's centres stay there, kKeptCentreBytes of them. Without
// EDGE they hold those of the span a block to the right too, for the same vector, as the centres
// are scored a whole vector at a time: spread_kept_bf makes that span's planes from them.
constexpr int kKeptCentreBytes = 2048;

template <bool EDGE, int ALIGNMENT_Y, int ALIGNMENT_X>
void compute_bf(const bf_ctx_t& ctx, const DsView& prev_ds, int pos_y, int pos_x, uint8_t* bf,
                uint8_t* gaussian, uint8_t* kept);

template <int ALIGNMENT_Y, int ALIGNMENT_X>
void spread_kept_bf(const bf_ctx_t& ctx, const uint8_t* kept, uint8_t* bf, uint8_t* gaussian);

// The members for the phases of (pos_x, pos_y).
template <bool EDGE>
ZSU_INLINE void compute_bf(const bf_ctx_t& ctx, const DsView& prev_ds, int pos_y, int pos_x,
                           uint8_t* bf, uint8_t* gaussian, uint8_t* kept = nullptr) {
  using Member = void (*)(const bf_ctx_t&, const DsView&, int, int, uint8_t*, uint8_t*, uint8_t*);
  static constexpr Member kMembers[kCellSize][kCellSize] = {
      {compute_bf<EDGE, 0, 0>, compute_bf<EDGE, 0, 1>, compute_bf<EDGE, 0, 2>,
       compute_bf<EDGE, 0, 3>},
      {compute_bf<EDGE, 1, 0>, compute_bf<EDGE, 1, 1>, compute_bf<EDGE, 1, 2>,
       compute_bf<EDGE, 1, 3>},
      {compute_bf<EDGE, 2, 0>, compute_bf<EDGE, 2, 1>, compute_bf<EDGE, 2, 2>,
       compute_bf<EDGE, 2, 3>},
      {compute_bf<EDGE, 3, 0>, compute_bf<EDGE, 3, 1>, compute_bf<EDGE, 3, 2>,
       compute_bf<EDGE, 3, 3>}};
  kMembers[get_ds_alignment(pos_y)][get_ds_alignment(pos_x)](ctx, prev_ds, pos_y, pos_x, bf,
                                                             gaussian, kept);
}

ZSU_INLINE void spread_kept_bf(const bf_ctx_t& ctx, int pos_y, int pos_x, const uint8_t* kept,
                               uint8_t* bf, uint8_t* gaussian) {
  using Member = void (*)(const bf_ctx_t&, const uint8_t*, uint8_t*, uint8_t*);
  static constexpr Member kMembers[kCellSize][kCellSize] = {
      {spread_kept_bf<0, 0>, spread_kept_bf<0, 1>, spread_kept_bf<0, 2>, spread_kept_bf<0, 3>},
      {spread_kept_bf<1, 0>, spread_kept_bf<1, 1>, spread_kept_bf<1, 2>, spread_kept_bf<1, 3>},
      {spread_kept_bf<2, 0>, spread_kept_bf<2, 1>, spread_kept_bf<2, 2>, spread_kept_bf<2, 3>},
      {spread_kept_bf<3, 0>, spread_kept_bf<3, 1>, spread_kept_bf<3, 2>, spread_kept_bf<3, 3>}};
  kMembers[get_ds_alignment(pos_y)][get_ds_alignment(pos_x)](ctx, kept, bf, gaussian);
}

}  // namespace mcnr::ZSU_BACKEND
