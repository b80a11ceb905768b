// One frame through the driver on fewer threads than its units.
#pragma once

#include <mcnr/engine/mcnr_algo_api.h>

#include <cstdint>

namespace mcnr {

// What mcnr_algo_process does, with the same results and lines, with the downscales and the filter
// on `threads` threads, the calling thread among them: from 1 to the context's units, which
// mcnr_algo_process uses.
int algo_process_on(mcnr_algo_ctx_t* ctx, uint32_t threads, const mcnr_algo_ctrls_t* ctrls,
                    int32_t cnt, const image_t* in, const mbi_t* mbi, image_t* out);

// Whether the layout of `image` lets the vector code use it in place: whole 8x8 blocks, and luma
// rows that start on the vector unit's alignment. Its format and size are the caller's to check.
bool has_algo_layout(const image_t& image);

}  // namespace mcnr
