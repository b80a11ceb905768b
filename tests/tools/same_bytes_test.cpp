// One clip gives one output, byte for byte, on every back end, for any number of vector units,
// from either compiler: the plain test build uses GCC and the sanitizer builds use Clang, and all
// of them hold the output to the same pinned checksum. So does an x86-64 without AVX, and aarch64
// (cmake/aarch64.cmake).
//
// Refreshing the checksums, after a change that is meant to change the output: run this test; it
// prints each clip's checksum per back end. When every back end and unit count agree on one, put
// it in kClips.
#include <gtest/gtest.h>
#include <sched.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "denoise/frame.h"
#include "denoise/service.h"
#include "denoise/y4m.h"
#include "scene/scene.h"
#include "support/backend_test.h"
#include "tools/program.h"

namespace mcnr::test {
namespace {

namespace fs = std::filesystem;

struct ClipCase {
  const char* name;
  int width;
  int height;
  int frames;
  uint64_t checksum;  // Of the output frames' planar bytes, in order.
};

// Neither size is a multiple of a block or of a vector, and the rows are shorter than their stride.
const ClipCase kClips[] = {
    {"small", 328, 200, 5, 0x4e737d1859252520},
    {"full HD", 1920, 1080, 3, 0xb386b7f223f52a0a},
};

constexpr int kSigma = 12;
constexpr int kUnitCounts[] = {1, 2, 3, 4, 8};

using Planar = std::vector<uint8_t>;  // A frame as a Y4M file carries it: Y, U, V.

// FNV-1a, over every byte given to it.
class Checksum {
 public:
  void add(const Planar& bytes) {
    for (const uint8_t byte : bytes) value_ = (value_ ^ byte) * kPrime;
  }
  uint64_t value() const { return value_; }

 private:
  static constexpr uint64_t kPrime = 0x100000001b3;
  uint64_t value_ = 0xcbf29ce484222325;
};

std::string hex(uint64_t value) {
  char text[sizeof "0x0123456789abcdef"];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
  return text;
}

std::vector<Planar> make_clip(const ClipCase& clip) {
  std::vector<Planar> frames;
  scene::Picture picture{clip.width, clip.height};
  const denoise::Nv12Layout tight{clip.width, clip.height, static_cast<uint32_t>(clip.width)};
  for (int index = 0; index < clip.frames; ++index) {
    scene::render(picture.frame(), index);
    scene::add_noise(picture.frame(), kSigma, index);
    Planar& planar = frames.emplace_back(denoise::y4m_frame_bytes(clip.width, clip.height));
    denoise::nv12_to_i420(picture.bytes.data(), tight, planar.data());
  }
  return frames;
}

// The frames in the library's layout. The bytes past each row's end are `padding`: the output
// must not depend on them.
std::vector<denoise::AlignedBytes> to_nv12(const std::vector<Planar>& clip,
                                           const denoise::Nv12Layout& layout, uint8_t padding) {
  std::vector<denoise::AlignedBytes> frames;
  for (const Planar& planar : clip) {
    const denoise::AlignedBytes& frame = frames.emplace_back(layout.size());
    std::memset(frame.data(), padding, layout.size());
    denoise::i420_to_nv12(planar.data(), layout, frame.data());
  }
  return frames;
}

// The library driven as mcnr-denoise drives it, in this process, so that the test chooses the
// back end and the units: a process call per frame, with the frame after it.
uint64_t denoise_here(const ClipCase& clip, const std::vector<Planar>& input, uint8_t padding) {
  const denoise::Nv12Layout layout = denoise::nv12_layout(clip.width, clip.height);
  const std::vector<denoise::AlignedBytes> frames = to_nv12(input, layout, padding);
  denoise::Filter filter;
  if (denoise::Error error = filter.start(layout, {}); !error.empty()) {
    ADD_FAILURE() << error;
    return 0;
  }
  const denoise::AlignedBytes out{layout.size()};
  Planar planar(input[0].size());
  Checksum checksum;
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint8_t* next = i + 1 < frames.size() ? frames[i + 1].data() : nullptr;
    if (denoise::Error error = filter.process(frames[i].data(), next, out.data()); !error.empty()) {
      ADD_FAILURE() << "frame " << i << ": " << error;
      return 0;
    }
    denoise::nv12_to_i420(out.data(), layout, planar.data());
    checksum.add(planar);
  }
  EXPECT_EQ(filter.stop(), "");
  return checksum.value();
}

using SameBytes = BackendTest;
INSTANTIATE_FOR_BACKENDS(SameBytes);

TEST_P(SameBytes, OnEveryNumberOfUnits) {
  for (const ClipCase& clip : kClips) {
    const std::vector<Planar> input = make_clip(clip);
    for (const int units : kUnitCounts) {
      const UseUnits machine{units};
      // Each run leaves other bytes in the rows' padding.
      const uint64_t got = denoise_here(clip, input, static_cast<uint8_t>(units * 37));
      if (units == kUnitCounts[0]) {
        std::printf("%s clip on %s: checksum %s\n", clip.name, backend_name(GetParam()),
                    hex(got).c_str());
      }
      EXPECT_EQ(hex(got), hex(clip.checksum)) << clip.name << " clip, " << units << " units";
    }
  }
}

// The program itself, its libraries shared, on the back end that the CPU picks, counting its
// units from the CPUs that it may run on.
class SameBytesFromTheProgram : public testing::Test {
 protected:
  void write_clip(const ClipCase& clip) const {
    FILE* file = std::fopen(dir_.file("in.y4m").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const denoise::Y4mHeader header{"YUV4MPEG2 W" + std::to_string(clip.width) + " H" +
                                    std::to_string(clip.height) + " F30:1 Ip A1:1 C420jpeg"};
    EXPECT_TRUE(denoise::write_y4m_header(file, header));
    for (const Planar& frame : make_clip(clip)) {
      EXPECT_TRUE(denoise::write_y4m_frame(file, frame.data(), frame.size()));
    }
    EXPECT_EQ(std::fclose(file), 0);
  }

  // Runs the program on the clip written last, on the given CPUs, and sums its output's frames.
  uint64_t denoise_on(const ClipCase& clip, const std::vector<int>& cpus) const {
    std::string list = std::to_string(cpus[0]);
    for (size_t i = 1; i < cpus.size(); ++i) list.append(",").append(std::to_string(cpus[i]));
    const std::string command =
        "taskset -c " + list + " " + quote(MCNR_DENOISE) + " in.y4m out.y4m";
    const ProgramRun run = dir_.shell(command);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.errors;
    return sum_frames(clip, dir_.file("out.y4m"));
  }

 private:
  static uint64_t sum_frames(const ClipCase& clip, const fs::path& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      ADD_FAILURE() << "no output at " << path;
      return 0;
    }
    Checksum checksum;
    denoise::Y4mHeader header;
    if (denoise::read_y4m_header(file, &header).empty()) {
      Planar frame(denoise::y4m_frame_bytes(clip.width, clip.height));
      while (denoise::read_y4m_frame(file, frame.data(), frame.size()) ==
             denoise::Y4mRead::kFrame) {
        checksum.add(frame);
      }
    }
    std::fclose(file);
    return checksum.value();
  }

  ProgramDir dir_{"same_bytes_test"};
};

std::vector<int> allowed_cpus() {
  cpu_set_t set;
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

TEST_F(SameBytesFromTheProgram, OnAnyNumberOfCpus) {
  const std::vector<int> cpus = allowed_cpus();
  // A count beyond the CPUs there are is left out; the others still run, on every clip.
  bool ran = false;
  for (const ClipCase& clip : kClips) {
    write_clip(clip);
    for (const int count : kUnitCounts) {
      if (size_t(count) > cpus.size()) continue;
      ran = true;
      const uint64_t got = denoise_on(clip, {cpus.begin(), cpus.begin() + count});
      EXPECT_EQ(hex(got), hex(clip.checksum)) << clip.name << " clip, " << count << " CPUs";
    }
  }
  if (!ran) GTEST_SKIP() << "Only " << cpus.size() << " CPUs";
}

}  // namespace
}  // namespace mcnr::test
