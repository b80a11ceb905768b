// The copy of a new frame into an optical-flow frame, in bands of rows over a pool.
#pragma once

#include <mcnr/foundation/image.h>
#include <mcnr/foundation/mcnr_thread_pool.h>

#include <cstdint>

namespace mcnr {

// Planes `first` to `first` + `count` - 1 of `src` into the same planes of `dst`, each as
// image_plane_copy_to copies it, with the rows split in as many bands as `threads`, at most one
// for each of the pool's workers: the calling thread copies one, workers of `pool` the others.
// The pool must be idle and is idle again on return; the calling thread also copies the bands
// whose workers have not started when its own is done. Returns 0, the first failure of a band's
// copy, or the pool's result if it refuses the work.
int copy_planes_in_bands(const image_t& src, image_t* dst, uint32_t first, uint32_t count,
                         mcnr_thread_pool_t* pool, uint32_t threads);

}  // namespace mcnr
