/*
 * Checks the host implementation of the SYL services against fixed expectations: the log output,
 * the file mapping and the power votes. The log tests capture stderr and compare whole lines, so
 * the order of the calls matters, and they reach the platform's own variadic functions through the
 * __real_ names. The run-time filter is state of the process and outlives a test, which is why the
 * test that changes it holds a restorer. The power tests build one request per case through small
 * helpers and compare just the result code.
 */
#include <mcnr/foundation/zr_log.h>
#include <mcnr/platform/syl.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The platform's own log services, which the test fixtures otherwise stand in for.
extern "C" void __real_SYL_debug_v2(int level, const char* file, int line, const char* format, ...);
extern "C" void __real_SYL_debug_runtime(int level, const char* file, int line, const char* format,
                                         ...);

namespace mcnr::test {
namespace {

// Restores the run-time filter to the library's mask.
struct FilterRestorer {
  // Setting the mask to the value it already has is not idle: it passes the mask on to the
  // run-time filter again.
  ~FilterRestorer() { zr_log_set_mask(zr_log_get_mask()); }
};

TEST(SylDebug, PrintsWholeLinesWithFileAndLine) {
  testing::internal::CaptureStderr();
  SYL_debug("plain", 3, "a.cpp", 12);
  // This message brings its own line end and the one before does not, yet each must come out with
  // exactly one.
  SYL_debug("ended\n", 2, "b.cpp", 7);
  __real_SYL_debug_v2(1, "c.cpp", 9, "%s %d\n", "formatted", 42);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "mcnr[3] a.cpp:12: plain\n"
            "mcnr[2] b.cpp:7: ended\n"
            "mcnr[1] c.cpp:9: formatted 42\n");
}

TEST(SylDebug, LetsThroughTheLevelsOfTheRuntimeFilter) {
  const FilterRestorer restorer;
  // Bit n of the mask stands for level n, so 1u << 2 lets level 2 through and drops level 1.
  ASSERT_EQ(SYL_setNOTARuntimeLoggingParams(1u << 2, nullptr, 0), 0);
  const char* const files[] = {"a.cpp"};
  // A list of files is refused as a whole. Had its mask of all ones been taken, "hidden 1" would
  // show up below.
  EXPECT_EQ(SYL_setNOTARuntimeLoggingParams(~0u, files, 1), -1);
  testing::internal::CaptureStderr();
  __real_SYL_debug_runtime(1, "a.cpp", 1, "hidden %d\n", 1);
  __real_SYL_debug_runtime(2, "a.cpp", 2, "shown %d\n", 2);
  // With the run-time flag, SYL_debug obeys the filter too. Level 40 has no bit in a 32-bit mask
  // and must be dropped.
  SYL_debug("hidden too", SYL_LEVEL_RUNTIME | 40, "a.cpp", 3);
  // Level 1 is not in the filter either, but without the run-time flag the filter is not
  // consulted.
  SYL_debug("not filtered", 1, "a.cpp", 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "mcnr[2] a.cpp:2: shown 2\n"
            "mcnr[1] a.cpp:4: not filtered\n");
}

TEST(SylMmap, MapsTheFileItselfAndRefusesARangeBeyondIt) {
  FILE* file = tmpfile();
  ASSERT_TRUE(file);
  const int fd = fileno(file);
  constexpr size_t kSize = 8192;
  // A new temporary file is empty, so it needs its length before a range of it can be mapped.
  ASSERT_EQ(ftruncate(fd, kSize), 0);
  void* mapping = SYL_mmap(nullptr, kSize, SYL_PROT_READ | SYL_PROT_WRITE, 0, fd, 0);
  ASSERT_NE(mapping, SYL_MAP_FAILED);
  // Written through the mapping and read back through the descriptor: a private copy of the file
  // would not show the bytes there.
  std::memcpy(static_cast<char*>(mapping) + 100, "shared", 6);
  char back[6];
  ASSERT_EQ(pread(fd, back, sizeof back, 100), 6);
  EXPECT_EQ(std::string(back, 6), "shared");
  EXPECT_EQ(SYL_munmap(mapping, kSize), 0);

  // Each of these calls spoils one thing: a length one byte past the 8192 of the file, an offset
  // that moves the end to 4096 + 8192 = 12288, flags other than 0, and no file.
  EXPECT_EQ(SYL_mmap(nullptr, kSize + 1, SYL_PROT_READ, 0, fd, 0), SYL_MAP_FAILED);
  EXPECT_EQ(SYL_mmap(nullptr, kSize, SYL_PROT_READ, 0, fd, 4096), SYL_MAP_FAILED);
  EXPECT_EQ(SYL_mmap(nullptr, kSize, SYL_PROT_READ, 1, fd, 0), SYL_MAP_FAILED);
  EXPECT_EQ(SYL_mmap(nullptr, kSize, SYL_PROT_READ, 0, -1, 0), SYL_MAP_FAILED);
  fclose(file);
}

// Takes an int so that a case can also ask for a type past the last enumerator. What the
// initialiser leaves out starts at zero, so a vote holds only what its case sets.
SYL_power_request_t of_type(int type) {
  return {.type = static_cast<SYL_power_request_type_t>(type)};
}

SYL_power_request_t mips_bw(const SYL_power_mips_bw_t& vote) {
  SYL_power_request_t request = of_type(SYL_power_set_mips_bw);
  request.mips_bw = vote;
  return request;
}

SYL_power_request_t apptype(uint32_t app) {
  SYL_power_request_t request = of_type(SYL_power_set_apptype);
  request.apptype = app;
  return request;
}

// The enable flag is set in each such request, which leaves the option alone to decide the result.
SYL_power_request_t dcvs(uint8_t option) {
  SYL_power_request_t request = of_type(SYL_power_set_DCVS);
  request.dcvs = {.dcvs_enable = true, .dcvs_option = option};
  return request;
}

SYL_power_request_t dcvs_v2(const SYL_power_dcvs_v2_t& vote) {
  SYL_power_request_t request = of_type(SYL_power_set_DCVS_v2);
  request.dcvs_v2 = vote;
  return request;
}

SYL_power_request_t pixss(const SYL_power_pixss_t& vote) {
  SYL_power_request_t request = of_type(SYL_power_set_pixss);
  request.pixss = vote;
  return request;
}

// A vote is refused where a DSP would refuse it, though on a host it changes nothing.
TEST(SylPower, RefusesTheVotesADspWould) {
  constexpr uint8_t kTurboPlus = SYL_DCVS_VCORNER_TURBO_PLUS;
  // Several cases come in pairs to show that a value counts only when its set_ flag is on: a bus
  // usage of 101 is refused with set_bus_bw and accepted without it. The v2 option must be exactly
  // one known value, so none, two combined and one past the last are all refused.
  const struct {
    const char* what;
    SYL_power_request_t request;
    int result;
  } cases[] = {
      {"bus usage of 100", mips_bw({.set_bus_bw = true, .busbwUsagePercentage = 100}), 0},
      {"bus usage of 101", mips_bw({.set_bus_bw = true, .busbwUsagePercentage = 101}), -1},
      {"bus usage not voted", mips_bw({.busbwUsagePercentage = 101}), 0},
      {"latency of 0", mips_bw({.set_latency = true, .latency = 0}), 0},
      {"negative latency", mips_bw({.set_latency = true, .latency = -1}), -1},
      {"latency not voted", mips_bw({.latency = -1}), 0},
      {"vector units", of_type(SYL_power_set_ZSU), 0},
      {"compute class", apptype(SYL_POWER_COMPUTE_CLIENT_CLASS), 0},
      {"other class", apptype(SYL_POWER_COMPUTE_CLIENT_CLASS - 1), -1},
      {"only up", dcvs(SYL_DCVS_ADJUST_ONLY_UP), 0},
      {"unknown option", dcvs(SYL_DCVS_ADJUST_ONLY_UP + 1), -1},
      {"v2 duty cycle", dcvs_v2({.dcvs_option = SYL_DCVS_V2_DUTY_CYCLE_MODE}), 0},
      {"v2 past the last option", dcvs_v2({.dcvs_option = 2 * SYL_DCVS_V2_DUTY_CYCLE_MODE}), -1},
      {"v2 two options",
       dcvs_v2({.dcvs_option = SYL_DCVS_V2_ADJUST_UP_DOWN | SYL_DCVS_V2_ADJUST_ONLY_UP}), -1},
      {"v2 no option", dcvs_v2({}), -1},
      {"v2 corners at turbo plus",
       dcvs_v2({.dcvs_option = SYL_DCVS_V2_PERFORMANCE_MODE,
                .set_dcvs_params = true,
                .dcvs_params = {kTurboPlus, kTurboPlus, kTurboPlus}}),
       0},
      {"v2 maximum past turbo plus",
       dcvs_v2({.dcvs_option = SYL_DCVS_V2_PERFORMANCE_MODE,
                .set_dcvs_params = true,
                .dcvs_params = {kTurboPlus, kTurboPlus, kTurboPlus + 1}}),
       -1},
      {"v2 corners not voted",
       dcvs_v2({.dcvs_option = SYL_DCVS_V2_PERFORMANCE_MODE, .dcvs_params = {kTurboPlus + 1}}), 0},
      {"pixel subsystem", pixss({}), 0},
      {"pixel frequency not at least", pixss({.freqMatch = SYL_FREQ_AT_LEAST + 1}), -1},
      {"internal bus usage of 101",
       pixss({.hcp_int = {.set_bus_bw = true, .busbwUsagePercentage = 101}}), -1},
      {"unknown type", of_type(SYL_power_set_apptype + 1), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The context is null in accepted cases as well, so a vote does not depend on having one.
    EXPECT_EQ(SYL_power_set(nullptr, &c.request), c.result);
  }
  EXPECT_EQ(SYL_power_set(nullptr, nullptr), -1);

  // Here -1 is accepted as the third argument and -2 is not, unlike the latency of a request
  // structure, where -1 is already refused once voted.
  EXPECT_EQ(SYL_power_request(0, 0, -1), 0);
  EXPECT_EQ(SYL_power_request(-1, 0, 0), -1);
  EXPECT_EQ(SYL_power_request(0, -1, 0), -1);
  EXPECT_EQ(SYL_power_request(0, 0, -2), -1);
}

}  // namespace
}  // namespace mcnr::test
