// The routes of the log on a platform that has the optional services that LOG_HAS_FILTER,
// LOG_HAS_V2 and LOG_HAS_RUNTIME name. The program stands in for the platform's log: its services
// record what they are given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/os/log.h"

namespace mcnr::test {
namespace {

enum class Sink { kDebug, kV2, kRuntime };

struct Line {
  Sink sink;
  unsigned int level;
  std::string text;
  std::string file;
  int line;
  bool operator==(const Line&) const = default;
};

struct FilterCall {
  unsigned int mask;
  const char* const* files;
  unsigned int num_files;
};

constexpr int kFilterAnswer = 7;
constexpr size_t kLongText = 300;
constexpr size_t kFallbackText = 255;

// The library's initialiser calls the filter before main, so these need no constructor.
constinit std::array<FilterCall, 64> filter_calls{};
constinit size_t num_filter_calls = 0;
constinit std::vector<Line> lines;

void record(Sink sink, int level, const char* text, const char* file, int line) {
  lines.push_back({sink, static_cast<unsigned int>(level), text, file, line});
}

[[maybe_unused]] __attribute__((format(printf, 5, 0))) void record_formatted(
    Sink sink, int level, const char* file, int line, const char* format, va_list args) {
  std::vector<char> text(1024);
  // The analyser loses the caller's va_start when the list is handed on.
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  std::vsnprintf(text.data(), text.size(), format, args);
  record(sink, level, text.data(), file, line);
}

}  // namespace
}  // namespace mcnr::test

using mcnr::test::Sink;

void SYL_debug(const char* text, int level, const char* file, int line) {
  mcnr::test::record(Sink::kDebug, level, text, file, line);
}

#if LOG_HAS_V2
void SYL_debug_v2(int level, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  mcnr::test::record_formatted(Sink::kV2, level, file, line, format, args);
  va_end(args);
}
#endif

#if LOG_HAS_RUNTIME
void SYL_debug_runtime(int level, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  mcnr::test::record_formatted(Sink::kRuntime, level, file, line, format, args);
  va_end(args);
}
#endif

#if LOG_HAS_FILTER
int SYL_setNOTARuntimeLoggingParams(unsigned int mask, const char* const* files,
                                    unsigned int num_files) {
  using namespace mcnr::test;
  if (num_filter_calls < filter_calls.size())
    filter_calls[num_filter_calls++] = {mask, files, num_files};
  return kFilterAnswer;
}
#endif

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Where a message of level n goes.
enum class Level { kOwn, kHigh, kOwnUnderFilter };

struct Route {
  Sink sink;
  Level level;
  unsigned int of(unsigned int n) const {
    constexpr unsigned int kLevels[] = {0, ZR_LOG_LEVEL_HIGH, SYL_LEVEL_RUNTIME};
    return level == Level::kHigh ? kLevels[1]
                                 : n | (level == Level::kOwnUnderFilter ? kLevels[2] : 0);
  }
};

struct Platform {
  bool filter, v2, runtime;
  std::optional<Route> leveled;  // none: dropped
  Route plain;                   // checksum lines and those sent whatever the mask
};

constexpr Route kRuntimeOwn{Sink::kRuntime, Level::kOwn};
constexpr Route kV2High{Sink::kV2, Level::kHigh};
constexpr Route kDebugHigh{Sink::kDebug, Level::kHigh};
constexpr Route kDebugFiltered{Sink::kDebug, Level::kOwnUnderFilter};

constexpr Platform kPlatforms[] = {
    {true, true, true, kRuntimeOwn, kV2High},
    {true, true, false, std::nullopt, kV2High},
    {true, false, true, kDebugFiltered, kDebugHigh},
    {true, false, false, kDebugFiltered, kDebugHigh},
    {false, true, true, kV2High, kV2High},
    {false, true, false, kV2High, kV2High},
    {false, false, false, kDebugHigh, kDebugHigh},
};

const Platform& this_platform() {
  for (const Platform& platform : kPlatforms) {
    if (platform.filter == LOG_HAS_FILTER && platform.v2 == LOG_HAS_V2 &&
        platform.runtime == LOG_HAS_RUNTIME) {
      return platform;
    }
  }
  std::abort();
}

constexpr uint32_t kDefaultMask = 0x3c;
constexpr uint32_t kEverything = 0x3f;
constexpr uint32_t kChecksumBit = 0x20;

class LogRoute : public testing::Test {
 protected:
  void SetUp() override { lines.clear(); }
  void TearDown() override { zr_log_set_mask(kDefaultMask); }

  std::vector<FilterCall> filter_calls_since(size_t first) const {
    return {filter_calls.begin() + first, filter_calls.begin() + num_filter_calls};
  }
};

auto is_call(unsigned int mask) {
  return testing::AllOf(testing::Field(&FilterCall::mask, mask),
                        testing::Field(&FilterCall::files, nullptr),
                        testing::Field(&FilterCall::num_files, 0u));
}

TEST_F(LogRoute, StartsWithTheDefaultMaskHandedToTheFilter) {
  EXPECT_EQ(zr_log_get_mask(), kDefaultMask);
  if (LOG_HAS_FILTER) {
    ASSERT_GE(num_filter_calls, 1u);
    EXPECT_THAT(filter_calls[0], is_call(kDefaultMask));
  } else {
    EXPECT_EQ(num_filter_calls, 0u);
  }
}

TEST_F(LogRoute, SetsTheMaskWithTheChecksumBitAndHandsOnTheCallersMask) {
  struct Case {
    uint32_t mask, stored;
  };
  for (const Case& c : {Case{0, kChecksumBit}, Case{0x0f, 0x2f}, Case{0xffffffff, 0xffffffff}}) {
    const size_t first = num_filter_calls;
    EXPECT_EQ(zr_log_set_mask(c.mask), LOG_HAS_FILTER ? kFilterAnswer : 0);
    EXPECT_EQ(zr_log_get_mask(), c.stored);
    if (LOG_HAS_FILTER) {
      EXPECT_THAT(filter_calls_since(first), ElementsAre(is_call(c.mask)));
    } else {
      EXPECT_THAT(filter_calls_since(first), IsEmpty());
    }
  }
}

TEST_F(LogRoute, SendsEachLevelByThePlatformsRoute) {
  const Platform& platform = this_platform();
  zr_log_set_mask(kEverything);
  for (unsigned int n = 0; n <= ZR_LOG_LEVEL_ERROR; ++n) {
    SCOPED_TRACE(n);
    lines.clear();
    const int line = __LINE__ + 1;
    ZR_LOG(n, "%s: level %u\n", "route", n);
    if (platform.leveled) {
      EXPECT_THAT(lines, ElementsAre(Line{platform.leveled->sink, platform.leveled->of(n),
                                          "route: level " + std::to_string(n) + "\n",
                                          "log_route_test.cpp", line}));
    } else {
      EXPECT_THAT(lines, IsEmpty());
    }
  }
}

TEST_F(LogRoute, SendsChecksumLinesByThePlainRouteWhateverTheMask) {
  const Platform& platform = this_platform();
  zr_log_set_mask(0);
  const int line = __LINE__ + 1;
  ZR_LOG_CHECKSUM("%s: crc %d\n", "frame", 5);
  ZR_LOG_ALWAYS("dma %d\n", 6);
  for (unsigned int n = 0; n <= ZR_LOG_LEVEL_ERROR; ++n) ZR_LOG(n, "off\n");
  EXPECT_THAT(lines, ElementsAre(Line{platform.plain.sink, platform.plain.of(0), "frame: crc 5\n",
                                      "log_route_test.cpp", line},
                                 Line{platform.plain.sink, platform.plain.of(0), "dma 6\n",
                                      "log_route_test.cpp", line + 1}));
}

TEST_F(LogRoute, TestsEachLevelAgainstTheMaskBeforeItsValues) {
  int evaluated = 0;
  auto value = [&] { return ++evaluated; };
  zr_log_set_mask(kDefaultMask);
  ZR_LOG_LOW("%d\n", value());
  ZR_LOG_MEDIUM("%d\n", value());
  EXPECT_EQ(evaluated, 0);
  ZR_LOG_HIGH("%d\n", value());
  ZR_LOG_ERROR("%d\n", value());
  EXPECT_EQ(evaluated, 2);
  EXPECT_EQ(lines.size(), this_platform().leveled ? 2u : 0u);
}

TEST_F(LogRoute, CutsOnlyTheFallbacksTextTo255Characters) {
  const std::string text(kLongText, 'x');
  ZR_LOG_ALWAYS("%s", text.c_str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, LOG_HAS_V2 ? text : text.substr(0, kFallbackText));
}

}  // namespace
}  // namespace mcnr::test
