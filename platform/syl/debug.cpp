/*
 * Formats log messages and writes them to stderr. Both variadic functions pass through print to
 * SYL_debug, the runtime one with an extra flag bit in the level. Only messages with that bit are
 * tested against the shared mask, which starts with all bits set.
 */
#include <mcnr/platform/syl.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace {

constexpr size_t kMaxText = 1024;
constexpr unsigned int kMaskBits = 32;

std::atomic<unsigned int> runtime_mask{~0u};

__attribute__((format(printf, 4, 0))) void print(unsigned int level, const char* file, int line,
                                                 const char* format, va_list args) {
  char text[kMaxText];
  // Longer messages are cut to 1023 characters and a terminating null.
  std::vsnprintf(text, sizeof text, format, args);
  SYL_debug(text, static_cast<int>(level), file, line);
}

}  // namespace

void SYL_debug(const char* text, int level, const char* file, int line) {
  const unsigned int severity = level & ~SYL_LEVEL_RUNTIME;
  if (level & SYL_LEVEL_RUNTIME) {
    const unsigned int mask = runtime_mask.load(std::memory_order_relaxed);
    // The range test comes first because shifting a 32-bit mask by 32 or more is undefined. With
    // mask 4, severity 2 is printed and severity 1 dropped.
    if (severity >= kMaskBits || !(mask >> severity & 1)) return;
  }
  // One call holds the stream's lock throughout, so lines of different threads do not mix.
  std::fprintf(stderr, "mcnr[%u] %s:%d: %s%s", severity, file, line, text,
               std::string_view{text}.ends_with('\n') ? "" : "\n");
}

void SYL_debug_v2(int level, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print(level, file, line, format, args);
  va_end(args);
}

void SYL_debug_runtime(int level, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print(level | SYL_LEVEL_RUNTIME, file, line, format, args);
  va_end(args);
}

int SYL_setNOTARuntimeLoggingParams(unsigned int mask, const char* const* /*files*/,
                                    unsigned int num_files) {
  // Per-file filters are refused, and the mask then keeps its value.
  if (num_files != 0) return -1;
  runtime_mask.store(mask, std::memory_order_relaxed);
  return 0;
}
