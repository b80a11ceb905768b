// The engine's context record and the pieces of it that its files share.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/foundation/buf_desc_grp.h>
#include <mcnr/foundation/image.h>
#include <mcnr/foundation/mcnr_thread_pool.h>
#include <mcnr/foundation/zr_appv1_kompdma.h>

#include <cstdint>

#include "mcnr_dma.h"
#include "mcnr_dsp_pace.h"
#include "mcnr_ofe.h"

// The two buffers of one optical-flow result.
enum : int {
  MCNR_DSP_MBI_MV = 0,
  MCNR_DSP_MBI_STATS = 1,
  MCNR_DSP_MBI_PAIR = 2,
};

// Frames that one processing call may bring: two on the first call of a sequence.
enum : uint32_t { MCNR_DSP_MAX_INPUTS = 2 };

enum : int32_t {
  MCNR_DSP_OFE_THREAD_CMD_PROCESS = 0,  // Run one optical-flow pass.
  MCNR_DSP_OFE_THREAD_CMD_MAX = 1,
};

// The optical-flow worker: one pool thread, a command and its result.
struct mcnr_dsp_ofe_thread_t {
  mcnr_thread_pool_t pool;
  int32_t cmd_id;
  int32_t cmd_ret;
  int32_t cnt;  // Sequence index of the newest frame the command works on.
};

struct mcnr_ctx {
  int32_t state;  // MCNR_DSP_API_STATE_*.
  mcnr_open_params_t open_params;
  buf_desc_grp_t scratch;  // The engine's copies of the caller's scratch descriptors.
  image_t ofe_in[2];       // Frame k of a sequence is searched in ofe_in[k & 1].
  mbi_t ofe_mbi[1][MCNR_DSP_MBI_PAIR];
  image_t algo_in[1];  // The input when it cannot be filtered in place.
  int32_t cnt;         // Index of the next frame of the sequence.
  image_t algo_out[2];
  mbi_t algo_mbi[1];  // Vectors followed by statistics, as the filter's motion input.
  mcnr_dsp_ofe_thread_t ofe_thread;
  uint8_t* thread_stack;  // The worker's stack, at the start of scratch buffer 1 while open.
  uint32_t thread_stack_size;
  int32_t out_delayed;  // 1 while the pipelined path holds the newest frame back.
  mcnr::Pace pace;
  uint32_t call_threads;  // Of the call under way: the vector units, or 1 for a call alone.
  mcnr_algo_ctx_t algo_ctx;
  mcnr_dma_ctx_t dma_ctx;
  mcnr::mcnr_ofe_ctx_t ofe_ctx;
  int32_t local;  // 1 when mcnr_init took the record from the heap.
  mcnr_ctrls_t ctrls;
  int lpm;  // 1 in low-power mode.
  // 1 after a failed unset: the optical-flow registration is gone while the scratch is still bound,
  // so no stream may open until the unset is repeated.
  int32_t unset_failed;
};
