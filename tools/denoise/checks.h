// What the library takes, checked before it is asked: each refusal says what would do instead.
#pragma once

#include "denoise/options.h"
#include "denoise/y4m.h"

namespace mcnr::denoise {

Error check_pixel_format(const Y4mHeader& header);

// Sizes come from the library's queries; NV12 halves both axes, so both are even too.
Error check_frame_size(int width, int height);

Error check_roi(const Roi& roi, int width, int height);

}  // namespace mcnr::denoise
