// The one builder behind every format's builders and the two dispatchers.
#pragma once

#include <mcnr/foundation/image_fmt_def.h>

namespace mcnr {

// What a format descriptor is built from. `compress_last_plane` makes the last plane reserve only
// its visible rows: the chroma plane of NV12 and NV21, the third plane of the planar formats.
struct FmtRequest {
  int32_t fmt;
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  uint32_t scanlines;
  bool compress_last_plane;
};

// Builds the descriptor of any format code, 0 or 1; a failure leaves `desc` as it was.
int build_fmt_desc(const FmtRequest& request, image_fmt_desc_t* desc);

// The tightly packed layout of any format code.
int build_fmt_desc_tp(int32_t fmt, uint32_t width, uint32_t height, image_fmt_desc_t* desc);

}  // namespace mcnr
