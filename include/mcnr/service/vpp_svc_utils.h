// Platform utilities for the program that loads the library: mutexes guarded by a state word,
// vector-unit reservation, power and clock votes, interpolation of performance targets and a small
// accumulator of measurements. The library itself uses only the interpolation.
//
// Their messages go to the platform's plain log, each under one bit of the logging mask, which they
// read through get_internal_ctx_logflag (vpp_svc_mcnr.h) before every message.
#pragma once

#include <mcnr/platform/api.h>
#include <mcnr/platform/nuko.h>
#include <mcnr/platform/plx.h>
#include <mcnr/service/vpp_svc_types.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// Mutexes
//
// Each mutex is paired with a state word that the caller owns, 0 before first use. The word
// changes only by atomic compare-and-set, so a mutex is never locked before it is initialised or
// after it is destroyed, and of two concurrent inits (or destroys) exactly one goes ahead. Any
// thread may call these. Each returns 0, or PLX_EFAILED when the word does not allow the call.

enum {
  MUTEX_STATUS_UNINIT = 0,
  MUTEX_STATUS_TRANSITION = 1,  // An init or a destroy is under way.
  MUTEX_STATUS_READY = 2,
  MUTEX_STATUS_NUM = 3,
};

// From MUTEX_STATUS_UNINIT to MUTEX_STATUS_READY, and back.
MCNR_API int mutex_init(nuko_mutex_t* mutex_p, uint32_t* state_p);
MCNR_API int mutex_destroy(nuko_mutex_t* mutex_p, uint32_t* state_p);

// Only in MUTEX_STATUS_READY; they wait, spinning, for an init or destroy under way to end. They
// do not order a lock against a concurrent destroy.
MCNR_API int mutex_lock(nuko_mutex_t* mutex_p, uint32_t* state_p);
MCNR_API int mutex_unlock(nuko_mutex_t* mutex_p, uint32_t* state_p);

// Vector units

// One reservation for the whole process; any thread may make or end it.

// Reserves `num_units` units, 0 for all of them. Returns the number reserved; 0 when the
// reservation is held already (or the platform answers -1); -1 when there are no units or the
// number is refused.
MCNR_API int zsu_reserve(uint32_t num_units);
MCNR_API void zsu_unreserve(void);

// No effect: 128 and 0.
MCNR_API int zsu_lock(nuko_zsu_mode_t mode, uint32_t block);
MCNR_API int zsu_unlock(void);

// Power and clock votes
//
// Each vote sends one request to the platform's power service and leaves the requests before it
// in force, whether it succeeds or not. `client` is handed to the service unchanged. They keep no
// state, so any thread may vote. They return 0 for an accepted request; a refusal is PLX_EFAILED
// unless a function says otherwise.

// The application type, then the rate, bandwidth and latency. A refused type alone returns the
// platform's code.
MCNR_API PLXResult vote_z9_mcps_bw_latency(void* client, uint32_t mcps_perthread,
                                           uint32_t mcps_total, uint64_t bw_bytespersec,
                                           uint32_t usage_percent, uint32_t latency_us);
MCNR_API PLXResult vote_z9_latency(void* client, uint32_t latency_us);

// Powers the vector units up (`powerup_ndown` not 0) or down. Returns the platform's code.
MCNR_API PLXResult vote_zsu_en(void* client, uint32_t powerup_ndown);

// Dynamic clock and voltage scaling. In the second form a zero `latency_us` sends no latency, and
// the corners go only with a non-zero `params_en`.
MCNR_API PLXResult vote_z9_dcvs_v1(void* client, uint32_t dcvs_en, uint32_t dcvs_option);
MCNR_API PLXResult vote_z9_dcvs_v2(void* client, uint32_t dcvs_en, uint32_t latency_us,
                                   uint32_t dcvs_option, uint32_t params_en, uint32_t corner_tgt,
                                   uint32_t corner_min, uint32_t corner_max);

// Performance mode at a target corner; DCVS_VCORNER_DISABLE and unknown corners ask for the
// highest. Returns 1 when refused.
MCNR_API PLXResult vote_by_vcorner(void* client, vpp_svc_dcvs_vcorner_t vote);

// The DMA clock in Hz and its internal and external bandwidth; zeros ask for nothing. Returns the
// platform's code.
MCNR_API PLXResult vote_dma_clk_bw(void* client, uint32_t core_clk, uint64_t int_bw,
                                   uint64_t ext_bw);

MCNR_API PLXResult vote_remove_sleep_latency(void);

// Votes the compute application type, powers the vector units up when `zsu_enab` is not 0, sets
// DCVS by `dcvs_mode`, and votes a rate, bandwidth and latency from `attribLen` attributes over
// defaults: MINIMUM_DSP_MHZ 800, MINIMUM_BUS_MHZ 250, LATENCY_TOLERANCE 1000 us, and rates and
// bandwidths derived from these unless given. Only MINIMUM_DSP_MHZ, MINIMUM_BUS_MHZ,
// LATENCY_TOLERANCE and DSP_TOTAL_MCPS to BUS_USAGE_PERCENT are accepted; any other ID returns
// PLX_EUNSUPPORTED before the rate is voted. Returns 0 or the platform's code of a refused DCVS or
// rate request.
MCNR_API PLXResult initZ9_with_attributes(const pwrLib_Attribute* attrib, int attribLen,
                                          vpp_svc_dcvs_mode_t dcvs_mode, int zsu_enab);

// Withdraws the clock requirements and, when `zsu_disab` is not 0, powers the vector units down.
// Returns the platform's code of the clock request.
MCNR_API PLXResult deinitZ9(int zsu_disab);

// Interpolation

// The target at `interp_pt` on the line through the points of `pt` (strictly ascending) and their
// `target` values, both of `n` entries, extended beyond the first and last points. One point gives
// its target everywhere, none gives NaN; a NaN `interp_pt` gives NaN. Any thread may call it.
MCNR_API float get_interpolated_target(float interp_pt, const float* pt, const float* target,
                                       uint32_t n);

// Statistics
//
// One record per measured quantity, used by one thread at a time. The total counts thousands of
// the measured unit, so that long runs of large values fit 32 bits.
typedef struct debug_t {
  uint32_t min;
  uint32_t mean;  // Written by logDebug: a multiple of 1000.
  uint32_t max;
  uint32_t total;  // Of the values divided by 1000, remainders dropped; wraps.
  uint32_t cnt;    // Wraps.
} debug_t;

MCNR_API void initDebug(debug_t* st_debug);
MCNR_API void addDebugVal(debug_t* st_debug, uint32_t val);

// Computes `mean` and logs `msg` and the record.
MCNR_API void logDebug(const char* msg, debug_t* st_debug);

MCNR_END_DECLS
