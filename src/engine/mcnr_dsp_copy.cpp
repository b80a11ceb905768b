// A new frame is copied while the motion search waits for it and the filter has not started, so
// the algorithm pool's threads are free; a copy on one thread reaches a fraction of what the memory
// can move.
#include "engine/mcnr_dsp_copy.h"

#include <mcnr/foundation/image_plane.h>

#include <algorithm>
#include <array>

#include "foundation/os/help_and_wait.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

constexpr uint32_t kMaxBands = MCNR_THREAD_POOL_MAX_THREADS;

struct Band {
  const image_t* src;
  image_t* dst;
  uint32_t first;
  uint32_t count;
  uint32_t index;
  uint32_t bands;
  int result;
};

// Rows `r0` to `r1` - 1 of one plane, as a plane of their own.
image_plane_desc_t rows_of(const image_plane_desc_t& plane, uint32_t r0, uint32_t r1) {
  image_plane_desc_t rows = plane;
  rows.height = r1 - r0;
  rows.num_scanlines = r1 - r0;
  return rows;
}

// Null stays null, for the plane copy to refuse.
uint8_t* row_ptr(uint8_t* plane, const image_plane_desc_t& desc, uint32_t row) {
  return plane ? plane + size_t{row} * desc.stride : nullptr;
}

// The band's share of the rows that both planes have, plane after plane.
int copy_band(const Band& band) {
  for (uint32_t p = band.first; p < band.first + band.count; ++p) {
    const image_plane_desc_t& src = band.src->base.fmt_desc.plane_desc[p];
    const image_plane_desc_t& dst = band.dst->base.fmt_desc.plane_desc[p];
    const uint32_t rows = std::min(src.height, dst.height);
    const auto r0 = static_cast<uint32_t>(uint64_t{rows} * band.index / band.bands);
    const auto r1 = static_cast<uint32_t>(uint64_t{rows} * (band.index + 1) / band.bands);
    if (r0 == r1) continue;
    const image_plane_desc_t src_rows = rows_of(src, r0, r1);
    const image_plane_desc_t dst_rows = rows_of(dst, r0, r1);
    if (int ret =
            image_plane_copy_to(&src_rows, row_ptr(image_get_plane_ptr(band.src, p), src, r0),
                                &dst_rows, row_ptr(image_get_plane_ptr(band.dst, p), dst, r0))) {
      return ret;
    }
  }
  return 0;
}

void copy_band_job(void* arg) {
  auto* band = static_cast<Band*>(arg);
  band->result = copy_band(*band);
}

}  // namespace

int copy_planes_in_bands(const image_t& src, image_t* dst, uint32_t first, uint32_t count,
                         mcnr_thread_pool_t* pool, uint32_t threads) {
  // One band for each thread, as the filter uses them: the pool has a worker for each unit, and
  // the calling thread takes the place of one.
  const uint32_t bands =
      std::clamp(std::min(threads, mcnr_thread_pool_get_num_threads(pool)), 1U, kMaxBands);
  const uint32_t workers = bands - 1;
  std::array<Band, kMaxBands> records;
  mcnr_thread_pool_arg_desc_t arg_desc{};
  for (uint32_t i = 0; i < bands; ++i) {
    records[i] = {&src, dst, first, count, i, bands, 0};
    arg_desc.arg[i] = &records[i];
  }
  if (int ret = mcnr_thread_pool_execute(pool, workers, copy_band_job, &arg_desc,
                                         MCNR_THREAD_POOL_NO_BLOCK)) {
    return ZR_FAIL(ret, "Unable to execute the frame copy on the thread pool, ret: %d\n", ret);
  }
  copy_band_job(&records[workers]);
  help_and_wait(pool);
  for (uint32_t i = 0; i < bands; ++i) {
    if (records[i].result) return records[i].result;
  }
  return 0;
}

}  // namespace mcnr
