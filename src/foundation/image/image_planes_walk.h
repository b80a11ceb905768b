// Walks over ranges of planes through planes interfaces, for the multi-plane operations, and what
// they share with the operations on one plane: the null-argument line and the compares' results.
#pragma once

#include <mcnr/foundation/image.h>
#include <mcnr/foundation/image_plane.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace mcnr {

// The planes of one interface, visited in increasing index order under the walk protocol of
// get_plane_desc_: one scratch descriptor for the whole walk and the previous index on each call.
class PlaneCursor {
 public:
  explicit PlaneCursor(const image_planes_intf_t& intf) : intf_{intf} {}
  PlaneCursor(const PlaneCursor&) = delete;
  PlaneCursor& operator=(const PlaneCursor&) = delete;

  // Valid until the next call.
  const image_plane_desc_t& desc(uint32_t index) {
    const image_plane_desc_t* desc = &scratch_;
    image_planes_intf_get_plane_desc(&intf_, index, &scratch_, &desc, prev_index_);
    prev_index_ = static_cast<int>(index);
    return *desc;
  }

  const uint8_t* const_ptr(uint32_t index) const {
    return image_planes_intf_get_const_plane_ptr(&intf_, index);
  }
  uint8_t* ptr(uint32_t index) const { return image_planes_intf_get_plane_ptr(&intf_, index); }

 private:
  const image_planes_intf_t& intf_;
  image_plane_desc_t scratch_{};
  int prev_index_ = -1;
};

inline uint32_t get_num_planes(const image_planes_intf_t& intf) {
  return image_planes_intf_get_num_planes(&intf);
}

inline uint32_t get_min_num_planes(const image_planes_intf_t& a, const image_planes_intf_t& b) {
  return std::min(get_num_planes(a), get_num_planes(b));
}

// Fails with the null-argument line of `func`.
int planes_null_args(const char* func);

// What a compare returns for planes that differ.
constexpr int kDiffer = 2;

// A compare's record before it finds a difference.
inline void reset_mismatch(image_plane_mismatch_info_t* info) {
  if (info) *info = {.i = 0, .j = 0, .plane_index = -1};
}

// 0 when the interface is given and the range lies within its planes; else 1 with a line.
int check_planes_one(const char* func, const image_planes_intf_t* intf, zr_index_t start,
                     zr_extent_t num_planes);

// The same for a source and a destination range of one length, the source checked first.
int check_planes_two(const char* func, const image_planes_intf_t* src_intf, zr_index_t src_start,
                     const image_planes_intf_t* dst_intf, zr_index_t dst_start,
                     zr_extent_t num_planes);

// Passes on a plane's result, with a line when it is a failure (1) rather than a difference.
int plane_result(const char* walker, uint32_t index, int result);

// Applies op(desc, address) to planes start .. start + count - 1, the address writable when
// kWrites; stops at and returns the first result that is not 0.
template <bool kWrites, class PlaneOp>
int walk_planes(const char* walker, const image_planes_intf_t& intf, uint32_t start, size_t count,
                PlaneOp op) {
  PlaneCursor planes{intf};
  for (size_t k = 0; k < count; ++k) {
    const uint32_t index = start + static_cast<uint32_t>(k);
    const image_plane_desc_t& desc = planes.desc(index);
    int result;
    if constexpr (kWrites) {
      result = op(desc, planes.ptr(index));
    } else {
      result = op(desc, planes.const_ptr(index));
    }
    if (result != 0) return plane_result(walker, index, result);
  }
  return 0;
}

// Applies op(src_desc, src_ptr, dst_desc, dst_ptr) to the pairs of planes src_start + k and
// dst_start + k, the destination address writable when kWrites; stops at and returns the first
// result that is not 0, and gives `on_stop` the source index of that pair.
template <bool kWrites, class PairOp, class OnStop>
int walk_plane_pairs(const char* walker, const image_planes_intf_t& src_intf, uint32_t src_start,
                     const image_planes_intf_t& dst_intf, uint32_t dst_start, size_t count,
                     PairOp op, OnStop on_stop) {
  PlaneCursor src{src_intf};
  PlaneCursor dst{dst_intf};
  for (size_t k = 0; k < count; ++k) {
    const uint32_t src_index = src_start + static_cast<uint32_t>(k);
    const uint32_t dst_index = dst_start + static_cast<uint32_t>(k);
    const image_plane_desc_t& src_desc = src.desc(src_index);
    const image_plane_desc_t& dst_desc = dst.desc(dst_index);
    const uint8_t* src_ptr = src.const_ptr(src_index);
    int result;
    if constexpr (kWrites) {
      result = op(src_desc, src_ptr, dst_desc, dst.ptr(dst_index));
    } else {
      result = op(src_desc, src_ptr, dst_desc, dst.const_ptr(dst_index));
    }
    if (result != 0) {
      on_stop(src_index);
      return plane_result(walker, src_index, result);
    }
  }
  return 0;
}

}  // namespace mcnr
