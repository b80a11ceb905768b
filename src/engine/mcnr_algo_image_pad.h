// The geometry of a picture inside a buffer that has padding above, below and to the right of it.
// The padding to the left of a row is the end of the row above.
#pragma once

#include <mcnr/filter/mcnr_algo_image_pad.h>

#include <cstdint>

namespace mcnr {

// Each padding is rounded up to an even number, and the stride to a multiple of
// `stride_alignment`. `pad_fmt_desc` describes the whole buffer; `no_pad_fmt_desc`, at
// `start_offset` bytes into it, the picture with the buffer's stride: its chroma plane, if it has
// one, begins on the picture's first row of the padded chroma plane.
//
// They return MCNR_OK, MCNR_ERR_NULL_ARG, or MCNR_ERR for a size that the format cannot have, a
// stride alignment of 0, or a geometry whose sizes do not fit 32 bits. After a failure `pad_desc`
// holds nothing valid.
int mcnr_algo_image_pad_get_nv12_pad_desc(uint32_t width, uint32_t height,
                                          uint32_t stride_alignment,
                                          const mcnr_algo_image_pad_params_t* params,
                                          mcnr_algo_image_pad_desc_t* pad_desc);
int mcnr_algo_image_pad_get_nv12_y_pad_desc(uint32_t width, uint32_t height,
                                            uint32_t stride_alignment,
                                            const mcnr_algo_image_pad_params_t* params,
                                            mcnr_algo_image_pad_desc_t* pad_desc);

}  // namespace mcnr
