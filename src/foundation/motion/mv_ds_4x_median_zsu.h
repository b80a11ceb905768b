// The vector kernel of the median downscale.
#pragma once

#include <mcnr/foundation/mv.h>

#include <cstddef>

#include "zsu/dispatch.h"

namespace mcnr {

// Output row j is the median of input rows 4j to 4j + 3. Strides count vectors.
struct MedianRows {
  const mv_t* in;
  size_t in_stride;
  mv_t* out;
  size_t out_stride;
  uint32_t width;   // Output vectors per row.
  uint32_t height;  // Output rows of the whole field.
};

// Output rows `start` to `end` - 1, which must lie in the field.
ZSU_DECLARE(void mv_ds_4x_median_zsu_range_main(const MedianRows& rows, uint32_t start,
                                                uint32_t end))

}  // namespace mcnr
