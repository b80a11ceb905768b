/*
 * Checks the arguments of operations over plane ranges and logs their failures. Each check tests
 * for null before anything else, since the plane count is read through the interface, and then
 * tests the range. During the walk itself, plane_result receives the first non-zero result and
 * hands it back unchanged.
 */
#include "foundation/image/image_planes_walk.h"

#include "foundation/os/log.h"

namespace mcnr {
namespace {

// Has to stay different from kDiffer, or plane_result would log an ordinary difference as a
// failure.
constexpr int kFailed = 1;

// Valid when the start is not negative and the extent fits between it and the plane count.
int check_range(const char* func, const image_planes_intf_t& intf, zr_index_t start,
                zr_extent_t extent, const char* plane_id) {
  const size_t count = get_num_planes(intf);
  // Testing start first keeps count - start from wrapping. With 3 planes, start 2 allows an extent
  // of up to 1, and start 3 only an extent of 0.
  if (start.val >= 0 && static_cast<size_t>(start.val) <= count &&
      extent.val <= count - static_cast<size_t>(start.val)) {
    return 0;
  }
  return ZR_FAIL(
      kFailed, "%s: Invalid plane start %d or extent %zu for plane intf %s with max planes: %zu\n",
      func, start.val, extent.val, plane_id, count);
}

}  // namespace

int planes_null_args(const char* func) {
  return ZR_FAIL(kFailed, "%s: Received Null args\n", func);
}

int check_planes_one(const char* func, const image_planes_intf_t* intf, zr_index_t start,
                     zr_extent_t num_planes) {
  if (!intf) return planes_null_args(func);
  return check_range(func, *intf, start, num_planes, "src");
}

int check_planes_two(const char* func, const image_planes_intf_t* src_intf, zr_index_t src_start,
                     const image_planes_intf_t* dst_intf, zr_index_t dst_start,
                     zr_extent_t num_planes) {
  if (!src_intf || !dst_intf) return planes_null_args(func);
  if (int ret = check_range(func, *src_intf, src_start, num_planes, "src")) return ret;
  return check_range(func, *dst_intf, dst_start, num_planes, "dst");
}

int plane_result(const char* walker, uint32_t index, int result) {
  if (result == kFailed)
    ZR_LOG_ERROR("%s: Failed to process src plane %zu\n", walker, size_t{index});
  return result;
}

}  // namespace mcnr
