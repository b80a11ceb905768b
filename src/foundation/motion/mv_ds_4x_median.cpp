/*
 * Shrinks a motion vector field to a quarter of its width and height by medians of 4x4 blocks.
 * mv_ds_4x_median checks the sizes, expresses a row as groups of layout vectors and hands the
 * whole field to mv_ds_4x_median_zsu_range. That function turns the groups back into a width and
 * runs the selected kernel; it also accepts a band of output rows.
 */
#include <mcnr/foundation/mv_ds_4x_median.h>

#include <algorithm>

#include "foundation/motion/mv_ds_4x_median_zsu.h"
#include "foundation/os/log.h"

namespace {

constexpr int kFailure = 1;
constexpr uint64_t kScale = 4;

// Callers describe a row in vectors of 128 bytes, whatever the back end.
constexpr uint64_t kLayoutVectorBytes = 128;
constexpr uint64_t kGroupVectors = 4;
// With two-byte vectors this is 8 input bytes per output, hence 16 outputs per layout vector.
constexpr uint64_t kInputBytesPerOutput = kScale * sizeof(mv_t);
constexpr uint64_t kOutputsPerLayoutVector = kLayoutVectorBytes / kInputBytesPerOutput;

struct Groups {
  uint32_t full;  // Groups of kGroupVectors layout vectors.
  uint32_t tail;  // Layout vectors in the last group, from 1 to kGroupVectors.
};

// One input row of `width_ds` outputs, as whole groups and a tail, which is not empty unless the
// row is.
Groups mv_ds_4x_median_zsu(uint32_t width_ds) {
  const uint64_t row_bytes = width_ds * kInputBytesPerOutput;
  const uint64_t vectors = (row_bytes + kLayoutVectorBytes - 1) / kLayoutVectorBytes;
  const uint64_t full = (row_bytes + kLayoutVectorBytes - 1) / (kGroupVectors * kLayoutVectorBytes);
  const uint64_t tail = vectors - kGroupVectors * full;
  // An even split gives its last group to the tail: 64 outputs are 512 bytes, or 4 vectors, and
  // become {0, 4} rather than {1, 0}. 100 outputs are 800 bytes, or 7 vectors, and give {1, 3}.
  if (tail == 0 && full != 0) return {static_cast<uint32_t>(full - 1), kGroupVectors};
  return {static_cast<uint32_t>(full), static_cast<uint32_t>(tail)};
}

void run_kernel(const mcnr::MedianRows& rows, uint32_t start, uint32_t end) {
  using namespace mcnr;
  ZSU_SELECT(mv_ds_4x_median_zsu_range_main)(rows, start, end);
}

// Multiplying, in 64 bits, refuses sizes that 4 does not divide: an input width of 1922 matches
// neither 480 nor 481.
bool is_quarter(const mv_field_t& field, const mv_field_t& field_ds) {
  return field_ds.width * kScale == field.width && field_ds.height * kScale == field.height;
}

}  // namespace

int mv_ds_4x_median(const mv_field_t* mv_field, mv_field_t* mv_field_ds) {
  ZR_LOG_LOW("%s\n", __func__);
  if (!mv_field || !mv_field_ds) return kFailure;
  if (!is_quarter(*mv_field, *mv_field_ds)) {
    return ZR_FAIL(kFailure, "%s: Invalid scaling %dx%d to %dx%d requested\n", __func__,
                   mv_field->width, mv_field->height, mv_field_ds->width, mv_field_ds->height);
  }

  const Groups groups = mv_ds_4x_median_zsu(mv_field_ds->width);
  mv_ds_4x_median_zsu_range(mv_field->ptr, mv_field->elem_stride, mv_field_ds->ptr,
                            mv_field_ds->width, mv_field_ds->height, mv_field_ds->elem_stride,
                            groups.full, groups.tail, 0, mv_field_ds->height);
  return 0;
}

void mv_ds_4x_median_zsu_range(const mv_t* mv, uint32_t stride, mv_t* mv_ds, uint32_t width_ds,
                               uint32_t height_ds, uint32_t stride_ds, uint32_t grp_iters,
                               uint32_t mod_iters, uint32_t start_ds, uint32_t end_ds) {
  // Undoes the split: {1, 3} is 7 vectors, or 112 outputs, which the minimum below cuts to a width
  // of 100 so that no output lands beyond the row.
  const uint64_t layout_vectors = kGroupVectors * grp_iters + mod_iters;
  const mcnr::MedianRows rows{
      .in = mv,
      .in_stride = stride,
      .out = mv_ds,
      .out_stride = stride_ds,
      .width = static_cast<uint32_t>(
          std::min<uint64_t>(width_ds, layout_vectors * kOutputsPerLayoutVector)),
      .height = height_ds,
  };
  // A band that starts at or past its clamped end does nothing. The rows carry the height of the
  // whole field, not of the band, because the kernel uses it to decide whether there is a next row
  // to prefetch.
  run_kernel(rows, start_ds, std::min(end_ds, height_ds));
}
