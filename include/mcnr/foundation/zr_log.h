// The mask that decides which messages the library logs. There is one for the whole process, and
// any thread may read or replace it at any time.
#pragma once

#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// Bit n of the mask enables level n. Levels from ZR_LOG_LEVEL_HIGH up are enabled at first.
enum {
  ZR_LOG_LEVEL_LOW = 0,     // Traces and timing.
  ZR_LOG_LEVEL_MEDIUM = 1,  // Geometry and chosen modes.
  ZR_LOG_LEVEL_HIGH = 2,    // Warnings.
  ZR_LOG_LEVEL_ERROR = 3,
  ZR_LOG_LEVEL_FATAL = 4,
  ZR_LOG_LEVEL_CHECKSUM = 5,  // Lines of the checksum and debug functions; always enabled.
};

MCNR_API uint32_t zr_log_get_mask(void);

// Replaces the mask and hands it to the platform's run-time filter, if there is one. Returns the
// filter's result, or else 0.
MCNR_API int zr_log_set_mask(uint32_t mask);

MCNR_END_DECLS
