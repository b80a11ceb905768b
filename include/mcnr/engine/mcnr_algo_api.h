// The algorithm driver: the per-stream state of the filtering pipeline, and the filtering of one
// frame of a sequence.
//
// A driver is made once (mcnr_algo_init), then opened at one resolution over the caller's scratch
// buffer, used for any number of frames and closed, as often as needed, and destroyed at last. The
// caller keeps to that order; the driver keeps no state of its own to check it, and one thread at a
// time calls it. Everything an open stream works in lies in the scratch buffer, which the driver
// never frees and which must stay valid until close returns; the driver allocates nothing per
// frame.
//
// Functions with a result return MCNR_OK or another code of <mcnr/filter/mcnr_ret.h>, and log an
// error line for every failure; only mcnr_algo_process logs a null argument, and mcnr_algo_open a
// null scratch buffer, which it refuses as any other that breaks its rule.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/filter/mcnr_algo_main_ctrl_mgr.h>
#include <mcnr/filter/mcnr_ctrls.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/image.h>
#include <mcnr/foundation/mcnr_thread_pool.h>
#include <mcnr/foundation/mv.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// The resolutions a driver opens at: multiples of 8 within these bounds, inclusive.
enum {
  MCNR_ALGO_MIN_WIDTH = 256,
  MCNR_ALGO_MAX_WIDTH = 2048,
  MCNR_ALGO_MIN_HEIGHT = 128,
  MCNR_ALGO_MAX_HEIGHT = 2048,
  MCNR_ALGO_RES_ALIGNMENT = 8,
};

// Frames, rows and buffers that the vector code reads whole start on multiples of this.
enum { MCNR_ALGO_ALIGNMENT = 128 };

// The motion info a driver reads: at most this many vectors per row and rows, multiples of 4.
enum { MCNR_ALGO_MAX_MV_DIM = 256, MCNR_ALGO_MV_DIM_MULTIPLE = 4 };

// Lives inside its owner's record; it points into itself and into the scratch buffer, so it must
// not be moved while open. The fields are the driver's; callers read them only to look.
typedef struct mcnr_algo_ctx_t {
  image_t ds_4x[2];      // Quarter-size luma of the current frame (0) and of the previous one (1).
  image_t iir_frame[2];  // The recursive frames: frame n of a sequence writes element n & 1.
  uint32_t zsu_units;    // Vector units found at init: the pool's workers and the filter's threads.
  uint32_t width;        // Of the last successful open.
  uint32_t height;
  mv_field_t mv;      // One vector per 32x32 block, which the filter reads.
  mv_field_t mv_8x8;  // One vector per 8x8 block, from the motion info.
  mcnr_algo_main_ctrl_mgr_t ctrl_mgr;
  uint8_t* core_algo_scratch;  // The filter's working memory.
  uint32_t core_algo_scratch_size;
  mcnr_thread_pool_t thread_pool;
} mcnr_algo_ctx_t;

// Counts the vector units and sets the default filter strength. Returns MCNR_ERR_NULL_ARG, MCNR_ERR
// when the machine has no vector unit, or the control manager's failure, which leaves nothing to
// destroy.
MCNR_API int mcnr_algo_init(mcnr_algo_ctx_t* ctx);

// Releases what init made. A null context is ignored.
MCNR_API void mcnr_algo_destroy(mcnr_algo_ctx_t* ctx);

// The bytes of the scratch buffer that open needs: the same for every resolution, for the vector
// units the machine has now. Returns MCNR_ERR_NULL_ARG or MCNR_OK.
MCNR_API int mcnr_algo_get_scratch_size(uint32_t* size);

// Lays the stream's images, motion fields, worker stacks and filter scratch out in `scratch`, from
// its start, zeroes the padded images with their padding, and starts one pool worker per vector
// unit. The buffer has an address on a MCNR_ALGO_ALIGNMENT boundary and at least the size that
// mcnr_algo_get_scratch_size gives for the units that init found.
//
// Returns MCNR_ERR_NULL_ARG for a null context, MCNR_ERR_INVALID_SCRATCH for a scratch buffer that
// breaks the rule above, MCNR_ERR_INVALID_RES for a resolution outside the limits (scratch is
// checked first), MCNR_ERR when the layout cannot be built, or the pool's failure. A failed open
// starts no worker and leaves the resolution and the filter scratch of the open before.
MCNR_API int mcnr_algo_open(mcnr_algo_ctx_t* ctx, uint32_t width, uint32_t height,
                            const buf_desc_t* scratch);

// Waits for the workers and ends them; the scratch buffer may go after it returns. A null context
// is ignored.
MCNR_API void mcnr_algo_close(mcnr_algo_ctx_t* ctx);

// Paints a frame black: plane 0 all 0 and plane 1, if there is one, all 128, each over its stride x
// num_scanlines bytes; other planes are left. A null image, or one without planes, is left alone;
// any other has an address.
MCNR_API void mcnr_algo_input_image_init(const image_t* input);

// Filters frame `cnt` of a sequence into `out` with an open driver, at the strength that the
// control manager set after the frame before (controls set in between take over).
//
// Frame 0 starts a sequence, whatever came before: it is copied to `out` and becomes the recursive
// frame, and `mbi` is not read and may be null. Every later frame needs the motion info of its
// 8x8 blocks relative to the frame before it. `in` and `out` are the open resolution, in
// IMAGE_FMT_NV12 (the filter takes NV21 for frame 0 only), with plane 0 and its stride on
// MCNR_ALGO_ALIGNMENT boundaries and both planes, which hold the picture, and share no byte. The
// motion info is MBI_FMT_OFE_DUNE_8x8 or MBI_FMT_OFE_DUNE_8x8_MV at an aligned address, its grid
// within the limits above; a grid narrower than the frame, or a buffer smaller than the grid, is
// refused by the parser, and a grid too short for the frame by the filter, each with MCNR_ERR.
//
// Returns MCNR_ERR_NULL_ARG for a null `ctrls`, `ctx`, `in` or `out`, or a null `mbi` after frame
// 0; MCNR_ERR for a negative `cnt` and for a failed step; MCNR_ERR_INVALID_INPUT or
// MCNR_ERR_INVALID_OUTPUT for a frame, and MCNR_ERR_INVALID_INPUT for motion info, that breaks the
// rules above; or the failing step's code. A failure leaves the previous recursive frame as it
// was, so the same frame may be filtered again; `out` may hold part of a result.
MCNR_API int mcnr_algo_process(mcnr_algo_ctx_t* ctx, const mcnr_algo_ctrls_t* ctrls, int32_t cnt,
                               const image_t* in, const mbi_t* mbi, image_t* out);

// Controls

// Writes the defaults of every control. `ctx` is only tested for null. Returns MCNR_ERR_NULL_ARG
// or MCNR_OK.
MCNR_API int mcnr_algo_get_default_ctrls(mcnr_algo_ctx_t* ctx, mcnr_algo_ctrls_t* ctrls);

// Makes `ctrls_new` current: checks every range of <mcnr/filter/mcnr_ctrls.h> (the automatic
// mode's only in that mode), logging a line for each one broken, hands the set to the control
// manager, and only then copies it into `ctrls`, which may be `ctrls_new` itself. Every value is
// compared as a signed 32-bit number. Returns MCNR_ERR_NULL_ARG, MCNR_ERR for a set out of range,
// or the control manager's failure, each with `ctrls` and the manager unchanged; or MCNR_OK. May
// be called in any state, also between the frames of a sequence.
MCNR_API int mcnr_algo_set_ctrls(mcnr_algo_ctx_t* ctx, mcnr_algo_ctrls_t* ctrls,
                                 const mcnr_algo_ctrls_t* ctrls_new);

MCNR_END_DECLS
