#include "ofe/crew.h"

#include <mcnr/platform/nuko.h>

#include <chrono>

namespace ofe {
namespace {

using Clock = std::chrono::steady_clock;

// How long a thread spins before it sleeps. The runs of one pass follow each other within a few
// microseconds, which a spin of this length catches; the gap between passes is a frame's
// filtering, over which a spin would only keep cores from the filter's threads.
constexpr auto kSpin = std::chrono::microseconds{30};

// Spins until `ready` holds or the spin's time is up; true if it holds.
template <class Ready>
bool spin_until(Ready ready) {
  const Clock::time_point end = Clock::now() + kSpin;
  for (;;) {
    if (ready()) return true;
    if (Clock::now() >= end) return false;
    for (int i = 0; i < 16; ++i) nuko_pause();
  }
}

}  // namespace

bool Crew::start(int threads) {
  num_workers_ = 0;
  first_generation_ = generation_.load(std::memory_order_relaxed);
  for (int i = 0; i + 1 < threads && i < kMaxThreads - 1; ++i) {
    if (pthread_create(&workers_[i], nullptr, work, this) != 0) {
      stop();
      return false;
    }
    ++num_workers_;
  }
  return true;
}

void Crew::stop() {
  {
    const std::lock_guard lock{mutex_};
    stopping_.store(true, std::memory_order_relaxed);
  }
  wake_.notify_all();
  for (int i = 0; i < num_workers_; ++i) pthread_join(workers_[i], nullptr);
  num_workers_ = 0;
  num_started_ = 0;
  stopping_.store(false, std::memory_order_relaxed);
}

void Crew::run(int items, Job job, void* context, bool last_of_pass) {
  bool wake = false;
  {
    const std::lock_guard lock{mutex_};
    job_ = job;
    context_ = context;
    items_ = items;
    next_item_.store(0, std::memory_order_relaxed);
    open_ = true;
    const uint64_t generation = generation_.fetch_add(1, std::memory_order_release) + 1;
    if (last_of_pass) last_of_pass_.store(generation, std::memory_order_relaxed);
    wake = sleeping_ > 0;
  }
  // Workers that spin see the new generation by themselves: no system call for them.
  if (wake) wake_.notify_all();
  take_items(0);

  // Every item is taken; those still running belong to workers that joined. Once the run is
  // closed no other worker joins, so the job's fields may change as soon as these have left.
  spin_until([this] { return active_.load(std::memory_order_relaxed) == 0; });
  std::unique_lock lock{mutex_};
  open_ = false;
  waiting_ = true;
  done_.wait(lock, [this] { return active_.load(std::memory_order_relaxed) == 0; });
  waiting_ = false;
}

void Crew::take_items(int thread) {
  for (int item; (item = next_item_.fetch_add(1, std::memory_order_relaxed)) < items_;) {
    job_(context_, item, thread);
  }
}

void* Crew::work(void* self) {
  static_cast<Crew*>(self)->serve();
  return nullptr;
}

void Crew::serve() {
  int thread = 0;
  // A job may have been posted before this thread got here: it is still to be done.
  uint64_t seen = 0;
  {
    const std::lock_guard lock{mutex_};
    thread = ++num_started_;
    seen = first_generation_;
  }
  while (await_run(seen)) {
    if (!join(seen)) continue;
    take_items(thread);
    leave();
  }
}

// Waits for a run after `seen`, and makes it the one seen. False when the crew stops.
bool Crew::await_run(uint64_t& seen) {
  const auto posted = [&] {
    return stopping_.load(std::memory_order_relaxed) ||
           generation_.load(std::memory_order_acquire) != seen;
  };
  // The next pass comes after a frame's filtering, which no spin outlasts.
  if (seen != last_of_pass_.load(std::memory_order_relaxed)) spin_until(posted);
  std::unique_lock lock{mutex_};
  if (!posted()) {
    ++sleeping_;
    wake_.wait(lock, posted);
    --sleeping_;
  }
  if (stopping_.load(std::memory_order_relaxed)) return false;
  seen = generation_.load(std::memory_order_relaxed);
  return true;
}

// Whether the worker takes part in run `seen`: not when it has closed, or a later one began.
bool Crew::join(uint64_t seen) {
  const std::lock_guard lock{mutex_};
  if (!open_ || generation_.load(std::memory_order_relaxed) != seen) return false;
  active_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void Crew::leave() {
  const std::lock_guard lock{mutex_};
  if (active_.fetch_sub(1, std::memory_order_relaxed) == 1 && waiting_) done_.notify_one();
}

}  // namespace ofe
