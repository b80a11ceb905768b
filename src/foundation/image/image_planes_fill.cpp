// Fills over ranges of planes.
#include <mcnr/foundation/image_plane.h>

#include "foundation/image/image_planes_walk.h"

namespace mcnr {
namespace {

// The walk goes upwards and stops at the first plane that fails, with no rollback: if plane 2 of
// planes 1 to 3 fails, plane 1 stays filled and plane 3 is untouched.
template <bool kClobber>
int fill_main(const image_planes_intf_t& intf, uint32_t start, size_t count, int val) {
  return walk_planes<true>("image_planes_fill_main", intf, start, count,
                           [val](const image_plane_desc_t& desc, uint8_t* ptr) {
                             // kClobber is fixed at compile time, so both fills share one walk and
                             // one set of checks.
                             return kClobber ? image_plane_fill_clobber(&desc, ptr, val)
                                             : image_plane_fill(&desc, ptr, val);
                           });
}

// The range is checked before start.val is narrowed to uint32_t, so a negative start never reaches
// the walk.
template <bool kClobber>
int fill_range(const char* func, const image_planes_intf_t* intf, zr_index_t start,
               zr_extent_t num_planes, int val) {
  if (int ret = check_planes_one(func, intf, start, num_planes)) return ret;
  return fill_main<kClobber>(*intf, start.val, num_planes.val, val);
}

// Needs only the null test, which must come before get_num_planes reads the interface; the range 0
// to the plane count fits by construction.
template <bool kClobber>
int fill_all(const char* func, const image_planes_intf_t* intf, int val) {
  if (!intf) return planes_null_args(func);
  return fill_main<kClobber>(*intf, 0, get_num_planes(*intf), val);
}

}  // namespace
}  // namespace mcnr

using mcnr::fill_all;
using mcnr::fill_range;

int image_planes_fill(image_planes_intf_t* planes_intf, zr_index_t plane_start,
                      zr_extent_t num_planes, int val) {
  return fill_range<false>("image_planes_fill", planes_intf, plane_start, num_planes, val);
}

int image_planes_fill_all(image_planes_intf_t* planes_intf, int val) {
  return fill_all<false>("image_planes_fill", planes_intf, val);
}

int image_planes_fill_clobber(image_planes_intf_t* planes_intf, zr_index_t plane_start,
                              zr_extent_t num_planes, int val) {
  return fill_range<true>("image_planes_fill_clobber", planes_intf, plane_start, num_planes, val);
}

int image_planes_fill_clobber_all(image_planes_intf_t* planes_intf, int val) {
  return fill_all<true>("image_planes_fill_clobber", planes_intf, val);
}
