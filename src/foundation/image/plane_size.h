// Sizes of planes, counted without wrapping.
#pragma once

#include <mcnr/foundation/image_fmt_def.h>

#include <cstdint>
#include <optional>

namespace mcnr {

inline uint64_t plane_bytes(const image_plane_desc_t& plane) {
  return uint64_t{plane.stride} * plane.num_scanlines;
}

// The bytes of a visible row, without wrapping; `bpp.denom` is not 0.
inline uint64_t row_bytes(const image_plane_desc_t& plane) {
  return uint64_t{plane.width} * plane.bpp.num / plane.bpp.denom;
}

// Whether each row's bytes fit its stride and the visible rows the rows reserved: what every plane
// operation takes for granted.
inline bool plane_geometry_holds(const image_plane_desc_t& plane) {
  return plane.bpp.denom != 0 && row_bytes(plane) <= plane.stride &&
         plane.height <= plane.num_scanlines;
}

// Whether the planes of an NV12 or NV21 descriptor, or of its luma-only form, hold its picture:
// the luma plane `width` bytes by `height` rows, the chroma plane, if there is one, `width` bytes
// by `height` / 2 rows. The builders make no other; a caller's own descriptor may claim a picture
// that its planes are too narrow or too short for.
inline bool holds_420_picture(const image_fmt_desc_t& desc) {
  const auto holds = [&](const image_plane_desc_t& plane, uint32_t rows) {
    return plane_geometry_holds(plane) && row_bytes(plane) >= desc.width && plane.height >= rows;
  };
  return desc.num_planes >= 1 && holds(desc.plane_desc[0], desc.height) &&
         (desc.num_planes < 2 || holds(desc.plane_desc[1], desc.height / 2));
}

// The same, of a descriptor with exactly `planes` planes: 2 for the whole frame, 1 for its luma.
inline bool holds_420_picture(const image_fmt_desc_t& desc, uint32_t planes) {
  return desc.num_planes == planes && holds_420_picture(desc);
}

// The bytes that the planes take back to back; nothing for more than IMAGE_MAX_PLANES planes.
inline std::optional<uint64_t> total_plane_bytes(const image_fmt_desc_t& desc) {
  if (desc.num_planes > IMAGE_MAX_PLANES) return std::nullopt;
  uint64_t total = 0;
  for (uint32_t i = 0; i < desc.num_planes; ++i) total += plane_bytes(desc.plane_desc[i]);
  return total;
}

}  // namespace mcnr
