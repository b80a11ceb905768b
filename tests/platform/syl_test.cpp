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
  ~FilterRestorer() { zr_log_set_mask(zr_log_get_mask()); }
};

TEST(SylDebug, PrintsWholeLinesWithFileAndLine) {
  testing::internal::CaptureStderr();
  SYL_debug("plain", 3, "a.cpp", 12);
  SYL_debug("ended\n", 2, "b.cpp", 7);
  __real_SYL_debug_v2(1, "c.cpp", 9, "%s %d\n", "formatted", 42);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "mcnr[3] a.cpp:12: plain\n"
            "mcnr[2] b.cpp:7: ended\n"
            "mcnr[1] c.cpp:9: formatted 42\n");
}

TEST(SylDebug, LetsThroughTheLevelsOfTheRuntimeFilter) {
  const FilterRestorer restorer;
  ASSERT_EQ(SYL_setNOTARuntimeLoggingParams(1u << 2, nullptr, 0), 0);
  const char* const files[] = {"a.cpp"};
  EXPECT_EQ(SYL_setNOTARuntimeLoggingParams(~0u, files, 1), -1);
  testing::internal::CaptureStderr();
  __real_SYL_debug_runtime(1, "a.cpp", 1, "hidden %d\n", 1);
  __real_SYL_debug_runtime(2, "a.cpp", 2, "shown %d\n", 2);
  SYL_debug("hidden too", SYL_LEVEL_RUNTIME | 40, "a.cpp", 3);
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
  ASSERT_EQ(ftruncate(fd, kSize), 0);
  void* mapping = SYL_mmap(nullptr, kSize, SYL_PROT_READ | SYL_PROT_WRITE, 0, fd, 0);
  ASSERT_NE(mapping, SYL_MAP_FAILED);
  std::memcpy(static_cast<char*>(mapping) + 100, "shared", 6);
  char back[6];
  ASSERT_EQ(pread(fd, back, sizeof back, 100), 6);
  EXPECT_EQ(std::string(back, 6), "shared");
  EXPECT_EQ(SYL_munmap(mapping, kSize), 0);

  EXPECT_EQ(SYL_mmap(nullptr, kSize + 1, SYL_PROT_READ, 0, fd, 0), SYL_MAP_FAILED);
  EXPECT_EQ(SYL_mmap(nullptr, kSize, SYL_PROT_READ, 0, fd, 4096), SYL_MAP_FAILED);
  EXPECT_EQ(SYL_mmap(nullptr, kSize, SYL_PROT_READ, 1, fd, 0), SYL_MAP_FAILED);
  EXPECT_EQ(SYL_mmap(nullptr, kSize, SYL_PROT_READ, 0, -1, 0), SYL_MAP_FAILED);
  fclose(file);
}

}  // namespace
}  // namespace mcnr::test
