// The worker threads of one optical-flow handle. Between the runs of a pass they spin for a while,
// so that the next run starts without a wake-up; between passes they sleep.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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

  // Runs `job` on items 0 to `items` - 1 across the workers and the calling thread, in no set
  // order, and returns when all are done. The caller takes items too, and waits only for the
  // workers that took part: one still waking when the items ran out is not waited for. After the
  // last run of a pass the workers sleep at once.
  void run(int items, Job job, void* context, bool last_of_pass = false);

 private:
  static void* work(void* self);
  void serve();
  bool await_run(uint64_t& seen);
  bool join(uint64_t seen);
  void leave();
  void take_items(int thread);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  pthread_t workers_[kMaxThreads - 1];
  int num_workers_ = 0;
  int num_started_ = 0;  // Workers that have read their index.
  // Written under the mutex; read without it only by the spin, which then looks again under it.
  std::atomic<uint64_t> generation_{0};
  // The last run of the latest pass that has one, after which workers do not spin. Written under
  // the mutex, read by the workers without it.
  std::atomic<uint64_t> last_of_pass_{0};
  uint64_t first_generation_ = 0;  // Before the first job of the workers started last.
  std::atomic<bool> stopping_{false};
  int sleeping_ = 0;   // Workers waiting on `wake_`: a run wakes them only if there are some.
  bool open_ = false;  // Whether workers may still join the current run.
  // Workers that joined the current run and have not left it. Written under the mutex.
  std::atomic<int> active_{0};
  bool waiting_ = false;  // Whether the caller waits on `done_` for the last of them.

  Job job_ = nullptr;
  void* context_ = nullptr;
  int items_ = 0;
  std::atomic<int> next_item_{0};
};

}  // namespace ofe
