// The two 4x downscales that a filtered frame needs, in one run of the pool.
#pragma once

#include <mcnr/foundation/image.h>
#include <mcnr/foundation/mcnr_thread_pool.h>

namespace mcnr {

// What mcnr_algo_ds_4x does for images[k] into images_ds[k], k 0 then 1, with the same results
// and lines, on at most `threads` threads, the calling thread among them. Four threads or more,
// the calling thread and three of the pool's workers, run both at once, each plane still split in
// two, so that the pair costs one hand-over instead of two; fewer run them one after the other,
// and one thread runs them alone. `failed` is set to the index of the pair that failed.
int mcnr_algo_ds_4x_two(const image_t* const images[2], const image_t* const images_ds[2],
                        mcnr_thread_pool_t* thread_pool, uint32_t threads, int* failed);

}  // namespace mcnr
