// The geometry of the vector form, and the records that its driver and its kernels share.
//
// A motion vector acts on the 64 x 64 pixels around its block's centre. So the frame is cut along
// the centres: into strips, whose pixels share two rows of the motion field, and each strip into
// blocks of 32 columns from one centre to the next. The block of field column c stands at
// pos_x = 32c - 16 and brings in the column's two vectors, the upper and the central candidate,
// over a span of two parts:
//
//   centre c - 1        centre c         centre c + 1
//        |   own part      |   next part     |
//      pos_x           pos_x + 32        pos_x + 64
//
// The own part already holds column c - 1's contributions and is complete after the block; the
// next part waits for column c + 1. The first block stands half before the frame, at -16.
//
// This header is shared by the driver and by every back end of the kernels, so it holds types and
// constants only.
#pragma once

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "foundation/image/image_plane_view.h"
#include "zsu/dispatch.h"

namespace mcnr {

using FilterParams = mcnr_algo_main_ds_sad_32x32_params_t;

constexpr int BLK_SIZE = 32;
constexpr int HALF_BLK_SIZE = BLK_SIZE / 2;
constexpr int kSpan = 2 * BLK_SIZE;  // The columns that one block's candidates act on.

// A cell is the pixels that share a quarter-size sample: cell k holds pixels 4k - 2 to 4k + 1.
constexpr int kCellSize = 4;
constexpr int kSubPositions = BLK_SIZE / kCellSize;  // Steps of one cell between two centres.

// Weights, Gaussian weights, blend factors and blends are in 64ths.
constexpr int kWeightBits = 6;
constexpr int kOne = 1 << kWeightBits;

// The accumulators hold 128 columns of a strip, a ring in which column x sits at (x + 16) % 128:
// every part starts on a multiple of 32 and never wraps. Output is finished in windows that end on
// a multiple of 64 columns, a cache line of a row that starts on one: every second block finishes
// the columns since the last window up to the start of its own part's second half, and the last
// block the rest of the strip. A window thus lies wholly in the ring's complete columns, clear of
// the next part, whose columns 128 to the left it no longer needs.
constexpr int kRingWidth = 128;
constexpr int kBlocksPerWindow = 2;
constexpr int kWindowAlignment = kBlocksPerWindow * BLK_SIZE;

// The vectors whose reach the interior kernels are built for: the optical-flow search range. A
// block with a longer vector takes the kernel that tests every position, so any vector is safe.
constexpr int kMaxMvX = 96;
constexpr int kMaxMvY = 48;

// The padding that the vector form asks of the recursive frames, in full-size rows and columns.
// It covers every int8 vector: the kernels read displaced rows inside the picture only, and a
// span of 64 columns from at most 144 columns before a row to 190 after it runs into the padding
// of the row before or after.
constexpr uint32_t kIirPaddingTop = 48;
constexpr uint32_t kIirPaddingRight = 128;
constexpr uint32_t kIirPaddingBottom = 48;

enum { kUpper, kCentral, kNumCandidates };

// The working memory of one thread, each field at a multiple of 128 bytes from the start.
//
// The driver lays the threads' records back to back, so the end of one and the start of the next
// mostly share a page. Used there, they made the threads slow each other: on eight threads the
// filter took about a fifth longer than with the records a page apart (most likely as the
// prefetchers bring the lines of a page around those a thread touches into its core's caches, where
// its neighbour's writes must then reach them). So the first and the last 2,048 bytes are left
// unused, and no page holds the data of two records; the Gaussian weights, a byte per pixel, give
// up the half rows that they never used.
struct alignas(128) sad_32x32_zsu_scratch_static_layout_t {
  uint8_t unused_head[2048];

  // Of the block under way, by candidate (upper, then central), a byte per pixel of the span: its
  // frame-SAD terms in 32 rows of 128 bytes, and its Gaussian weights in 32 rows of 64 bytes
  // (compute_bf.h). The luma step replaces each row of terms with the blend factors, a 16-bit word
  // per pixel, for the chroma step. A block of one vector keeps the scores of its centres in the
  // second candidate's Gaussian weights, which it does not use (block.h).
  uint8_t bf[kNumCandidates][4096];
  uint8_t gaussian[kNumCandidates][2048];
  uint8_t gaussian_lut_s[128];  // Twice the Gaussian weight, by SAD 0 to 63.
  uint32_t curr_frame_sad[32];  // The thread's share of the frame SAD is the sum of these.

  // Of the strip under way, each row a ring of 128 columns in natural order: the weighted sums of
  // displaced luma, of displaced U and V (interleaved as in the frame, 16 chroma rows), and the
  // total blend factors of the luma pixels.
  uint16_t cand_y_sum[BLK_SIZE][kRingWidth];
  uint16_t cand_uv_sum[HALF_BLK_SIZE][kRingWidth];
  uint16_t tbf[BLK_SIZE][kRingWidth];

  uint8_t unused_tail[2048];
};
using Scratch = sad_32x32_zsu_scratch_static_layout_t;
static_assert(sizeof(Scratch) == 37120, "Callers size their scratch memory by it");
static_assert(offsetof(Scratch, bf) % 128 == 0 && offsetof(Scratch, gaussian_lut_s) % 128 == 0 &&
              offsetof(Scratch, curr_frame_sad) % 128 == 0 &&
              offsetof(Scratch, cand_y_sum) % 128 == 0 && offsetof(Scratch, tbf) % 128 == 0);

// Which output a block finishes: none, or the window that ends in its own part.
enum blk_compute_out_t : uint8_t { BLK_COMPUTE_NONE, BLK_COMPUTE_WINDOW };

struct PartWts;  // mcnr_algo_cand_spatial_weight_lut.h

using FrameView = ImagePlaneViewNV12<const uint8_t>;
using OutFrameView = ImagePlaneViewNV12<uint8_t>;
using DsView = ImagePlaneView<const uint8_t>;

// No block's: kept_x holds it when no scores are kept.
constexpr int kNoneKept = std::numeric_limits<int>::min();

// What the blocks of one strip share. The walk sets the strip's rows and the candidates' weights;
// the blocks read the rest and move `finished_x`.
struct process_blk_ctx_t {
  FrameView in_frame_curr;
  FrameView in_frame_prev;
  DsView in_frame_curr_ds;
  DsView in_frame_prev_ds;
  const mv_field_t* mv_field;
  OutFrameView out_frame_iir;
  OutFrameView out_frame;
  sad_32x32_zsu_scratch_static_layout_t* static_scratch;
  uint16_t luma_blend;
  uint16_t chroma_blend;
  uint8_t sad_thresh;  // Every normalised SAD is at most 255, so a larger threshold acts as 255.

  int pos_y;           // The strip's first row,
  int extent_y;        // and its number of rows.
  uint32_t upper_row;  // The field rows of the two candidates, clamped into the field.
  uint32_t central_row;

  // By candidate: its spatial weights in the block's own part and in its next part, and whether
  // it lies in the field, as only then do its SADs count in the frame SAD. The weight setters
  // point them at the tables of mcnr_algo_cand_spatial_weight_lut.h.
  const PartWts* wts_lut_curr[kNumCandidates];
  const PartWts* wts_lut_next[kNumCandidates];
  bool cand_in_field[kNumCandidates];

  int counted_from_x;  // The first block whose SADs this walk counts, by its pos_x.
  int finished_x;      // The first column of the strip that no window has finished yet.
  int kept_x;          // The block, by its pos_x, whose scores of centres are kept (block.h),
  mv_t kept_vector;    // and its vector.
  bool stream_out;     // Whether the windows stream their whole lines into the output,
  bool stream_iir;     // and into the next recursive frame (output.h).
};

// Filters rows pos_y to pos_y + 31 (cut at the frame's end) of the output and the next recursive
// frame, columns pos_x_start to pos_x_end - 1, and adds the strip's normalised SADs of the blocks
// that finish them to the scratch record's lanes. pos_x_start is 0 or a multiple of 64 columns,
// pos_x_end a larger multiple or the width. Ranges that cut a strip into pieces give, together,
// the bytes and the SADs of the whole strip.
ZSU_DECLARE(void process_blk_strip(const FilterParams* params, int pos_y, int pos_x_start,
                                   int pos_x_end, Scratch* static_scratch))

}  // namespace mcnr
