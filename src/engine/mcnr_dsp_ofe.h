// The optical-flow motion paths: the motion info of frame k of a sequence, computed by the
// optical-flow engine from frame k and frame k - 1, either on the calling thread just before frame
// k is filtered, or one frame ahead on the stream's worker thread while the frame before is
// filtered (in a call on one thread, with one vector unit or after a pause, one frame ahead on the
// calling thread). Frame k is searched in ctx->ofe_in[k & 1].
//
// The worker has at most one command outstanding: from its posting until some thread waits on the
// pool. While one is, the worker reads the lumas of both optical-flow frames of its pass and
// writes the vector and statistics buffers and cmd_ret; the calling thread writes none of these
// (only the new frame's chroma, which the pass does not read), and reads cmd_ret and the two
// buffers only after a wait.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/foundation/image.h>

#include <cstdint>

#include "engine/mcnr_dsp.h"
#include "engine/mcnr_dsp_algo.h"

namespace mcnr {

// Filters `in` as frame ctx->cnt: copies it into its optical-flow frame, computes its motion
// against the frame before (none for frame 0) and filters the copy. Returns MCNR_OK, MCNR_ERR for
// a failed copy or join, or the failing pass's or filtering step's code.
int algo_ofe_sequential_process(mcnr_ctx_t ctx, const image_t* in,
                                const mcnr_process_params_t* params, image_t* out);

// Filters frame ctx->cnt, which an earlier call copied in, with the motion the worker computed
// for it, and starts the worker on the newest of the `num_in` frames: 2 on the first call of a
// sequence (the older frame first), 1 later, 0 to flush the last frame. Output runs one frame
// behind the input. Returns MCNR_OK, MCNR_ERR for a failed pass, copy, join or posting, or the
// filtering step's code; after a failure that came after the posting, the pass stays outstanding.
int algo_ofe_parallel_process(mcnr_ctx_t ctx, const image_t* in, uint32_t num_in,
                              const mcnr_process_params_t* params, image_t* out);

// The worker's job, with the context as its argument: runs the command of ctx->ofe_thread and
// leaves its result in cmd_ret.
void ofe_thread_main(void* args);

// Posts the pass of frame `cnt` to the worker and returns at once; 0 when it was posted. In a call
// on one thread (`call_threads` 1: one vector unit, or a call after a pause) the pass runs on the
// calling thread instead, before the call returns, and leaves its result in cmd_ret as the worker
// would.
int ofe_thread_issue_process_cmd(mcnr_ctx_t ctx, int32_t cnt);

// Waits until the worker has no command outstanding (at once when none was posted since the last
// wait) and returns the last command's result.
int ofe_thread_wait_until_done(mcnr_ctx_t ctx);

// Writes the records of `first` and then those of `second` at the start of the buffer of `dst`.
// Returns MCNR_OK, or MCNR_ERR without a line and with `dst` untouched when they do not fit.
int concatenate_mbi(const mbi_t* dst, const mbi_t* first, const mbi_t* second);

}  // namespace mcnr
