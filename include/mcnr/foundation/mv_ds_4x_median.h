// Reducing a field of one motion vector per 8x8 block to one per 32x32 block, by medians.
#pragma once

#include <mcnr/foundation/mv.h>

MCNR_BEGIN_DECLS

// Vector (i, j) of `mv_field_ds` becomes the lower median of the 16 vectors (4i to 4i + 3,
// 4j to 4j + 3) of `mv_field`, `x` and `y` each on its own: each component is the 8th smallest of
// its 16 values, so the two may come from different vectors. Returns 0; 1 when either field is
// null, or 1 with an error line when `mv_field_ds` is not exactly a quarter of `mv_field` in both
// directions; then nothing is written.
//
// Reads only the 4w x 4h vectors that it needs and writes only the w x h of the result, whatever
// the strides and alignments. Runs on the calling thread.
MCNR_API int mv_ds_4x_median(const mv_field_t* mv_field, mv_field_t* mv_field_ds);

// The same over the output rows `start_ds` to `end_ds` - 1 of a result of `width_ds` x `height_ds`
// vectors. Strides count vectors. `grp_iters` and `mod_iters` lay out one input row in 128-byte
// vectors: that many groups of four, then a tail group of that many vectors (1 to 4); they bound
// the vectors written per row, with `width_ds`. mv_ds_4x_median works them out.
MCNR_API void mv_ds_4x_median_zsu_range(const mv_t* mv, uint32_t stride, mv_t* mv_ds,
                                        uint32_t width_ds, uint32_t height_ds, uint32_t stride_ds,
                                        uint32_t grp_iters, uint32_t mod_iters, uint32_t start_ds,
                                        uint32_t end_ds);

// The lower median of `n` values (rank (n - 1) / 2 from 0 in ascending order), which `buf` keeps.
// 0 when n is not from 1 to 16.
MCNR_API int find_median(const int16_t* buf, int n);

// The vector of the lower medians of the `x` and of the `y` components of `n` vectors; the zero
// vector when n is not from 1 to 16.
MCNR_API mv_t find_median_mvec(const mv_t* buf, int n);

MCNR_END_DECLS
