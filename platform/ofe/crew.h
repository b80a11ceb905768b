// The worker threads of one optical-flow handle. Between the runs of a pass they spin for a while,
// so that the next run starts without a wake-up; between passes they sleep. A pass that comes long
// after the last one, as those of a live stream do, runs on the calling thread alone.
//
// No lock stands between a run and its workers. Sleeping workers wait on the run counter's futex
// and one call wakes them all, so that their wake-ups overlap; workers join a run, and the caller
// closes it, through one atomic word. A lock there made the workers that a run woke wait for each
// other's wake-ups, one after another: the last of seven arrived hundreds of microseconds late.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace ofe {

constexpr int kMaxThreads = 8;

class Crew {
 public:
  // Called once for each item, with the index of the thread that runs it: 0 for the caller's.
  using Job = void (*)(void* context, int item, int thread);

  Crew() = default;
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Starts `threads` - 1 workers, or none if any fails. False on failure.
  bool start(int threads);
  void stop();

  int threads() const { return num_workers_ + 1; }

  // Runs `job` on items 0 to `items` - 1 across the workers and the calling thread, and returns
  // when all are done. Each thread has a share of consecutive items, the same part of every run,
  // which it takes first and in order; then it helps with the shares of the others. What a thread
  // wrote in one run is then mostly what it reads in the next, from its own caches: threads that
  // took items as they came, each reading what others had written, took a half more time. The
  // caller takes items too, and waits only for the workers that took part: one still waking when
  // the items ran out is not waited for. After the last run of a pass the workers sleep at once.
  //
  // The runs of a pass that starts at least kPause after the last pass ended take every item on
  // the calling thread, in order, and leave the workers asleep. Such a pass takes a small part of
  // the pause on one thread; woken for each of its runs, on processors that halted and into caches
  // that other work has cleared, the workers would cost about as much CPU time again as the pass
  // takes alone, for time that a caller who leaves such pauses does not need. A pass is the runs
  // up to one that is its last. One thread at a time calls it.
  void run(int items, Job job, void* context, bool last_of_pass = false);

  // Ends a pass that stops before its last run, as one over a frame that does not decode: the
  // next pass is then timed from here, as after any other.
  void end_pass();

  static constexpr std::chrono::milliseconds kPause{10};

 private:
  static void* work(void* self);
  void serve();
  bool await_run(uint32_t& seen);
  bool join(uint32_t run);
  void leave();
  void await_workers();
  void take_items(int thread);
  void post(int items, bool last_of_pass);

  // Read and written by the calling thread only.
  bool in_pass_ = false;  // Between the first run of a pass and its last.
  bool alone_ = false;    // Whether the current pass runs on the calling thread alone.
  std::optional<std::chrono::steady_clock::time_point> last_pass_end_;

  pthread_t workers_[kMaxThreads - 1];
  int num_workers_ = 0;
  std::atomic<int> num_started_{0};  // Workers that have taken their index.
  uint32_t first_run_ = 0;           // Before the first run of the workers started last.

  // The number of the latest run, and the futex on which workers sleep for the next.
  std::atomic<uint32_t> run_{0};
  // The last run of the latest pass that has one, after which workers do not spin.
  std::atomic<uint32_t> last_of_pass_{0};
  // Workers on the futex: a run wakes them only if there are some.
  std::atomic<uint32_t> sleepers_{0};
  std::atomic<bool> stopping_{false};
  // The current run's number in the high half; kOpen while workers may join it; in the low bits,
  // the workers that joined it and have not left.
  std::atomic<uint64_t> state_{0};
  // Counts the runs whose last worker has left, and is the futex on which the caller sleeps for
  // that; caller_waits_ says whether it does.
  std::atomic<uint32_t> workers_left_{0};
  std::atomic<bool> caller_waits_{false};

  // The current run's job, set before its number is published. Workers read them only between
  // joining and leaving, and a run ends when every worker that joined it has left.
  Job job_ = nullptr;
  void* context_ = nullptr;
  // A thread's share of the current run: the items from `next` to `end` - 1 are still to be taken.
  struct alignas(64) Share {
    std::atomic<int> next{0};
    int end = 0;
  };
  Share shares_[kMaxThreads];
};

}  // namespace ofe
