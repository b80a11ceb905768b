// The filter, pixel by pixel. This is its definition: it is written to be read, the vector form is
// tested against it, and the two share no arithmetic.

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_ref.h>
#include <mcnr/filter/mcnr_ret.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/image/image_plane_view.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

using Params = mcnr_algo_main_ds_sad_32x32_params_t;

constexpr int kBlockSize = 32;    // Pixels per motion block, across and down.
constexpr int kHalfBlock = 16;    // From a block's edge to its centre.
constexpr int kCellSize = 4;      // Full-size pixels per quarter-size sample, across and down.
constexpr int kSubPositions = 8;  // Steps of one cell between two block centres.
constexpr int kMaxCandidates = 4;

constexpr uint32_t kOne = 64;             // Weights, blend factors and blends are in 64ths.
constexpr uint32_t kRound = kOne / 2;     // Added before the shift that finishes a weighted sum.
constexpr int kFixedPointShift = 6;       // log2(kOne).
constexpr uint32_t kEmptyWindowSad = 64;  // The score of a candidate without a pair to compare.
constexpr uint32_t kLutSize = 64;         // Scores from here up have no weight.

// The bilinear weights of the top-left, top-right, bottom-left and bottom-right candidate at each
// sub-position (sy, sx) between their blocks' centres. The four add up to kOne.
struct CandSpatialWeightLutPM {
  uint8_t lut[kSubPositions][kSubPositions][kMaxCandidates];
};

constexpr CandSpatialWeightLutPM cand_wts = [] {
  CandSpatialWeightLutPM table{};
  for (int sy = 0; sy < kSubPositions; ++sy) {
    for (int sx = 0; sx < kSubPositions; ++sx) {
      const int ry = kSubPositions - sy;
      const int rx = kSubPositions - sx;
      table.lut[sy][sx][0] = static_cast<uint8_t>(ry * rx);
      table.lut[sy][sx][1] = static_cast<uint8_t>(ry * sx);
      table.lut[sy][sx][2] = static_cast<uint8_t>(sy * rx);
      table.lut[sy][sx][3] = static_cast<uint8_t>(sy * sx);
    }
  }
  return table;
}();

static_assert(cand_wts.lut[3][5][0] == 15 && cand_wts.lut[3][5][1] == 25 &&
              cand_wts.lut[3][5][2] == 9 && cand_wts.lut[3][5][3] == 15);

using InFrame = ImagePlaneViewNV12<const uint8_t>;
using OutFrame = ImagePlaneViewNV12<uint8_t>;
using QuarterLuma = ImagePlaneView<const uint8_t>;

// Everything the pixel loop reads and writes.
struct Filter {
  InFrame curr;
  InFrame prev;
  QuarterLuma curr_ds;
  QuarterLuma prev_ds;
  const mv_field_t& mv_field;
  const uint8_t* gaussian_lut;
  uint32_t luma_blend;
  uint32_t chroma_blend;
  uint32_t sad_thresh;
  OutFrame out;
  OutFrame out_iir;
};

struct Candidate {
  mv_t mv;
  uint32_t weight;
};

struct Candidates {
  Candidate list[kMaxCandidates];
  int count = 0;
};

// The vectors of the blocks whose centres surround pixel (x, y), in the order top-left, top-right,
// bottom-left, bottom-right, with their bilinear weights. Beside an edge or in a corner of the
// field only two or one of them exist, and those share the whole weight.
Candidates get_32x32_MV_candidates(const mv_field_t& field, int x, int y) {
  const int icol = (x + kHalfBlock) / kBlockSize;
  const int irow = (y + kHalfBlock) / kBlockSize;
  const int sx = (x + kHalfBlock) / kCellSize % kSubPositions;
  const int sy = (y + kHalfBlock) / kCellSize % kSubPositions;

  Candidates candidates;
  for (const int row : {irow - 1, irow}) {
    for (const int column : {icol - 1, icol}) {
      const bool exists = column >= 0 && static_cast<uint32_t>(column) < field.width && row >= 0 &&
                          static_cast<uint32_t>(row) < field.height;
      if (!exists) continue;
      const mv_t mv =
          *mv_field_const_at(&field, static_cast<uint32_t>(column), static_cast<uint32_t>(row));
      candidates.list[candidates.count] = {mv, cand_wts.lut[sy][sx][candidates.count]};
      ++candidates.count;
    }
  }
  if (candidates.count == 1 || candidates.count == 2) {
    for (int k = 0; k < candidates.count; ++k) {
      candidates.list[k].weight = kOne / static_cast<uint32_t>(candidates.count);
    }
  }
  return candidates;
}

// The quarter-size sample that full-size coordinate p lies in.
int get_ds_pos(int p) { return (p + kCellSize / 2) / kCellSize; }

// How unlike the surroundings of (x, y) in the current frame and of (xp, yp) in the previous one
// are: the mean absolute difference, rounded down, of the 3 x 3 quarter-size samples around each,
// counting only pairs of which both samples lie inside the current quarter-size image.
uint32_t normalised_sad(const Filter& filter, int x, int y, int xp, int yp) {
  const QuarterLuma& curr = filter.curr_ds;
  uint32_t sad = 0;
  uint32_t count = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int cx = get_ds_pos(x) + dx;
      const int cy = get_ds_pos(y) + dy;
      const int px = get_ds_pos(xp) + dx;
      const int py = get_ds_pos(yp) + dy;
      if (!curr.contains(cx, cy) || !curr.contains(px, py)) continue;
      sad += static_cast<uint32_t>(std::abs(*filter.prev_ds.at(px, py) - *curr.at(cx, cy)));
      ++count;
    }
  }
  return count == 0 ? kEmptyWindowSad : sad / count;
}

// What the candidates of one pixel contribute. The blend factors of a pixel add up to at most kOne,
// so 16 bits hold every sum.
struct Sums {
  uint16_t total = 0;  // Of the blend factors.
  uint16_t y = 0;
  uint16_t u = 0;
  uint16_t v = 0;
  uint32_t frame_sad = 0;
};

Sums sum_candidates(const Filter& filter, int x, int y) {
  Sums sums;
  const Candidates candidates = get_32x32_MV_candidates(filter.mv_field, x, y);
  for (int k = 0; k < candidates.count; ++k) {
    const Candidate& candidate = candidates.list[k];
    const int xp = x + candidate.mv.x;
    const int yp = y + candidate.mv.y;
    if (!filter.curr.y.contains(xp, yp)) continue;  // Out of the frame: no part in anything.

    const uint32_t sad = normalised_sad(filter, x, y, xp, yp);
    if (sad <= filter.sad_thresh) sums.frame_sad += sad;
    if (sad >= kLutSize) continue;

    const uint32_t bf = (candidate.weight * filter.gaussian_lut[sad]) >> kFixedPointShift;
    sums.total = static_cast<uint16_t>(sums.total + bf);
    sums.y = static_cast<uint16_t>(sums.y + bf * *filter.prev.y.at(xp, yp));
    sums.u = static_cast<uint16_t>(sums.u + bf * *filter.prev.u.at(xp / 2, yp / 2));
    sums.v = static_cast<uint16_t>(sums.v + bf * *filter.prev.v.at(xp / 2, yp / 2));
  }
  return sums;
}

// Finishes a weighted sum: the weight that it leaves stays with the current sample.
uint8_t finish(uint32_t sum, uint32_t total, uint8_t curr) {
  const uint32_t value = (sum + (kOne - total) * curr + kRound) >> kFixedPointShift;
  return static_cast<uint8_t>(std::min<uint32_t>(value, UINT8_MAX));
}

// A sample of the filtered frame and of the next recursive frame, from the candidates' sum.
template <class InPlane, class OutPlane>
void write_sample(const InPlane& curr, const OutPlane& out, const OutPlane& out_iir,
                  uint32_t strength, int column, int row, uint32_t sum, uint32_t total) {
  const uint8_t c = *curr.at(column, row);
  const uint8_t o = finish(sum, total, c);
  *out.at(column, row) = o;
  *out_iir.at(column, row) = finish(strength * o, strength, c);
}

// Returns the pixel's share of the frame SAD.
uint32_t filter_pixel(const Filter& filter, int x, int y) {
  const Sums sums = sum_candidates(filter, x, y);
  write_sample(filter.curr.y, filter.out.y, filter.out_iir.y, filter.luma_blend, x, y, sums.y,
               sums.total);

  // A chroma pair takes the candidates of the luma pixel at its top-left corner.
  if (x % 2 == 0 && y % 2 == 0) {
    write_sample(filter.curr.u, filter.out.u, filter.out_iir.u, filter.chroma_blend, x / 2, y / 2,
                 sums.u, sums.total);
    write_sample(filter.curr.v, filter.out.v, filter.out_iir.v, filter.chroma_blend, x / 2, y / 2,
                 sums.v, sums.total);
  }
  return sums.frame_sad;
}

Filter make_filter(const Params& params) {
  return {.curr = ImagePlaneViewNV12FromImage<const uint8_t>(params.in_curr),
          .prev = ImagePlaneViewNV12FromImage<const uint8_t>(params.in_iir),
          .curr_ds = ImagePlaneViewNV12YFromImage<const uint8_t>(params.in_curr_ds).y,
          .prev_ds = ImagePlaneViewNV12YFromImage<const uint8_t>(params.in_iir_ds).y,
          .mv_field = *params.mv_field,
          .gaussian_lut = params.gaussian_lut,
          .luma_blend = params.luma_blend,
          .chroma_blend = params.chroma_blend,
          .sad_thresh = params.sad_thresh,
          .out = ImagePlaneViewNV12FromImage<uint8_t>(params.out),
          .out_iir = ImagePlaneViewNV12FromImage<uint8_t>(params.out_iir)};
}

}  // namespace
}  // namespace mcnr

int mcnr_algo_main_ds_sad_32x32_ref(const mcnr::Params* params) {
  ZR_LOG_LOW("%s\n", __func__);

  if (image_planes_copy_to_all(image_get_const_planes_intf(params->in_curr),
                               image_get_planes_intf(params->out)) != 0) {
    ZR_LOG_CHECKSUM("Failed to copy input frame to output");
    return MCNR_ERR;
  }

  const mcnr::Filter filter = mcnr::make_filter(*params);
  const int width = static_cast<int>(params->out->base.fmt_desc.width);
  const int height = static_cast<int>(params->out->base.fmt_desc.height);
  uint32_t frame_sad = 0;  // Wraps, as a sum of 32-bit words.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) frame_sad += mcnr::filter_pixel(filter, x, y);
  }

  *params->curr_frame_sad = frame_sad;
  ZR_LOG_LOW("Curr frame sad: %u\n", frame_sad);
  return MCNR_OK;
}
