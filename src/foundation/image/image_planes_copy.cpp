// Copies over ranges of planes.
#include <mcnr/foundation/image_plane.h>

#include "foundation/image/image_planes_walk.h"

namespace mcnr {
namespace {

// Copies runs of planes between two images reached through their plane interfaces. The public
// functions choose at compile time between the plain copy and the clobber copy, then go either
// through a checked range or through the planes both sides have. Both ways end in one walk that
// hands each pair of planes to the single-plane copy.
template <bool kClobber>
int copy_main(const image_planes_intf_t& src, uint32_t src_start, const image_planes_intf_t& dst,
              uint32_t dst_start, size_t count) {
  const auto copy = [](const image_plane_desc_t& src_desc, const uint8_t* src_ptr,
                       const image_plane_desc_t& dst_desc, uint8_t* dst_ptr) {
    // The clobber copy returns 1 for planes whose byte widths or strides differ; the plain copy
    // accepts them and copies the overlap.
    return kClobber ? image_plane_copy_to_clobber(&src_desc, src_ptr, &dst_desc, dst_ptr)
                    : image_plane_copy_to(&src_desc, src_ptr, &dst_desc, dst_ptr);
  };
  // The stop handler is empty because a copy has no mismatch record to complete.
  return walk_plane_pairs<true>("image_planes_copy_to_main", src, src_start, dst, dst_start, count,
                                copy, [](uint32_t) {});
}

template <bool kClobber>
int copy_range(const char* func, const image_planes_intf_t* src, zr_index_t src_start,
               const image_planes_intf_t* dst, zr_index_t dst_start, zr_extent_t num_planes) {
  // A nonzero check result goes back to the caller unchanged, before any plane is written.
  if (int ret = check_planes_two(func, src, src_start, dst, dst_start, num_planes)) return ret;
  return copy_main<kClobber>(*src, src_start.val, *dst, dst_start.val, num_planes.val);
}

// Every plane index that both have.
template <bool kClobber>
int copy_all(const char* func, const image_planes_intf_t* src, const image_planes_intf_t* dst) {
  if (!src || !dst) return planes_null_args(func);
  // Starting both at 0 with the smaller count needs no range check: three source planes into two
  // copies planes 0 and 1.
  return copy_main<kClobber>(*src, 0, *dst, 0, get_min_num_planes(*src, *dst));
}

}  // namespace
}  // namespace mcnr

using mcnr::copy_all;
using mcnr::copy_range;

int image_planes_copy_to(const image_planes_intf_t* src_planes_intf, zr_index_t src_start,
                         image_planes_intf_t* dst_planes_intf, zr_index_t dst_start,
                         zr_extent_t num_planes) {
  return copy_range<false>("image_planes_copy_to", src_planes_intf, src_start, dst_planes_intf,
                           dst_start, num_planes);
}

int image_planes_copy_to_all(const image_planes_intf_t* src_planes_intf,
                             image_planes_intf_t* dst_planes_intf) {
  return copy_all<false>("image_planes_copy_to", src_planes_intf, dst_planes_intf);
}

// Bytes in the destination's row padding may be overwritten.
int image_planes_copy_to_clobber(const image_planes_intf_t* src_planes_intf, zr_index_t src_start,
                                 image_planes_intf_t* dst_planes_intf, zr_index_t dst_start,
                                 zr_extent_t num_planes) {
  return copy_range<true>("image_planes_copy_to_clobber", src_planes_intf, src_start,
                          dst_planes_intf, dst_start, num_planes);
}

int image_planes_copy_to_clobber_all(const image_planes_intf_t* src_planes_intf,
                                     image_planes_intf_t* dst_planes_intf) {
  return copy_all<true>("image_planes_copy_to_clobber", src_planes_intf, dst_planes_intf);
}
