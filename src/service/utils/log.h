// The log of the exported utilities: each message under one bit of the mask, which they read
// through the service's mask query, written at a fixed level to the platform's plain log.
#pragma once

#include <mcnr/service/vpp_svc_mcnr.h>

#include "foundation/os/log.h"

#define UTILS_LOG(bit, level, ...) \
  (::mcnr::utils_log_enabled(bit) ? ZR_LOG_PLAIN(level, __VA_ARGS__) : void())

namespace mcnr {

// The bits the utilities test and the levels they write at.
enum : int { kUtilsTraceBit = 0, kUtilsInfoBit = 1, kUtilsVoteBit = 2, kUtilsErrorBit = 3 };
enum : int { kUtilsInfoLevel = 1, kUtilsTraceLevel = 2, kUtilsErrorLevel = 3 };

inline bool utils_log_enabled(int bit) { return get_internal_ctx_logflag() >> bit & 1; }

}  // namespace mcnr
