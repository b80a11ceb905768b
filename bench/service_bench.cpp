// The whole library as the video service drives it, in frames a second: every frame goes through
// vpp_svc_process_mcnr, which searches the motion itself before it filters. The clip is the
// generated scene at 1920x1080 with camera noise, the frames that
// `mcnr-scene --size 1920x1080 --sigma 10` writes, and more of them than the caches hold, as a
// stream's frames are.
//
// A stream starts one worker per core of the process, up to 8, so the cores are chosen from
// outside, with taskset. Besides one stream alone: four streams at once (with the kernel's turns
// on a processor and with longer ones), a stream paced at 30 frames a second and a stream that
// waits, with the CPU time of the whole process they take.

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "denoise/frame.h"
#include "denoise/service.h"
#include "scene/scene.h"
#include "yardstick.h"

namespace mcnr::bench {
namespace {

using denoise::AlignedBytes;
using denoise::Error;
using Clock = std::chrono::steady_clock;

constexpr int kSigma = 10;  // The scene tool's default noise.
constexpr int kClipFrames = kUncachedFrames;
// Outputs only pass through the cache: a few suffice.
constexpr int kOutputFrames = 4;
// The first frames start the pipeline and fault the output frames in.
constexpr int kWarmUpFrames = 8;

// The noisy clip, made once, on as many threads as it is frames.
class Clip {
 public:
  Clip() : layout_{denoise::nv12_layout(kWidth, kHeight)} {
    frames_.reserve(kClipFrames);
    for (int i = 0; i < kClipFrames; ++i) frames_.emplace_back(layout_.size());
    std::vector<std::thread> painters;
    painters.reserve(kClipFrames);
    for (int i = 0; i < kClipFrames; ++i) painters.emplace_back([this, i] { paint(i); });
    for (std::thread& painter : painters) painter.join();
  }

  const denoise::Nv12Layout& layout() const { return layout_; }
  bool allocated() const {
    return std::all_of(frames_.begin(), frames_.end(),
                       [](const AlignedBytes& frame) { return static_cast<bool>(frame); });
  }
  const uint8_t* frame(int64_t index) const { return frames_[index % kClipFrames].data(); }

 private:
  // As the scene tool: frame i of the scene with noise seeded by i.
  void paint(int index) {
    uint8_t* bytes = frames_[index].data();
    if (!bytes) return;
    const scene::Frame frame{bytes, bytes + layout_.luma_bytes(), kWidth, kHeight, layout_.stride};
    scene::render(frame, index);
    scene::add_noise(frame, kSigma, index);
  }

  denoise::Nv12Layout layout_;
  std::vector<AlignedBytes> frames_;
};

const Clip& clip() {
  static const Clip made;
  return made;
}

// One instance of the library that filters the clip over and over, one frame a call. The frame
// after the last is the first again, which the filter sees as a cut.
class Stream {
 public:
  Stream() {
    outputs_.reserve(kOutputFrames);
    for (int i = 0; i < kOutputFrames; ++i) outputs_.emplace_back(clip().layout().size());
    if (!clip().allocated() || !outputs_.back()) {
      error_ = "out of memory for the frames";
      return;
    }
    error_ = filter_.start(clip().layout(), {});
    for (int i = 0; i < kWarmUpFrames && error_.empty(); ++i) step();
  }

  // Hands over the next frame and takes the one before it, filtered.
  void step() {
    if (!error_.empty()) return;
    uint8_t* out = outputs_[index_ % kOutputFrames].data();
    error_ = filter_.process(clip().frame(index_), clip().frame(index_ + 1), out);
    ++index_;
  }

  const Error& error() const { return error_; }

 private:
  std::vector<AlignedBytes> outputs_;
  denoise::Filter filter_;
  int64_t index_ = 0;
  Error error_;
};

double process_cpu_seconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

int cores() {
  cpu_set_t cpus;
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
}

// CPU time of the whole process, workers included, per frame.
void count_cpu(benchmark::State& state, double cpu_seconds, int64_t frames) {
  state.counters["cpu_ms_per_frame"] = 1e3 * cpu_seconds / static_cast<double>(frames);
  state.counters["cores"] = cores();
}

void BM_OneStream(benchmark::State& state) {
  Stream stream;
  const double cpu_start = process_cpu_seconds();
  for ([[maybe_unused]] auto _ : state) stream.step();
  const double cpu_seconds = process_cpu_seconds() - cpu_start;
  if (!stream.error().empty()) return state.SkipWithError(stream.error().c_str());
  state.counters["fps"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
  count_cpu(state, cpu_seconds, state.iterations());
}
BENCHMARK(BM_OneStream)->UseRealTime()->MinTime(2)->Unit(benchmark::kMillisecond);

// The scheduling attributes of a thread as the kernel takes them (their first version, 48
// bytes), declared here, as only newer C libraries declare them.
struct SchedulingAttributes {
  uint32_t size = sizeof(SchedulingAttributes);
  uint32_t policy = 0;
  uint64_t flags = 0;
  int32_t nice = 0;
  uint32_t priority = 0;
  uint64_t runtime_ns = 0;  // Of a thread of the usual policies, the length of its turns.
  uint64_t deadline_ns = 0;
  uint64_t period_ns = 0;
};
static_assert(sizeof(SchedulingAttributes) == 48);

// Asks the kernel to let the calling thread run for `turn` at a time before another thread of its
// processor, where it gives each about 3 ms. Linux takes such a request from 6.12 on, and an older
// one reads back no turn at all.
Error ask_for_turns(std::chrono::microseconds turn) {
  SchedulingAttributes attributes;
  const auto turn_ns = static_cast<uint64_t>(std::chrono::nanoseconds{turn}.count());
  if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) == 0) {
    attributes.size = sizeof attributes;
    attributes.flags = 0;
    attributes.runtime_ns = turn_ns;
    if (syscall(SYS_sched_setattr, 0, &attributes, 0) == 0 &&
        syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) == 0 &&
        attributes.runtime_ns == turn_ns) {
      return {};
    }
  }
  return "this kernel does not set the length of a thread's turns";
}

// Streams that each run on a thread of their own, as a service with several clients calls them,
// and filter so many frames each per round. A stream is made, used and ended by its thread, which
// runs for `turn` at a time before the others if that is not zero.
class Streams {
 public:
  Streams(int count, int frames_per_round, std::chrono::microseconds turn)
      : frames_per_round_{frames_per_round},
        turn_{turn},
        errors_(count),
        start_{count + 1},
        done_{count + 1} {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { serve(i); });
  }
  ~Streams() {
    stop_ = true;
    start_.arrive_and_wait();
    for (std::thread& thread : threads_) thread.join();
  }

  // Returns the first error of a stream, or none.
  Error round() {
    start_.arrive_and_wait();
    done_.arrive_and_wait();
    for (const Error& error : errors_) {
      if (!error.empty()) return error;
    }
    return {};
  }

 private:
  void serve(int index) {
    const Error turn_error = turn_.count() != 0 ? ask_for_turns(turn_) : Error{};
    Stream stream;
    for (;;) {
      start_.arrive_and_wait();
      if (stop_) return;
      for (int i = 0; i < frames_per_round_; ++i) stream.step();
      errors_[index] = turn_error.empty() ? stream.error() : turn_error;
      done_.arrive_and_wait();
    }
  }

  const int frames_per_round_;
  const std::chrono::microseconds turn_;
  std::vector<Error> errors_;  // Each written by its stream's thread between the barriers.
  bool stop_ = false;          // Written before the start barrier.
  std::barrier<> start_, done_;
  std::vector<std::thread> threads_;
};

// Four streams at once; with a turn of so many milliseconds for each stream's thread, if the
// argument is not zero. On one core the kernel's own turns change streams about once a frame, and
// each change starts a frame with the caches full of another stream's frames.
void BM_FourStreams(benchmark::State& state) {
  constexpr int kStreams = 4;
  constexpr int kFramesPerRound = 12;
  Streams streams{kStreams, kFramesPerRound, std::chrono::milliseconds{state.range(0)}};
  // The first round waits for every stream to be opened and warmed up.
  Error error = streams.round();
  const double cpu_start = process_cpu_seconds();
  for ([[maybe_unused]] auto _ : state) {
    if (error.empty()) error = streams.round();
  }
  const double cpu_seconds = process_cpu_seconds() - cpu_start;
  if (!error.empty()) return state.SkipWithError(error.c_str());
  const int64_t frames = state.iterations() * kStreams * kFramesPerRound;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  count_cpu(state, cpu_seconds, frames);
}
BENCHMARK(BM_FourStreams)
    ->ArgName("turn_ms")
    ->Arg(0)
    ->Arg(20)
    ->UseRealTime()
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

// A live source: a frame every 1/30 s. Whatever the workers do while they wait for the next frame
// shows as CPU time.
void BM_PacedStream(benchmark::State& state) {
  constexpr auto kPeriod = std::chrono::microseconds{1'000'000 / 30};
  Stream stream;
  auto next = Clock::now();
  const double cpu_start = process_cpu_seconds();
  for ([[maybe_unused]] auto _ : state) {
    stream.step();
    next += kPeriod;
    std::this_thread::sleep_until(next);
  }
  const double cpu_seconds = process_cpu_seconds() - cpu_start;
  if (!stream.error().empty()) return state.SkipWithError(stream.error().c_str());
  count_cpu(state, cpu_seconds, state.iterations());
}
BENCHMARK(BM_PacedStream)->UseRealTime()->Iterations(90)->Unit(benchmark::kMillisecond);

// A stream between two frames for a second, after the motion search of the last frame handed over
// has had time to end.
void BM_IdleStream(benchmark::State& state) {
  constexpr auto kSettle = std::chrono::milliseconds{250};
  constexpr auto kIdle = std::chrono::seconds{1};
  Stream stream;
  std::this_thread::sleep_for(kSettle);
  double cpu_seconds = 0;
  for ([[maybe_unused]] auto _ : state) {
    const double cpu_start = process_cpu_seconds();
    std::this_thread::sleep_for(kIdle);
    cpu_seconds += process_cpu_seconds() - cpu_start;
  }
  if (!stream.error().empty()) return state.SkipWithError(stream.error().c_str());
  state.counters["cpu_ms_per_s"] = 1e3 * cpu_seconds / static_cast<double>(state.iterations());
  state.counters["cores"] = cores();
}
BENCHMARK(BM_IdleStream)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mcnr::bench
