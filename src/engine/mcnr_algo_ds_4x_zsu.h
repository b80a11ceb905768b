// The vector kernel of the 4x luma downscale.
#pragma once

#include <cstdint>

#include "zsu/dispatch.h"

namespace mcnr {

// One range of rows of one plane. Output rows start / 4 up to end / 4 are written from input rows
// start - 3 (or 0) up to end - 1; `start` and `end` are multiples of 4 within the plane.
struct mcnr_algo_ds_4x_plane_y_zsu_worker_args_t {
  const uint8_t* plane_ptr;
  uint32_t width;  // A multiple of 4, as is `height`.
  uint32_t height;
  uint32_t stride;
  uint8_t* plane_ptr_ds;
  uint32_t stride_ds;
  uint32_t start;
  uint32_t end;
};

ZSU_DECLARE(
    void mcnr_algo_ds_4x_plane_y_zsu_range(const mcnr_algo_ds_4x_plane_y_zsu_worker_args_t& range))

}  // namespace mcnr
