// The geometry of the vector form, and the records that its driver and its kernels share.
//
// A vector acts on the 64 x 64 pixels around its block's centre. So the frame is cut along the
// centres: into strips, whose pixels share two rows of the motion field, and each strip into blocks.
// Block n brings in the two vectors of field column n, the upper and the central candidate, over a
// span of two parts:
//
//   centre n - 1       centre n        centre n + 1
//        |   own part     |   next part    |
//      pos_x          pos_x + 32       pos_x + 64
//
// The own part already holds column n - 1, and is now complete. The next part waits for n + 1.
#pragma once

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>

#include <cstdint>

#include "foundation/image/image_plane_view.h"
#include "zsu/dispatch.h"

namespace mcnr {

using FilterParams = mcnr_algo_main_ds_sad_32x32_params_t;

constexpr int BLK_SIZE = 32;
constexpr int HALF_BLK_SIZE = BLK_SIZE / 2;
constexpr int kSpan = 2 * BLK_SIZE;

// A cell is the pixels that share a quarter-size sample: cell k is pixels 4k - 2 to 4k + 1.
constexpr int kCellSize = 4;

// Weights, blend factors and blends are in 64ths.
constexpr int kWeightBits = 6;

// The accumulators are a ring: column x of the frame is at (x + 16) % 128, so a part never wraps.
constexpr int kRingWidth = 128;

// Output is finished in windows of this many columns, a cache line of each row.
constexpr int kWindowWidth = 64;

enum { kUpper, kCentral, kNumCandidates };
enum { kOwnPart, kNextPart, kNumParts };

// The block centres that lie inside so many pixels.
constexpr uint32_t get_num_centres(uint32_t size) { return (size + HALF_BLK_SIZE - 1) / BLK_SIZE; }

// The working memory of one thread.
struct alignas(128) sad_32x32_zsu_scratch_static_layout_t {
  // Of the block under way. Planes 0 and 1 hold the candidates' SADs (score.h), planes 2 and 3
  // their blend factors on the even rows, for the chroma (accumulate.h).
  uint8_t bf[2 * kNumCandidates][4096];
  uint8_t gaussian_lut_s[128];  // The Gaussian table, doubled, in the first 64.
  uint32_t curr_frame_sad[32];  // The thread's share of the frame SAD is the sum of these.

  // Of the strip under way: the weighted sums of displaced samples, and the total blend factors.
  uint16_t cand_y_sum[BLK_SIZE][kRingWidth];
  uint16_t cand_uv_sum[HALF_BLK_SIZE][kRingWidth];
  uint16_t tbf[BLK_SIZE][kRingWidth];
};
using Scratch = sad_32x32_zsu_scratch_static_layout_t;
static_assert(sizeof(Scratch) == 37120, "Callers size their scratch buffers by it");

// A candidate's spatial weight over one part of a span, by group of four rows and by column.
struct alignas(64) PartWeights {
  // Shifted so that the upper half of the product with a doubled Gaussian weight is a blend factor.
  static constexpr int kShift = 16 - kWeightBits - 1;

  uint16_t shifted[BLK_SIZE / kCellSize][BLK_SIZE];
};

// What a candidate counts for in the block under way.
struct CandidateRole {
  const PartWeights* wts_lut[kNumParts];
  bool exists;  // Whether it lies in the field. If not, its SADs stay out of the frame SAD.
};

// What the blocks of one strip share.
struct process_blk_ctx_t {
  ImagePlaneViewNV12 in_frame_curr;
  ImagePlaneViewNV12 in_frame_prev;
  ImagePlaneView in_frame_curr_ds;
  ImagePlaneView in_frame_prev_ds;
  mv_field_t mv_field;
  ImagePlaneViewNV12 out_frame_iir;
  ImagePlaneViewNV12 out_frame;
  Scratch* static_scratch;
  uint16_t luma_blend;
  uint16_t chroma_blend;
  uint8_t sad_thresh;

  int pos_y;  // The strip's first row, and its number of rows.
  int extent_y;
  CandidateRole roles[kNumCandidates];
};

// Filters the strip that starts at `pos_y`, and adds its SADs to those in the scratch.
ZSU_DECLARE(void process_blk_strip(process_blk_ctx_t& ctx, int pos_y))

}  // namespace mcnr
