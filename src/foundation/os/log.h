// The library's log calls. Their arguments are a printf format and its values, which are evaluated
// only when the message goes out.
#pragma once

#include <mcnr/foundation/zr_log.h>
#include <mcnr/platform/syl.h>

#include <cstdint>

#define ZR_LOG_LOW(...) ZR_LOG(ZR_LOG_LEVEL_LOW, __VA_ARGS__)
#define ZR_LOG_MEDIUM(...) ZR_LOG(ZR_LOG_LEVEL_MEDIUM, __VA_ARGS__)
#define ZR_LOG_HIGH(...) ZR_LOG(ZR_LOG_LEVEL_HIGH, __VA_ARGS__)
#define ZR_LOG_ERROR(...) ZR_LOG(ZR_LOG_LEVEL_ERROR, __VA_ARGS__)

// Logs an error and has the value `result`: return ZR_FAIL(1, "Too wide: %u\n", width);
#define ZR_FAIL(result, ...) (ZR_LOG_ERROR(__VA_ARGS__), (result))

// A line that passes the run-time filter by: under the checksum bit, or whatever the mask says.
#define ZR_LOG_CHECKSUM(...) \
  (::mcnr::log_enabled(ZR_LOG_LEVEL_CHECKSUM) ? ZR_LOG_ALWAYS(__VA_ARGS__) : void())
#define ZR_LOG_ALWAYS(...) ZR_LOG_PLAIN(ZR_LOG_LEVEL_HIGH, __VA_ARGS__)

// The two routes.
#define ZR_LOG(level, ...) \
  (::mcnr::log_enabled(level) ? ZR_LOG_SEND(::mcnr::runtime_route(level), __VA_ARGS__) : void())
#define ZR_LOG_PLAIN(level, ...) ZR_LOG_SEND(::mcnr::plain_route(level), __VA_ARGS__)

#define ZR_LOG_SEND(route, ...) \
  (false ? ::mcnr::check_format(__VA_ARGS__) : (route).send(__FILE_NAME__, __LINE__, __VA_ARGS__))

namespace mcnr {

// Where a message goes, and at which level. Both depend on the services that the platform has.
struct LogRoute {
  void (*print)(int level, const char* file, int line, const char* format, ...);
  int level;

  template <class... Values>
  void send(const char* file, int line, const char* format, Values... values) const {
    if (print) print(level, file, line, format, values...);
  }
};

LogRoute plain_route(int level);
LogRoute runtime_route(int level);

// Never called: it has the compiler check a format against its values.
SYL_PRINTF(1) inline void check_format(const char* /*format*/, ...) {}

inline bool log_enabled(int level) { return zr_log_get_mask() >> level & 1; }

// Values for the conversions "%x" of an address, "%llu" and "%lld".
inline unsigned int low32(const void* address) { return reinterpret_cast<uintptr_t>(address); }
constexpr unsigned long long llu(uint64_t value) { return value; }
constexpr long long lld(int64_t value) { return value; }

}  // namespace mcnr
