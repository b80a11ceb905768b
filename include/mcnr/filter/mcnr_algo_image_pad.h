// The margins around the images that the filter's vector form reads at displaced positions.
#pragma once

#include <mcnr/foundation/image_fmt_def.h>
#include <stdint.h>

// In rows and columns of the image concerned. There is no left padding: in a padded layout the
// right padding of one row directly precedes the next, and serves as that row's left margin.
typedef struct mcnr_algo_image_pad_params_t {
  uint32_t padding_top;
  uint32_t padding_right;
  uint32_t padding_bot;
} mcnr_algo_image_pad_params_t;

// A padded image as its owner lays it out.
typedef struct mcnr_algo_image_pad_desc_t {
  image_fmt_desc_t pad_fmt_desc;     // The whole buffer, padding included.
  image_fmt_desc_t no_pad_fmt_desc;  // The picture inside it.
  uint32_t start_offset;             // Bytes from the start of the buffer to the picture.
} mcnr_algo_image_pad_desc_t;
