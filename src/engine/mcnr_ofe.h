// The engine's only contact with the platform's optical-flow library.
//
//   init -> register_bufs -> open -> process, enter_lpm, exit_lpm -> close -> deregister_bufs
//
// The engine keeps that order, and makes no other call while a pass runs. Results are MCNR_OK or
// MCNR_ERR, and a failed call leaves the adapter as it was.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/image.h>
#include <mcnr/platform/ofe.h>

#include <cstdint>

namespace mcnr {

// Forward vectors lead from the previous frame to the current one, backward vectors the other way.
enum { MCNR_OFE_DIR_FWD = 0, MCNR_OFE_DIR_BWD = 1, MCNR_OFE_DIR_MAX = 2 };

// The library holds its address while buffers are registered.
struct mcnr_ofe_ctx_t {
  ofeSession session;
  ofeHandle handle;
  ofeImage* pimage_frm;
  ofeMem* pmem_frm;
  ofeMem* pmem_mbi;  // Vector buffers at even indices, statistics buffers at odd ones.
  uint32_t num_frm;
  uint32_t num_mbi;
  uint32_t frm_len;  // The bytes that the open stream needs of each kind of buffer.
  uint32_t mvec_len;
  uint32_t stat_len;
  ofeOpticalFlowOutput of_output;
  int session_err;  // Set atomically, from any of the library's threads.
  uint8_t secure_sess;
};

constexpr int mcnr_ofe_supported() { return 1; }
constexpr uint32_t mcnr_ofe_get_max_width() { return 1920; }
constexpr uint32_t mcnr_ofe_get_max_height() { return 1920; }
constexpr uint32_t mcnr_ofe_get_width_alignment() { return 8; }
constexpr uint32_t mcnr_ofe_get_height_alignment() { return 8; }
constexpr uint32_t mcnr_ofe_get_stride_alignment() { return 128; }

int mcnr_ofe_init(mcnr_ofe_ctx_t* ctx, int secure);
void mcnr_ofe_destroy(mcnr_ofe_ctx_t* ctx);

// Creates the session and registers at least two buffers of each kind, which stay the caller's.
int mcnr_ofe_register_bufs(mcnr_ofe_ctx_t* ctx, const buf_desc_t* ofe_frm, uint32_t num_frm,
                           const buf_desc_t* mbi, uint32_t num_mbi);
void mcnr_ofe_deregister_bufs(mcnr_ofe_ctx_t* ctx);

// Reads the format and the size of `ofe_fmt_desc`; the library decides the stride.
int mcnr_ofe_open(mcnr_ofe_ctx_t* ctx, const image_fmt_desc_t* ofe_fmt_desc);
void mcnr_ofe_close(mcnr_ofe_ctx_t* ctx);

// One pass, complete on return. All four buffers must have the address of a registered one.
int mcnr_ofe_process(mcnr_ofe_ctx_t* ctx, const buf_desc_t* frm_cur, const buf_desc_t* frm_prev,
                     const mbi_t* mv_mbi, const mbi_t* stats_mbi, int32_t dir, int first_frame);

int mcnr_ofe_enter_lpm(mcnr_ofe_ctx_t* ctx);
int mcnr_ofe_exit_lpm(mcnr_ofe_ctx_t* ctx);

}  // namespace mcnr
