// Compares over ranges of planes.
#include <mcnr/foundation/image_plane.h>

#include "foundation/image/image_planes_walk.h"

namespace mcnr {
namespace {

// Each plane's compare resets `info`; where the walk stops, it names the source plane.
template <bool kCommon>
int compare_main(const image_planes_intf_t& src, uint32_t src_start, const image_planes_intf_t& dst,
                 uint32_t dst_start, size_t count, image_plane_mismatch_info_t* info) {
  const auto compare = [info](const image_plane_desc_t& src_desc, const uint8_t* src_ptr,
                              const image_plane_desc_t& dst_desc, const uint8_t* dst_ptr) {
    // The strict compare also reports planes whose active descriptors differ, whereas the common
    // one looks only at the rectangle they share.
    return kCommon ? image_plane_compare_common(&src_desc, src_ptr, &dst_desc, dst_ptr, info)
                   : image_plane_compare(&src_desc, src_ptr, &dst_desc, dst_ptr, info);
  };
  // Has to run after the plane's compare, which leaves plane_index at 0 when it records a
  // mismatch.
  const auto on_stop = [info](uint32_t src_index) {
    if (info) info->plane_index = static_cast<int32_t>(src_index);
  };
  // With false the callback gets a read-only destination pointer; the copies pass true because
  // they write through it.
  return walk_plane_pairs<false>("image_planes_compare_main", src, src_start, dst, dst_start, count,
                                 compare, on_stop);
}

template <bool kCommon>
int compare_range(const char* func, const image_planes_intf_t* src, zr_index_t src_start,
                  const image_planes_intf_t* dst, zr_index_t dst_start, zr_extent_t num_planes,
                  image_plane_mismatch_info_t* info) {
  // Comes before the range check, so a rejected range does not leave an old mismatch in info.
  reset_mismatch(info);
  if (int ret = check_planes_two(func, src, src_start, dst, dst_start, num_planes)) return ret;
  // The interfaces are dereferenced only after the check has returned 0.
  return compare_main<kCommon>(*src, src_start.val, *dst, dst_start.val, num_planes.val, info);
}

}  // namespace
}  // namespace mcnr

using namespace mcnr;

// Pairs src_start + k with dst_start + k, so the same plane may have different indices on the two
// sides.
int image_planes_compare(const image_planes_intf_t* src_planes_intf, zr_index_t src_start,
                         const image_planes_intf_t* dst_planes_intf, zr_index_t dst_start,
                         zr_extent_t num_planes, image_plane_mismatch_info_t* info) {
  return compare_range<false>("image_planes_compare", src_planes_intf, src_start, dst_planes_intf,
                              dst_start, num_planes, info);
}

// Planes of different sizes can still compare equal here, if their overlapping bytes match.
int image_planes_compare_common(const image_planes_intf_t* src_planes_intf, zr_index_t src_start,
                                const image_planes_intf_t* dst_planes_intf, zr_index_t dst_start,
                                zr_extent_t num_planes, image_plane_mismatch_info_t* info) {
  return compare_range<true>("image_planes_compare_common", src_planes_intf, src_start,
                             dst_planes_intf, dst_start, num_planes, info);
}

// Images of different plane counts are not equal.
int image_planes_compare_all(const image_planes_intf_t* src_planes_intf,
                             const image_planes_intf_t* dst_planes_intf,
                             image_plane_mismatch_info_t* info) {
  reset_mismatch(info);
  if (!src_planes_intf || !dst_planes_intf) return planes_null_args("image_planes_compare");
  const uint32_t count = get_num_planes(*src_planes_intf);
  // Three planes against two gives kDiffer at once, with info still in its reset state, since no
  // plane was compared.
  if (count != get_num_planes(*dst_planes_intf)) return kDiffer;
  return compare_main<false>(*src_planes_intf, 0, *dst_planes_intf, 0, count, info);
}

// Does not reset `info`: without a common plane the caller's record stays as it was.
int image_planes_compare_common_all(const image_planes_intf_t* src_planes_intf,
                                    const image_planes_intf_t* dst_planes_intf,
                                    image_plane_mismatch_info_t* info) {
  // On null interfaces info is left alone too, unlike in the other three entry points.
  if (!src_planes_intf || !dst_planes_intf) return planes_null_args("image_planes_compare_common");
  // With three planes against two, planes 0 and 1 are compared and the third has no effect on the
  // result.
  return compare_main<true>(*src_planes_intf, 0, *dst_planes_intf, 0,
                            get_min_num_planes(*src_planes_intf, *dst_planes_intf), info);
}
