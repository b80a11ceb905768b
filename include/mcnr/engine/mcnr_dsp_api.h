// The engine: one context per video stream, bound to caller scratch memory, opened at one size and
// format pair, fed frame by frame, and closed and released.
//
// A context lives through these states, and every call names the states it is allowed in:
//
//   mcnr_init -> INITIALIZED --set scratch--> SCRATCH_SET --mcnr_open--> OPENED
//                INITIALIZED <--unset scratch-- SCRATCH_SET <--mcnr_close-- OPENED
//   mcnr_term releases an INITIALIZED context.
//
// Low-power mode is a flag inside OPENED: the stream gives its hardware sessions back and refuses
// frames until it leaves the mode. A call in the wrong state returns MCNR_ERR_CALL_SEQ with an
// error line and changes nothing.
//
// Results: every function that returns int returns a code of <mcnr/filter/mcnr_ret.h>; a null
// pointer argument gives MCNR_ERR_NULL_ARG without a log line, before any other test, except for
// the frames and records of a processing call, which its call rules test; results of
// the layers below pass up unchanged. A failed call undoes what it did and leaves the state as it
// was, except where its own comment says otherwise (mcnr_unset_scratch, mcnr_enter_lpm and
// mcnr_process).
//
// Threads: the calls for one context come from one thread at a time; the context has no lock.
// Different contexts are independent, but for the logging mask and the platform's DMA engines and
// L2 areas, which serve 16 compressed streams at once. An open stream runs its own worker
// threads, which the engine starts at open and ends at close.
//
// Memory: the heap holds the context (unless the caller gives storage), small descriptor arrays and
// the hardware sessions' control blocks. Every frame-sized buffer is the caller's scratch, asked
// for once with mcnr_get_scratch_req, sized for the largest frame, and never freed by the engine.
// No frame allocates.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/engine/mcnr_ctrls.h>
#include <mcnr/engine/mcnr_roi_split.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/buf_desc_grp.h>
#include <mcnr/foundation/image.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

enum {
  MCNR_DSP_API_STATE_INITIALIZED = 0,  // Created; no scratch bound.
  MCNR_DSP_API_STATE_SCRATCH_SET = 1,  // Scratch bound; no stream open.
  MCNR_DSP_API_STATE_OPENED = 2,       // A stream is open (and maybe in low-power mode).
  MCNR_DSP_API_MAX_STATE = 3,
};

// The caller's scratch buffers, in the order the engine takes them.
enum {
  MCNR_SCRATCH_ALGO = 0,  // The filter's work images, motion fields and worker stacks.
  MCNR_SCRATCH_ALGO_PARAMS =
      1,                        // Internal frames, combined motion info, the motion worker's stack.
  MCNR_SCRATCH_NO_OFE_MAX = 2,  // Buffers needed without internal motion search.
  MCNR_SCRATCH_OFE_IN = 2,      // Buffers 2 and 3: the motion search's copies of two frames.
  MCNR_SCRATCH_OFE_MBI = 4,     // Buffer 4: its vectors; buffer 5: its statistics.
  MCNR_SCRATCH_MAX = 6,
};

// The engine's handle; the record behind it is the engine's own.
typedef struct mcnr_ctx* mcnr_ctx_t;

typedef struct mcnr_open_params_t {
  int32_t in_fmt;   // IMAGE_FMT_NV12, IMAGE_FMT_NV21 or their KOMP forms.
  int32_t out_fmt;  // The input's format, or its KOMP or linear twin.
  uint32_t width;   // mcnr_get_min_width() .. mcnr_get_max_width(); need not be aligned.
  uint32_t height;  // mcnr_get_min_height() .. mcnr_get_max_height().
  int gen_mbi;      // Not 0: the engine searches motion itself; 0: each frame brings its own.
} mcnr_open_params_t;

// Queries: valid at any time, no context needed.
MCNR_API uint32_t mcnr_get_ctx_size(void);
MCNR_API uint32_t mcnr_get_min_width(void);
MCNR_API uint32_t mcnr_get_min_height(void);
MCNR_API uint32_t mcnr_get_max_width(void);
MCNR_API uint32_t mcnr_get_max_height(void);
MCNR_API int mcnr_query_gen_internal_mbi(void);
MCNR_API int mcnr_query_komp_supported(void);
// 1 for NV12, NV21 and their KOMP forms, else 0.
MCNR_API int mcnr_query_fmt_supported(int32_t fmt);
// 1 for the motion-info formats a frame may bring: MBI_FMT_OFE_DUNE_8x8 and
// MBI_FMT_OFE_DUNE_8x8_MV.
MCNR_API int mcnr_query_mbi_fmt_supported(int32_t mbi_fmt);
MCNR_API uint32_t mcnr_get_num_scratch_req(void);
// Kept for callers that ask for checksums this way: writes nothing and returns MCNR_OK.
MCNR_API int mcnr_get_crc_arr(mcnr_ctx_t ctx, int64_t* crc_arr, uint32_t size);

// Creates a context and stores its handle in *ctx_p (null on failure). A null `ctx_storage` takes
// the context from the heap; otherwise it is built in the caller's storage, at least
// mcnr_get_ctx_size() bytes aligned for any object, which the engine never frees. `secure` not 0
// asks for a secure motion-search session, which this platform does not have: binding the scratch
// then fails. The controls start at their defaults.
MCNR_API int mcnr_init(mcnr_ctx_t* ctx_p, int secure, void* ctx_storage);
// Releases an INITIALIZED context; the handle is invalid afterwards.
MCNR_API int mcnr_term(mcnr_ctx_t ctx);

// The controls, in any state; a new set takes effect with the next filtered frame. An invalid set
// is refused with one line per broken range, and the current set stays.
MCNR_API int mcnr_get_default_ctrls(mcnr_ctx_t ctx, mcnr_ctrls_t* ctrls);
MCNR_API int mcnr_set_ctrls(mcnr_ctx_t ctx, const mcnr_ctrls_t* ctrls);
MCNR_API int mcnr_get_ctrls(mcnr_ctx_t ctx, mcnr_ctrls_t* ctrls);

// The size of each of the mcnr_get_num_scratch_req() buffers, the same for every stream. `req`
// holds `num_req` entries; the first mcnr_get_num_scratch_req() are written, and none when
// `num_req` is smaller (MCNR_ERR).
MCNR_API int mcnr_get_scratch_req(buf_desc_grp_alloc_req_t* req, uint32_t num_req);
// Bind the scratch buffers: descriptors start .. start + 5 of the group, or the first six of the
// array. The engine copies the descriptors, maps those given only by a file descriptor, and keeps
// the buffers until mcnr_unset_scratch; the caller keeps them valid and unmoved until then.
// Each buffer has an address or a file descriptor and at least its required size, buffers 0 and 1
// start on 128-byte boundaries (MCNR_ERR_INVALID_SCRATCH otherwise). Offsets are not applied: a
// buffer's memory starts at its address, or at the start of its file descriptor's memory; and
// buffers 2 and 3 must have offset 0 for streams that search motion, whose open fails otherwise.
// A failed call maps, registers and holds nothing.
// INITIALIZED only; the group form refuses a group without six descriptors from `start` on
// (MCNR_ERR_INVALID_SCRATCH) before it looks at the state.
MCNR_API int mcnr_set_scratch_from_buf_desc_grp(mcnr_ctx_t ctx, const buf_desc_grp_t* grp,
                                                uint32_t start);
MCNR_API int mcnr_set_scratch_from_buf_desc_arr(mcnr_ctx_t ctx, const buf_desc_t* buf_desc_arr,
                                                uint32_t num_desc);
// Gives the scratch buffers back, unmapping what the engine mapped. SCRATCH_SET only. When the
// unmapping fails (MCNR_ERR) the scratch stays bound but no stream may open on it: call this again
// to finish.
MCNR_API int mcnr_unset_scratch(mcnr_ctx_t ctx);

// Opens a stream on the bound scratch. SCRATCH_SET only, and not after a failed unset; starts a
// new sequence. A failed open gives back everything it took, so a later open starts afresh.
MCNR_API int mcnr_open(mcnr_ctx_t ctx, const mcnr_open_params_t* params);
// Waits for the stream's workers and closes it, also in low-power mode, without taking the hardware
// sessions back. OPENED only; fails for nothing else.
MCNR_API int mcnr_close(mcnr_ctx_t ctx);

// Give the stream's hardware sessions back, and take them again; the sequence carries on after.
// OPENED only; entering twice, or leaving when not in the mode, does nothing. Entering waits for a
// motion search still running. A failure leaves the mode and the sessions as they were, but for the
// DMA session on entering: one whose release fails, or that cannot be taken again after the
// optical-flow session failed to stop, is gone all the same, and frames then fail until the stream
// enters the mode again (which completes it) and leaves it.
MCNR_API int mcnr_enter_lpm(mcnr_ctx_t ctx);
MCNR_API int mcnr_exit_lpm(mcnr_ctx_t ctx);

// Filters one frame of a sequence. OPENED and not in low-power mode.
//
// `in` is an array of `num_in` images (not of pointers). A stream that searches motion itself
// (gen_mbi) runs a sequence one of two ways, chosen by its first call: one frame per call, each
// delivered at once; or two frames in the first call (the older first), then one per call, each
// call delivering the frame before its newest, and a call with zero inputs delivering the last
// one. A stream without gen_mbi takes one frame per call with its motion info in `mbi` (null is
// accepted for the first frame of a sequence, which is only copied); with gen_mbi `mbi` is not
// read. Zero inputs when no frame is held back deliver nothing, leave `out` alone (it may be
// null) and end the sequence, as does the flush.
//
// Frames must have the open size and formats. A linear frame's two planes must hold its picture
// (the luma plane width bytes by height rows, the chroma plane width bytes by height / 2 rows); a
// compressed frame is one plane whose first row holds the compressed frame (as its builder makes
// it); and a frame's buffer has an address or a file descriptor. A region's bottom-right corner
// must lie within the picture, and a region needs a stream of even width and height. Each of these
// is checked before anything runs. Buffers known only by a file descriptor are mapped for the call,
// in the images' own descriptor copies, and unmapped before it returns; nothing of the caller's is
// used after it.
// Returns MCNR_OK; MCNR_ERR_NULL_ARG for a null context, frame or needed motion info, or for region
// parameters asked for but null; MCNR_ERR for a broken calling rule (more inputs than the stream
// takes, two inputs after the first call), a region beyond the picture or on a stream of odd size,
// or a failed step; MCNR_ERR_INVALID_INPUT, MCNR_ERR_INVALID_OUTPUT or MCNR_ERR_INVALID_MBI_FMT for
// a frame or motion info that does not fit; MCNR_ERR_CALL_SEQ in the wrong state; or a lower
// layer's code. A failed call leaves the sequence where it was, to be tried again or reset; `out`
// then holds no defined content. Only a platform step that fails after the motion search has run
// (the DMA's decode or encode) leaves the search with that call's vectors as its guesses for the
// next, so that the frame tried again may differ in a few pixels. A motion search that failed on
// the worker fails every later call of its sequence, until a reset.
MCNR_API int mcnr_process(mcnr_ctx_t ctx, image_t* in, uint32_t num_in, mbi_t* mbi, image_t* out);
// The same; with `roi_en` not 0 only the rectangle of `roi_split_params` (not null then) is
// filtered, the rest of the output is the input, and a transition line is drawn on the border.
MCNR_API int mcnr_process_roi_split(mcnr_ctx_t ctx, image_t* in, uint32_t num_in, mbi_t* mbi,
                                    int roi_en, const mcnr_roi_split_params_t* roi_split_params,
                                    image_t* out);
// Ends the current sequence: the next frame starts a new one. A frame held back is dropped, once
// the worker is done with it. Any state; a null context is ignored.
MCNR_API void mcnr_reset(mcnr_ctx_t ctx);

MCNR_END_DECLS
