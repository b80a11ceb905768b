// Fill, copy, compare and checksum of one plane.
#include <mcnr/foundation/image_plane.h>
#include <mcnr/foundation/zr_opt_mem.h>

#include <algorithm>
#include <cstring>

#include "foundation/image/image_planes_walk.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

// Fills, copies, compares and sums single planes, each given as a descriptor and a pointer to its
// first row. The plain operations go by rows and touch only visible bytes, while the clobber ones
// run over one contiguous span with the stride padding in it. Where two planes differ in size, the
// plain copy and the common compare work on the smaller width and height; the strict compare first
// asks for matching active descriptors. A compare answers 0 or kDiffer once its arguments are
// known not to be null.
uint32_t byte_width(const image_plane_desc_t& desc) {
  return image_plane_desc_get_byte_width(&desc);
}

uint32_t get_min_plane_byte_width(const image_plane_desc_t& a, const image_plane_desc_t& b) {
  // Compares bytes, not samples: 10 samples of 3 bytes against 20 of 1 byte gives 20.
  return std::min(byte_width(a), byte_width(b));
}

uint32_t get_min_plane_height(const image_plane_desc_t& a, const image_plane_desc_t& b) {
  return std::min(a.height, b.height);
}

// The bytes of a clobber run over the first `rows` rows of a plane: whole rows, but the last ends
// at its visible end unless a reserved row follows it. A tile's rows lie in a larger picture, and
// at the picture's bottom edge the padding after the tile's last row lies beyond the picture.
size_t clobber_bytes(const image_plane_desc_t& desc, uint32_t rows) {
  // Without this, rows - 1 would wrap around to 4294967295.
  if (rows == 0) return 0;
  // With stride 64, byte width 50 and 10 rows, the run is 9 * 64 + 50 = 626 bytes if 10 rows are
  // reserved and 640 if 12 are.
  const size_t last = rows < desc.num_scanlines ? desc.stride : byte_width(desc);
  return size_t{desc.stride} * (rows - 1) + last;
}

// The same memory described alike: copying or comparing it would change or find nothing.
bool same_plane(const image_plane_desc_t& src_desc, const uint8_t* src,
                const image_plane_desc_t& dst_desc, const uint8_t* dst) {
  // The address alone does not decide: one address under two different descriptors can still mean
  // different bytes.
  return src == dst && image_plane_desc_eq(&src_desc, &dst_desc);
}

// The last byte offset at which two rows differ.
int32_t last_difference(const uint8_t* src, const uint8_t* dst, uint32_t width) {
  // The caller comes here only after memcmp found a difference, so a result of 0 means byte 0.
  // Rows that differ at bytes 3 and 17 give 17.
  int32_t last = 0;
  for (uint32_t k = 0; k < width; ++k) {
    if (src[k] != dst[k]) last = static_cast<int32_t>(k);
  }
  return last;
}

// Compares the common rectangle row by row; at the first row that differs records the row and
// that row's last differing byte.
int image_plane_compare_main(const image_plane_desc_t& src_desc, const uint8_t* src,
                             const image_plane_desc_t& dst_desc, const uint8_t* dst,
                             image_plane_mismatch_info_t* info) {
  if (same_plane(src_desc, src, dst_desc, dst)) return 0;
  const uint32_t width = get_min_plane_byte_width(src_desc, dst_desc);
  const uint32_t height = get_min_plane_height(src_desc, dst_desc);
  for (uint32_t r = 0; r < height; ++r) {
    // Widened before multiplying, since row 70000 at stride 65536 starts beyond 32 bits.
    const uint8_t* src_row = src + size_t{r} * src_desc.stride;
    const uint8_t* dst_row = dst + size_t{r} * dst_desc.stride;
    if (std::memcmp(src_row, dst_row, width) == 0) continue;
    // The plane index stays 0 here because a single plane has no number; compares over ranges
    // overwrite it afterwards.
    if (info) {
      *info = {.i = static_cast<int32_t>(r),
               .j = last_difference(src_row, dst_row, width),
               .plane_index = 0};
    }
    return kDiffer;
  }
  // Also reached when the common rectangle has no rows, so planes without overlap count as equal.
  return 0;
}

}  // namespace
}  // namespace mcnr

using namespace mcnr;

int image_plane_fill(const image_plane_desc_t* plane_desc, uint8_t* plane_ptr, int val) {
  if (!plane_desc || !plane_ptr) return planes_null_args("image_plane_fill");
  zr_opt_memset_rect(plane_ptr, byte_width(*plane_desc), plane_desc->height, plane_desc->stride,
                     val);
  return 0;
}

int image_plane_fill_clobber(const image_plane_desc_t* plane_desc, uint8_t* plane_ptr, int val) {
  if (!plane_desc || !plane_ptr) return planes_null_args("image_plane_fill_clobber");
  // Overwrites the padding between rows too, so it must not be used on a tile whose neighbours'
  // pixels have to survive.
  zr_opt_memset(plane_ptr, val, clobber_bytes(*plane_desc, plane_desc->height));
  return 0;
}

int image_plane_copy_to(const image_plane_desc_t* src_plane_desc, const uint8_t* src_plane_ptr,
                        const image_plane_desc_t* dst_plane_desc, uint8_t* dst_plane_ptr) {
  if (!src_plane_desc || !src_plane_ptr || !dst_plane_desc || !dst_plane_ptr) {
    return planes_null_args("image_plane_copy_to");
  }
  const image_plane_desc_t& src = *src_plane_desc;
  const image_plane_desc_t& dst = *dst_plane_desc;
  if (same_plane(src, src_plane_ptr, dst, dst_plane_ptr)) return 0;
  // Each side steps by its own stride, so the two may be padded differently.
  zr_opt_memcpy_rect(dst_plane_ptr, get_min_plane_byte_width(src, dst),
                     get_min_plane_height(src, dst), dst.stride, src_plane_ptr, src.stride);
  return 0;
}

int image_plane_copy_to_clobber(const image_plane_desc_t* src_plane_desc,
                                const uint8_t* src_plane_ptr,
                                const image_plane_desc_t* dst_plane_desc, uint8_t* dst_plane_ptr) {
  constexpr const char* kFunc = "image_plane_copy_to_clobber";
  if (!src_plane_desc || !src_plane_ptr || !dst_plane_desc || !dst_plane_ptr) {
    return planes_null_args(kFunc);
  }
  const image_plane_desc_t& src = *src_plane_desc;
  const image_plane_desc_t& dst = *dst_plane_desc;
  if (byte_width(src) != byte_width(dst)) {
    return ZR_FAIL(1, "%s: Error: The plane byte widths must be equal\n", kFunc);
  }
  // One straight copy keeps rows aligned only if both strides match; otherwise each row would land
  // further off. Heights may differ.
  if (src.stride != dst.stride) {
    return ZR_FAIL(1, "%s: Error: The plane strides must be equal\n", kFunc);
  }
  if (same_plane(src, src_plane_ptr, dst, dst_plane_ptr)) return 0;
  const uint32_t rows = get_min_plane_height(src, dst);
  // The shorter run wins: with runs of 640 and 626 bytes only padding after the last row is left
  // out.
  zr_opt_memcpy(dst_plane_ptr, src_plane_ptr,
                std::min(clobber_bytes(src, rows), clobber_bytes(dst, rows)));
  return 0;
}

int image_plane_compare(const image_plane_desc_t* src_plane_desc, const uint8_t* src_plane_ptr,
                        const image_plane_desc_t* dst_plane_desc, const uint8_t* dst_plane_ptr,
                        image_plane_mismatch_info_t* info) {
  // Reset before the null check, so that a failed call leaves no record from an earlier compare.
  reset_mismatch(info);
  if (!src_plane_desc || !src_plane_ptr || !dst_plane_desc || !dst_plane_ptr) {
    return planes_null_args("image_plane_compare");
  }
  // No pixel has been read yet, so info keeps its reset state and kDiffer comes without a
  // position.
  if (!image_plane_desc_active_eq(src_plane_desc, dst_plane_desc)) return kDiffer;
  return image_plane_compare_main(*src_plane_desc, src_plane_ptr, *dst_plane_desc, dst_plane_ptr,
                                  info);
}

int image_plane_compare_common(const image_plane_desc_t* src_plane_desc,
                               const uint8_t* src_plane_ptr,
                               const image_plane_desc_t* dst_plane_desc,
                               const uint8_t* dst_plane_ptr, image_plane_mismatch_info_t* info) {
  reset_mismatch(info);
  if (!src_plane_desc || !src_plane_ptr || !dst_plane_desc || !dst_plane_ptr) {
    return planes_null_args("image_plane_compare_common");
  }
  return image_plane_compare_main(*src_plane_desc, src_plane_ptr, *dst_plane_desc, dst_plane_ptr,
                                  info);
}

int image_plane_get_crc(const image_plane_desc_t* plane_desc, const uint8_t* plane_ptr,
                        uint64_t* crc_ptr) {
  if (!plane_desc || !plane_ptr || !crc_ptr) return planes_null_args("image_plane_get_crc");
  const uint32_t width = byte_width(*plane_desc);
  uint64_t sum = 0;
  for (uint32_t r = 0; r < plane_desc->height; ++r) {
    const uint8_t* row = plane_ptr + size_t{r} * plane_desc->stride;
    // A plain sum of visible bytes: padding does not affect it, nor does byte order, so 1, 2 and
    // 2, 1 both give 3.
    for (uint32_t k = 0; k < width; ++k) sum += row[k];
  }
  *crc_ptr = sum;
  return 0;
}
