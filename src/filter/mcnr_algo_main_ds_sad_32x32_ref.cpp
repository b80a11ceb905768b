// The filter, pixel by pixel. This is its definition: the vector form is tested against it, and
// shares no arithmetic with it.

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/image_plane.h>

#include <algorithm>
#include <cstdlib>
#include <span>

#include "foundation/image/image_plane_view.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

using Params = mcnr_algo_main_ds_sad_32x32_params_t;

constexpr uint32_t kOne = 64;  // Weights and blends are in 64ths.
constexpr uint32_t kNoMatch = 64;  // The first SAD that the Gaussian table does not hold.

// The bilinear weights of the top-left, top-right, bottom-left and bottom-right candidate at each of
// the 8 x 8 positions between their blocks' centres.
struct CandSpatialWeightLutPM {
  uint8_t lut[8][8][4];
};

constexpr CandSpatialWeightLutPM cand_wts = [] {
  CandSpatialWeightLutPM table{};
  for (int sy = 0; sy < 8; ++sy) {
    for (int sx = 0; sx < 8; ++sx) {
      table.lut[sy][sx][0] = (8 - sy) * (8 - sx);
      table.lut[sy][sx][1] = (8 - sy) * sx;
      table.lut[sy][sx][2] = sy * (8 - sx);
      table.lut[sy][sx][3] = sy * sx;
    }
  }
  return table;
}();

struct Frames {
  ImagePlaneViewNV12 curr, prev, out, out_iir;
  ImagePlaneView curr_ds, prev_ds;
};

struct Candidate {
  mv_t mv;
  uint32_t weight;
};

// The vectors of the blocks whose centres surround a pixel. At an edge of the field, those that
// exist share the weight equally.
std::span<Candidate> get_32x32_MV_candidates(const mv_field_t& field, int x, int y,
                                             std::span<Candidate, 4> candidates) {
  const int icol = (x + 16) / 32;
  const int irow = (y + 16) / 32;
  const auto& weights = cand_wts.lut[(y + 16) / 4 % 8][(x + 16) / 4 % 8];

  size_t count = 0;
  for (const uint32_t row : {irow - 1, irow}) {
    for (const uint32_t column : {icol - 1, icol}) {
      if (column >= field.width || row >= field.height) continue;  // So is -1, being unsigned.
      candidates[count] = {*mv_field_const_at(&field, column, row), weights[count]};
      ++count;
    }
  }
  if (count < candidates.size()) {
    for (Candidate& candidate : candidates.first(count)) candidate.weight = kOne / count;
  }
  return candidates.first(count);
}

// How unlike the surroundings of (x, y) in this frame and of (xp, yp) in the last one are: the mean
// absolute difference of 3 x 3 quarter-size samples, leaving out pairs that are not in the picture.
uint32_t normalised_sad(const Frames& frames, int x, int y, int xp, int yp) {
  uint32_t sad = 0;
  uint32_t count = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int cx = (x + 2) / 4 + dx;
      const int cy = (y + 2) / 4 + dy;
      const int px = (xp + 2) / 4 + dx;
      const int py = (yp + 2) / 4 + dy;
      if (!frames.curr_ds.contains(cx, cy) || !frames.curr_ds.contains(px, py)) continue;
      sad += std::abs(*frames.prev_ds.at(px, py) - *frames.curr_ds.at(cx, cy));
      ++count;
    }
  }
  return count == 0 ? kNoMatch : sad / count;
}

// What the candidates of one pixel contribute.
struct Sums {
  uint32_t weight = 0;
  uint32_t luma = 0;
  uint32_t chroma[2] = {};
  uint32_t sad = 0;
};

Sums sum_candidates(const Params& params, const Frames& frames, int x, int y) {
  Sums sums;
  Candidate storage[4];
  for (const auto& [mv, weight] : get_32x32_MV_candidates(*params.mv_field, x, y, storage)) {
    const int xp = x + mv.x;
    const int yp = y + mv.y;
    if (!frames.curr.y.contains(xp, yp)) continue;

    const uint32_t sad = normalised_sad(frames, x, y, xp, yp);
    if (sad <= params.sad_thresh) sums.sad += sad;

    const uint32_t bf = sad < kNoMatch ? weight * params.gaussian_lut[sad] / kOne : 0;
    const uint8_t* chroma = frames.prev.uv.at(xp / 2 * 2, yp / 2);
    sums.weight += bf;
    sums.luma += bf * *frames.prev.y.at(xp, yp);
    sums.chroma[0] += bf * chroma[0];
    sums.chroma[1] += bf * chroma[1];
  }
  return sums;
}

// Completes a weighted sum: the weight that it leaves stays with the current sample.
uint8_t blend(uint32_t sum, uint32_t weight, uint8_t curr) {
  return std::min<uint32_t>((sum + (kOne - weight) * curr + kOne / 2) / kOne, UINT8_MAX);
}

// Returns the pixel's share of the frame SAD.
uint32_t filter_pixel(const Params& params, const Frames& frames, int x, int y) {
  const Sums sums = sum_candidates(params, frames, x, y);

  const auto write = [&](ImagePlaneView ImagePlaneViewNV12::*plane, int column, int row,
                         uint32_t sum, uint32_t strength) {
    const uint8_t curr = *(frames.curr.*plane).at(column, row);
    const uint8_t out = blend(sum, sums.weight, curr);
    *(frames.out.*plane).at(column, row) = out;
    *(frames.out_iir.*plane).at(column, row) = blend(strength * out, strength, curr);
  };

  write(&ImagePlaneViewNV12::y, x, y, sums.luma, params.luma_blend);
  // A chroma pair follows the luma pixel at its top-left corner.
  if (x % 2 == 0 && y % 2 == 0) {
    write(&ImagePlaneViewNV12::uv, x, y / 2, sums.chroma[0], params.chroma_blend);
    write(&ImagePlaneViewNV12::uv, x + 1, y / 2, sums.chroma[1], params.chroma_blend);
  }
  return sums.sad;
}

}  // namespace
}  // namespace mcnr

using namespace mcnr;

int mcnr_algo_main_ds_sad_32x32_ref(const Params* params) {
  ZR_LOG_LOW("%s\n", __func__);

  if (image_copy_to(params->in_curr, params->out) != 0) {
    ZR_LOG_CHECKSUM("Failed to copy input frame to output");
    return MCNR_ERR;
  }

  const Frames frames{.curr = nv12_view(params->in_curr),
                      .prev = nv12_view(params->in_iir),
                      .out = nv12_view(params->out),
                      .out_iir = nv12_view(params->out_iir),
                      .curr_ds = plane_view(params->in_curr_ds),
                      .prev_ds = plane_view(params->in_iir_ds)};
  uint32_t frame_sad = 0;
  for (int y = 0; y < frames.out.y.height_; ++y) {
    for (int x = 0; x < frames.out.y.width_; ++x) frame_sad += filter_pixel(*params, frames, x, y);
  }

  *params->curr_frame_sad = frame_sad;
  ZR_LOG_LOW("Curr frame sad: %u\n", frame_sad);
  return MCNR_OK;
}
