// The engine's adapter over the optical-flow library: the library session, the optical-flow handle
// and the records that make the engine's buffers known to the library.
//
// States, known by what is set: empty (nothing), registered (session and records, buffers
// registered), open (handle made, images registered, session started), stopped (open, session
// stopped). Only registration checks the state it starts from; the engine orders the other calls.
// Operations with a result return MCNR_OK, or MCNR_ERR after an error line (allocation failures
// have none); a failed registration or open leaves the state it found.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/platform/ofe.h>

#include <cstdint>

namespace mcnr {

enum : int32_t {
  MCNR_OFE_DIR_FWD = 0,  // The current frame is the pass's first image.
  MCNR_OFE_DIR_BWD = 1,  // The previous frame is: vectors point from the current into it.
  MCNR_OFE_DIR_MAX = 2,
};

struct mcnr_ofe_ctx_t {
  ofeSession session;
  ofeHandle handle;
  ofeImage* pimage_frm;  // num_frm records, filled at open.
  ofeMem* pmem_frm;      // num_frm records.
  ofeMem* pmem_mbi;      // num_mbi records: vectors at even indices, statistics at odd ones.
  uint32_t num_frm;
  uint32_t num_mbi;
  uint32_t frm_len;   // Bytes the library needs in a frame buffer.
  uint32_t mvec_len;  // Bytes a pass writes into a vector buffer.
  uint32_t stat_len;  // Bytes a pass writes into a statistics buffer.
  ofeOpticalFlowOutput of_output;
  int session_err;  // Set, from any thread, once the library reports a session error.
  uint8_t secure_sess;
  uint8_t stop_pending;  // A close could not stop the session: the next open stops it first.
};

// The limits of the optical-flow path.
uint32_t mcnr_ofe_get_max_width();
uint32_t mcnr_ofe_get_max_height();
uint32_t mcnr_ofe_get_width_alignment();
uint32_t mcnr_ofe_get_stride_alignment();  // Of the byte strides of linear frames.
uint32_t mcnr_ofe_get_height_alignment();
int mcnr_ofe_supported();

// Empties the context; `secure` not 0 asks for a secure session at registration.
int mcnr_ofe_init(mcnr_ofe_ctx_t* ctx, int secure);
void mcnr_ofe_destroy(mcnr_ofe_ctx_t* ctx);

// Makes the session and registers at least two frame and two motion-info buffers (vectors at even
// indices, statistics at odd ones), all with addresses. Refused unless the context is empty.
int mcnr_ofe_register_bufs(mcnr_ofe_ctx_t* ctx, const buf_desc_t* ofe_frm, uint32_t num_frm,
                           const buf_desc_t* mbi, uint32_t num_mbi);
// Never fails: every step runs, and the context ends empty.
void mcnr_ofe_deregister_bufs(mcnr_ofe_ctx_t* ctx);

// Optical flow for frames of the descriptor's `fmt`, `width` and `height`: the luma of a KOMP frame
// or linear luma. Refused when a registered buffer is too small for it.
int mcnr_ofe_open(mcnr_ofe_ctx_t* ctx, const image_fmt_desc_t* ofe_fmt_desc);
// Never fails: every step runs, and the context ends registered. A session stopped for low-power
// mode (`started` false) is not stopped again; one that does not stop is stopped by the next open.
void mcnr_ofe_close(mcnr_ofe_ctx_t* ctx, bool started = true);

// Stop and start the session; the registrations stay.
int mcnr_ofe_enter_lpm(mcnr_ofe_ctx_t* ctx);
int mcnr_ofe_exit_lpm(mcnr_ofe_ctx_t* ctx);

// One synchronous pass over two registered frames, known by their addresses, into registered
// vector and statistics buffers. `dir` MCNR_OFE_DIR_FWD makes `frm_cur` the pass's first image,
// any other value `frm_prev`. On a failure the buffers hold what the library left.
int mcnr_ofe_process(mcnr_ofe_ctx_t* ctx, const buf_desc_t* frm_cur, const buf_desc_t* frm_prev,
                     const mbi_t* mv_mbi, const mbi_t* stats_mbi, int32_t dir, int first_frame);

// The session's event callback; `pSessionUserData` is the adapter context.
void ofeSessionCb(ofeSession hSession, ofeEvent eEvent, void* pSessionUserData);

}  // namespace mcnr
