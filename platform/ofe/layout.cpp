// The frame layouts that the engine reads.
#include "enum_value.h"
#include "kompdma/komp_layout.h"
#include "ofe/grid.h"
#include "ofe/handle.h"

namespace ofe {
namespace {

bool size_accepted(uint32_t width, uint32_t height) {
  return width >= OFE_MIN_WIDTH && width <= OFE_MAX_WIDTH && height >= OFE_MIN_HEIGHT &&
         height <= OFE_MAX_HEIGHT && width % OFE_SIZE_ALIGNMENT == 0 &&
         height % OFE_SIZE_ALIGNMENT == 0;
}

}  // namespace

// Size is checked before format, so a bad size with an unknown format gives OFE_ERR_BAD_PARAM. On
// every error `*info` keeps what it held, since it is written only once the format has been
// accepted.
ofeStatus luma_layout(int format, uint32_t width, uint32_t height, ofeImageInfo* info) {
  if (!info || !size_accepted(width, height)) return OFE_ERR_BAD_PARAM;
  uint32_t stride;
  uint32_t bytes;
  switch (format) {
    case OFE_COLORFORMAT_GRAY_8BIT:
      stride = align_up(width, OFE_STRIDE_ALIGNMENT);
      // The last row counts at its full stride too, padding included.
      bytes = stride * height;
      break;
    case OFE_COLORFORMAT_GRAY_KOMP:
      // Tiles have no rows in memory: the stride is the width.
      stride = width;
      bytes = static_cast<uint32_t>(
          kompdma::plane_bytes(kompdma::tile_grid(width, height), kompdma::Plane::kLuma));
      break;
    default:
      return OFE_ERR_UNSUPPORTED;
  }
  *info = {.eFormat = static_cast<uint8_t>(format),
           .nWidth = width,
           .nHeight = height,
           .nPlane = 1,
           .nTotalSize = bytes,
           .nWidthStride = {stride},
           .nAlignedSize = {bytes}};
  return OFE_SUCCESS;
}

}  // namespace ofe

ofeStatus ofeQueryImageInfo(ofeColorFormat eFormat, uint32_t nWidth, uint32_t nHeight,
                            ofeImageInfo* pInfo) {
  // luma_layout takes the format as a plain int, so a value that matches neither case reaches its
  // default and gives OFE_ERR_UNSUPPORTED.
  return ofe::luma_layout(platform::enum_value(eFormat), nWidth, nHeight, pInfo);
}
