// The region of interest of a processing call: the foundation's split parameters under the
// engine's name.
#pragma once

#include <mcnr/foundation/image_roi_split.h>

typedef image_roi_split_params_t mcnr_roi_split_params_t;
