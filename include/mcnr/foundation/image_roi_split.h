// The region-of-interest split: one frame made of two pictures of the same size, one inside a
// rectangle and the other outside it, with a coloured transition line along the border.
//
// It runs on the calling thread, keeps nothing of its arguments after it returns and has no shared
// state: splits into different outputs may run on different threads at once.
#pragma once

#include <mcnr/foundation/image.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// In luma pixels. The rectangle is columns tl_x .. br_x - 1 and rows tl_y .. br_y - 1, its corners
// rounded outwards to even positions (and, in a luma-only picture of odd size, back to its edge).
// A top-left corner at or beyond the bottom-right one makes the rectangle empty.
typedef struct image_roi_split_params_t {
  uint32_t tl_x;
  uint32_t tl_y;
  uint32_t br_x;  // At most the width.
  uint32_t br_y;  // At most the height.
  // Thickness of the line, rounded up to even: half of it (rounded up to even) lies inside the
  // rectangle and the rest outside. 0 draws no line.
  uint32_t trans_line_width;
  uint8_t trans_line_cy;  // The line's luma value.
  uint8_t trans_line_cu;  // Its chroma values.
  uint8_t trans_line_cv;
} image_roi_split_params_t;

// Writes `image_out` from `image_in_roi` inside the rectangle and from `image_out_roi` elsewhere,
// then draws the line over both. The line is four bars, each left out when its outer edge falls on
// or beyond the picture's edge or when its whole thickness does not fit the picture; along their
// length the bars are cut at the picture's edges. Luma is always composed; chroma when all three
// images have two planes. Nothing outside the picture is written, whatever the parameters.
//
// The three images must be NV12, NV21 or their luma-only forms, of the output's width and height,
// all of one format when chroma is composed, and mapped. `image_out` must not be `image_in_roi`:
// the output is written outside the rectangle before the rectangle is read.
//
// Returns 0; 1 with an error line for a null argument (an image without plane addresses among
// them), a format, a size or a corner that does not fit, or planes that do not hold the picture
// (narrower or shorter than it, in a caller's own descriptor); or, for an empty rectangle, the
// result of copying `image_out_roi` into `image_out` (image_planes_copy_to). The output is not
// touched when an argument is refused.
MCNR_API int image_roi_split(const image_t* image_in_roi, const image_t* image_out_roi,
                             const image_roi_split_params_t* params, image_t* image_out);

MCNR_END_DECLS
