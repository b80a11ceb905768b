// Checksums of image planes, for comparing the data of two runs.
#include <mcnr/engine/mcnr_crc.h>
#include <mcnr/foundation/image_plane.h>

#include "foundation/os/log.h"

namespace {

using mcnr::lld;

// The index picks both the plane's address and its descriptor, so the two match; it is not
// range-checked here.
int64_t image_fmt_nv12_get_plane_crc(const image_t& image, uint32_t index) {
  return image_fmt_nv12_plane_get_crc(image_get_plane_ptr(&image, index),
                                      &image.base.fmt_desc.plane_desc[index]);
}

int64_t image_fmt_nv12_get_y_crc(const image_t& image) {
  return image_fmt_nv12_get_plane_crc(image, IMAGE_FMT_NV12_PLANE_Y);
}

int64_t image_fmt_nv12_get_uv_crc(const image_t& image) {
  return image_fmt_nv12_get_plane_crc(image, IMAGE_FMT_NV12_PLANE_UV);
}

}  // namespace

// A null plane or descriptor gives 0, which a caller cannot tell from a real checksum of 0.
int64_t image_fmt_nv12_plane_get_crc(void* plane_ptr, const image_plane_desc_t* plane_desc) {
  uint64_t crc = 0;
  if (!plane_ptr || !plane_desc) return 0;
  image_plane_get_crc(plane_desc, static_cast<const uint8_t*>(plane_ptr), &crc);
  // The 64 bits are kept as they are, so a checksum with its top bit set is logged as a negative
  // number.
  return static_cast<int64_t>(crc);
}

// The image is dereferenced before the null tests of the plane function, so it must not be null.
void image_nv12_y_log_crc(const image_t* image, const char* id) {
  ZR_LOG_CHECKSUM("%s Y CRC: %lld\n", id, lld(image_fmt_nv12_get_y_crc(*image)));
}

void image_nv12_uv_log_crc(const image_t* image, const char* id) {
  ZR_LOG_CHECKSUM("%s UV CRC: %lld\n", id, lld(image_fmt_nv12_get_uv_crc(*image)));
}

void image_nv12_log_crc(const image_t* image, const char* id) {
  image_nv12_y_log_crc(image, id);
  image_nv12_uv_log_crc(image, id);
}
