// Checksums over ranges of planes.
#include <mcnr/foundation/image_plane.h>

#include "foundation/image/image_planes_walk.h"

namespace mcnr {
namespace {

constexpr const char* kFunc = "image_planes_get_crc";

// The sum of the planes' sums, stored only when every plane gave one.
int crc_main(const image_planes_intf_t& intf, uint32_t start, size_t count, uint64_t* crc) {
  // Unsigned, so it wraps modulo 2^64, and plane order does not matter: planes giving 5 and 7
  // yield 12 either way.
  uint64_t total = 0;
  const auto add = [&total](const image_plane_desc_t& desc, const uint8_t* ptr) {
    uint64_t plane_crc = 0;
    const int ret = image_plane_get_crc(&desc, ptr, &plane_crc);
    // Adding before the result is looked at does no harm: a non-zero ret ends the walk, and the
    // total is then dropped.
    total += plane_crc;
    return ret;
  };
  if (int ret = walk_planes<false>("image_planes_get_crc_main", intf, start, count, add)) {
    return ret;
  }
  *crc = total;
  return 0;
}

}  // namespace
}  // namespace mcnr

using namespace mcnr;

int image_planes_get_crc(const image_planes_intf_t* planes_intf, zr_index_t plane_start,
                         zr_extent_t num_planes, uint64_t* crc) {
  if (!crc) return planes_null_args(kFunc);
  // Has to come before crc_main, because a negative start would become a huge uint32_t index.
  if (int ret = check_planes_one(kFunc, planes_intf, plane_start, num_planes)) return ret;
  return crc_main(*planes_intf, plane_start.val, num_planes.val, crc);
}

int image_planes_get_crc_all(const image_planes_intf_t* planes_intf, uint64_t* crc) {
  if (!planes_intf || !crc) return planes_null_args(kFunc);
  // The count comes from the interface itself, so no range check is needed.
  return crc_main(*planes_intf, 0, get_num_planes(*planes_intf), crc);
}
