/*
 * Sends both of the library's logging entry points through one function, which formats the message
 * and then either keeps it for the test or passes it on to SYL_debug. The flag and the texts
 * belong to the whole process, and one mutex guards them, so any thread may log while a test
 * collects.
 */
#include "support/log_capture.h"

#include <mcnr/foundation/zr_log.h>
#include <mcnr/platform/syl.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

namespace mcnr::test {
namespace {

std::mutex mutex;
bool capturing;
std::vector<std::string> texts;

__attribute__((format(printf, 4, 0))) void record(int level, const char* file, int line,
                                                  const char* format, va_list args) {
  // Longer messages are cut to 1023 characters and the closing zero.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  const std::lock_guard lock{mutex};
  if (capturing) {
    texts.emplace_back(text);
  } else {
    SYL_debug(text, level, file, line);
  }
}

void set_capturing(bool on) {
  const std::lock_guard lock{mutex};
  capturing = on;
  // Both ends of a capture clear the texts, so none reach the next one.
  texts.clear();
}

}  // namespace

LogCapture::LogCapture(uint32_t mask) : outer_mask_{zr_log_get_mask()} {
  zr_log_set_mask(mask);
  set_capturing(true);
}

LogCapture::~LogCapture() {
  set_capturing(false);
  zr_log_set_mask(outer_mask_);
}

std::vector<std::string> LogCapture::take() {
  const std::lock_guard lock{mutex};
  return std::exchange(texts, {});
}

extern "C" {

SYL_PRINTF(4)
void __wrap_SYL_debug_v2(int level, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  record(level, file, line, format, args);
  va_end(args);
}

__attribute__((alias("__wrap_SYL_debug_v2")))
SYL_PRINTF(4) void __wrap_SYL_debug_runtime(int level, const char* file, int line,
                                            const char* format, ...);

}  // extern "C"

}  // namespace mcnr::test
