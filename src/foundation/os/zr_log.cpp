/*
 * Keeps the log mask and picks the platform call that prints a message. ZR_LOG tests the mask
 * first and asks for a route only when the level's bit is set; the route then depends on which
 * platform functions are present, as an absent one tests as null.
 */
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "foundation/os/log.h"

namespace mcnr {
namespace {

// Bits 2 to 5 are set, so levels 2, 3, 4 and 5 pass log_enabled.
constexpr uint32_t kDefaultMask = 0x3c;
constexpr size_t kFallbackTextSize = 256;

std::atomic<uint32_t> ZR_LOGGING_MASK{kDefaultMask};

__attribute__((constructor)) void zr_set_initial_log_mask() { zr_log_set_mask(kDefaultMask); }

// Stands in for SYL_debug_v2 on a platform that can only print a finished text.
SYL_PRINTF(4) void _SYL_debug_v2(int level, const char* file, int line, const char* format, ...) {
  // A longer message is cut to 255 characters and the terminator.
  char text[kFallbackTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  SYL_debug(text, level, file, line);
}

}  // namespace

LogRoute plain_route(int level) { return {SYL_debug_v2 ? SYL_debug_v2 : _SYL_debug_v2, level}; }

LogRoute runtime_route(int level) {
  // With no run-time filter in the platform, the mask alone has decided, and the message goes out
  // at one fixed level.
  if (!SYL_setNOTARuntimeLoggingParams) return plain_route(ZR_LOG_LEVEL_HIGH);
  if (!SYL_debug_v2) return {_SYL_debug_v2, static_cast<int>(SYL_LEVEL_RUNTIME | level)};
  return {SYL_debug_runtime, level};
}

}  // namespace mcnr

uint32_t zr_log_get_mask() { return mcnr::ZR_LOGGING_MASK.load(std::memory_order_relaxed); }

int zr_log_set_mask(uint32_t mask) {
  // The checksum bit stays set here whatever the caller passes; the platform gets the mask as it
  // came.
  mcnr::ZR_LOGGING_MASK.store(mask | 1u << ZR_LOG_LEVEL_CHECKSUM, std::memory_order_relaxed);
  return SYL_setNOTARuntimeLoggingParams ? SYL_setNOTARuntimeLoggingParams(mask, nullptr, 0) : 0;
}
