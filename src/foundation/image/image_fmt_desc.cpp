// What follows from a format descriptor.
#include <mcnr/foundation/image_fmt_def.h>

#include "foundation/image/plane_size.h"

// Works out a plane's row bytes, a format's total size and its compressed or uncompressed
// counterpart from descriptor data alone.
uint32_t image_plane_desc_get_byte_width(const image_plane_desc_t* desc) {
  const uint32_t scaled = desc->width * desc->bpp.num;
  return desc->bpp.denom == 1 ? scaled : scaled / desc->bpp.denom;
}

uint32_t image_fmt_desc_get_total_plane_size(const image_fmt_desc_t* desc) {
  const std::optional<uint64_t> total = mcnr::total_plane_bytes(*desc);
  // UINT32_MAX stands for a total that cannot be counted or held in 32 bits.
  return total && *total <= UINT32_MAX ? static_cast<uint32_t>(*total) : UINT32_MAX;
}

int32_t image_fmt_to_komp_inv_(int32_t fmt) {
  switch (fmt) {
    case IMAGE_FMT_NV12:
      return IMAGE_FMT_NV12_KOMP;
    case IMAGE_FMT_NV12_KOMP:
      return IMAGE_FMT_NV12;
    case IMAGE_FMT_NV21:
      return IMAGE_FMT_NV21_KOMP;
    case IMAGE_FMT_NV21_KOMP:
      return IMAGE_FMT_NV21;
    default:
      // Formats without a counterpart map to themselves.
      return fmt;
  }
}
