// The geometry of a picture inside a buffer that has padding above, below and to the right of it.
// The padding to the left of a row is the end of the row above.
#pragma once

#include <mcnr/filter/mcnr_algo_image_pad.h>

#include <cstdint>

namespace mcnr {

// Each padding is rounded up to an even number, and the stride to `stride_alignment`. They return
// MCNR_OK, MCNR_ERR_NULL_ARG, or MCNR_ERR for a size that the format cannot have.
int mcnr_algo_image_pad_get_nv12_pad_desc(uint32_t width, uint32_t height,
                                          uint32_t stride_alignment,
                                          const mcnr_algo_image_pad_params_t* params,
                                          mcnr_algo_image_pad_desc_t* pad_desc);
int mcnr_algo_image_pad_get_nv12_y_pad_desc(uint32_t width, uint32_t height,
                                            uint32_t stride_alignment,
                                            const mcnr_algo_image_pad_params_t* params,
                                            mcnr_algo_image_pad_desc_t* pad_desc);

}  // namespace mcnr
