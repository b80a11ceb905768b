// One optical-flow pass: the pyramids of frames not seen before, the search, the records.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "kompdma/komp_luma.h"
#include "ofe/analyse.h"
#include "ofe/handle.h"
#include "ofe/records.h"
#include "ofe/search.h"

namespace ofe {
namespace {

// A band is kBandRows rows of level 0 and the rows of each smaller level that halve those of the
// level above: no band reads rows of another, so one run of the crew builds every level.
static_assert(kBandRows % (1 << (kLevels - 1)) == 0);

int bands(int rows) { return (rows + kBandRows - 1) / kBandRows; }

struct BuildJob {
  ofeHandleRecord* handle;
  const ofeImage* image;
  const Pyramid* pyramid;
  std::atomic<bool> failed;
};

// The luma rows around a band of level 0: in place when linear, else decoded into `buffer`.
bool band_luma(const ofeImage& image, int y0, int y1, uint8_t* buffer, LumaRows* luma) {
  const ofeImageInfo& info = image.sImageInfo;
  const auto* frame = static_cast<const uint8_t*>(image.pBuffer->pAddress);
  const int height = static_cast<int>(info.nHeight);
  *luma = {frame, info.nWidthStride[0], 0, height, static_cast<int>(info.nWidth), height};
  if (info.eFormat == OFE_COLORFORMAT_GRAY_8BIT) return true;
  luma->first_row = std::max(y0 - kSmoothingReach, 0);
  luma->rows = std::min(y1 + kSmoothingReach, height) - luma->first_row;
  luma->base = buffer;
  luma->stride = row_buffer_bytes(luma->width);
  return kompdma::read_komp_luma(frame, info.nTotalSize, info.nWidth, info.nHeight, luma->first_row,
                                 luma->rows, buffer, luma->stride);
}

bool build_rows(BuildJob& job, int level, int y0, int y1, int thread) {
  const Level& out = job.pyramid->levels[level];
  if (level > 0) {
    ZSU_SELECT(halve_rows)(job.pyramid->levels[level - 1], out, y0, y1);
    return true;
  }
  uint8_t* scratch = job.handle->scratch + thread * job.handle->scratch_bytes;
  LumaRows luma;
  if (!band_luma(*job.image, y0, y1, scratch + smoothing_scratch_bytes(out.width), &luma)) {
    return false;
  }
  ZSU_SELECT(smooth_rows)(luma, out, y0, y1, scratch);
  return true;
}

// The borders of rows y0 to y1 - 1 of a level, and those above and below the picture with its
// first and last rows. The next level reads them.
void fill_borders(const Level& level, int y0, int y1) {
  for (int y = y0; y < y1; ++y) fill_row_border(level, y);
  if (y0 == 0) fill_top_border(level);
  if (y1 == level.height) fill_bottom_border(level);
}

void build_band(void* context, int band, int thread) {
  auto& job = *static_cast<BuildJob*>(context);
  for (int level = 0; level < kLevels; ++level) {
    const int rows = kBandRows >> level;
    const int y0 = band * rows;
    const int y1 = std::min(y0 + rows, job.pyramid->levels[level].height);
    if (!build_rows(job, level, y0, y1, thread)) {
      job.failed.store(true, std::memory_order_relaxed);
      return;
    }
    fill_borders(job.pyramid->levels[level], y0, y1);
  }
}

// False for a frame whose luma does not decode.
bool build(ofeHandleRecord& handle, Analysis& analysis, const ofeImage* image) {
  analysis.image = nullptr;
  BuildJob job{&handle, image, &analysis.pyramid, false};
  handle.crew.run(bands(analysis.pyramid.levels[0].height), build_band, &job);
  if (job.failed.load(std::memory_order_relaxed)) return false;
  analysis.image = image;
  return true;
}

// The analyses of both images. The first is that of the last pass's second image when the
// caller says it is unchanged: each frame is the second image of one pass and the first of the
// next. False for a frame whose luma does not decode; then the analysis that the next pass may
// reuse holds no image, for the caller may change the first before it.
bool analyse(ofeHandleRecord& handle, const ofeImage* first, const ofeImage* second, bool reuse,
             Analysis** out) {
  Analysis& last_second = *handle.last_second;
  Analysis& other = &last_second == &handle.analyses[0] ? handle.analyses[1] : handle.analyses[0];
  out[0] = &last_second;
  out[1] = &other;
  if (!reuse || last_second.image != first) {
    if (!build(handle, last_second, first)) return false;
    if (first == second) out[1] = out[0];
  }
  if (out[1] != out[0] && !build(handle, *out[1], second)) {
    last_second.image = nullptr;
    return false;
  }
  handle.last_second = out[1];
  return true;
}

struct SearchJob {
  ofeHandleRecord* handle;
  SearchInput input;
  RecordBuffers records;
};

void search_coarse(void* context, int by, int /*thread*/) {
  auto& job = *static_cast<SearchJob*>(context);
  Vec* const row = job.handle->coarse + by * job.input.grid.blocks_x;
  ZSU_SELECT_NARROW(search_coarse_row)(job.input, by, row);
}

void search_fine(void* context, int part, int /*thread*/) {
  auto& job = *static_cast<SearchJob*>(context);
  const Grid& grid = job.input.grid;
  const int by = part / kFineJobsPerRow;
  const int slice = part % kFineJobsPerRow;
  const int bx0 = grid.blocks_x * slice / kFineJobsPerRow;
  const int bx1 = grid.blocks_x * (slice + 1) / kFineJobsPerRow;
  BlockResult* row = job.handle->results + by * grid.blocks_x;
  job.handle->compared[part] = ZSU_SELECT_NARROW(search_fine_row)(job.input, by, bx0, bx1, row);
  write_block_row(grid, row, by, bx0, bx1, job.records);
}

void search(ofeHandleRecord& handle, Analysis* const* analyses, bool use_previous,
            const RecordBuffers& records) {
  const Grid& grid = handle.grid;
  SearchJob job{&handle,
                {&analyses[0]->pyramid, &analyses[1]->pyramid, grid, handle.range, handle.coarse,
                 use_previous ? handle.previous : nullptr},
                records};
  // The coarse step ends before the fine step starts: a block row's fine step reads the coarse
  // vectors of the rows beside it.
  handle.crew.run(grid.blocks_y, search_coarse, &job);
  const int fine_jobs = kFineJobsPerRow * grid.blocks_y;
  handle.crew.run(fine_jobs, search_fine, &job, /*last_of_pass=*/true);
  write_tail(grid, records);

  const int blocks = grid.blocks_x * grid.blocks_y;
  for (int i = 0; i < blocks; ++i) handle.previous[i] = handle.results[i].vector;
  handle.previous_valid = true;
  handle.last_compared = 0;
  for (int i = 0; i < fine_jobs; ++i) handle.last_compared += handle.compared[i];
}

// The output buffer, if it is registered and large enough.
ofeStatus check_output(const ofeSessionRecord& session, const ofeMem* mem, uint32_t size,
                       uint32_t needed) {
  if (!session_has_memory(session, mem)) return OFE_ERR_NOT_REGISTERED;
  return size >= needed && mem->nSize >= needed ? OFE_SUCCESS : OFE_ERR_BAD_PARAM;
}

// Whether the bytes that a pass writes of two outputs meet.
bool overlap(const ofeMem& a, uint32_t a_bytes, const ofeMem& b, uint32_t b_bytes) {
  const auto a_start = reinterpret_cast<uintptr_t>(a.pAddress);
  const auto b_start = reinterpret_cast<uintptr_t>(b.pAddress);
  return a_start < b_start + b_bytes && b_start < a_start + a_bytes;
}

ofeStatus check_pass(const ofeHandleRecord& handle, const ofeImage* first, const ofeImage* second,
                     const ofeOpticalFlowOutput& output) {
  if (!handle.session->started) return OFE_ERR_SESSION_STOPPED;
  if (!find_image(handle, first) || !find_image(handle, second)) return OFE_ERR_NOT_REGISTERED;
  const ofeSessionRecord& session = *handle.session;
  const uint32_t vectors = vector_bytes(handle.grid);
  if (ofeStatus status = check_output(session, output.pMotionVector, output.nMVSize, vectors)) {
    return status;
  }
  if (!handle.stats_enabled) return OFE_SUCCESS;
  const uint32_t stats = stats_bytes(handle.grid);
  if (ofeStatus status = check_output(session, output.pStats, output.nStatsSize, stats)) {
    return status;
  }
  // Jobs of the fine step write both kinds of record at once: over the same bytes, they would
  // write each other's.
  return overlap(*output.pMotionVector, vectors, *output.pStats, stats) ? OFE_ERR_BAD_PARAM
                                                                        : OFE_SUCCESS;
}

}  // namespace

int last_pass_comparisons(const ofeHandleRecord& handle) { return handle.last_compared; }

}  // namespace ofe

using namespace ofe;

ofeStatus ofeOpticalFlow_Sync(ofeHandle hHandle, ofeImage* pFirst, ofeImage* pSecond,
                              uint32_t bFirstFrame, uint32_t nPairs,
                              ofeOpticalFlowOutput* pOutput) {
  if (!hHandle || !pFirst || !pSecond || !pOutput || nPairs != 1) return OFE_ERR_BAD_PARAM;
  if (ofeStatus status = check_pass(*hHandle, pFirst, pSecond, *pOutput)) return status;

  const bool continues = bFirstFrame == 0;
  Analysis* analyses[2];
  if (!analyse(*hHandle, pFirst, pSecond, continues, analyses)) {
    hHandle->crew.end_pass();
    return OFE_ERR_CORRUPT_FRAME;
  }
  const RecordBuffers records{
      static_cast<uint8_t*>(pOutput->pMotionVector->pAddress),
      hHandle->stats_enabled ? static_cast<uint8_t*>(pOutput->pStats->pAddress) : nullptr};
  search(*hHandle, analyses, continues && hHandle->previous_valid, records);
  return OFE_SUCCESS;
}
