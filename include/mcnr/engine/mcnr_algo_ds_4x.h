// The quarter-size luma on which the filter compares frames.
#pragma once

#include <mcnr/foundation/image.h>
#include <mcnr/foundation/mcnr_thread_pool.h>
#include <mcnr/platform/api.h>

MCNR_BEGIN_DECLS

// Halves the luma of `image` twice into `image_ds`. A halving takes the 1-2-1 by 1-2-1 sum around
// every even position divided by 16, rounded down, with the top row and the left column repeated
// above and to the left of the plane.
//
// `image` is linear NV12 or NV21 or the luma of one; `image_ds` is luma only, and exactly a quarter
// as wide and as high, and the planes of each hold its picture (as those that the builders make
// do). Both have an address. Row padding is neither read nor written, and the planes may lie at
// any address with any stride. On a pool of two workers or more the calling thread shares the
// work with one of them, and does the worker's share as well if the worker has not started it by
// then; on a pool of one it does all of it. The pool must be idle and is idle again on return.
//
// Returns 0; 1 for a null argument, or for any other pair of images with an error line and
// nothing written; or the pool's result, logged, if it refuses the work.
MCNR_API int mcnr_algo_ds_4x(const image_t* image, const image_t* image_ds,
                             mcnr_thread_pool_t* thread_pool);

MCNR_END_DECLS
