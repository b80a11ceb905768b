#include "ofe/crew.h"

#include <mcnr/platform/nuko.h>

#include <chrono>
#include <climits>

namespace ofe {
namespace {

using Clock = std::chrono::steady_clock;

// How long a thread spins before it sleeps. The runs of one pass follow each other within a few
// microseconds, which a spin of this length catches; the gap between passes is a frame's
// filtering, over which a spin would only keep cores from the filter's threads.
constexpr auto kSpin = std::chrono::microseconds{30};

constexpr uint64_t kOpen = uint64_t{1} << 31;
constexpr uint64_t kJoinedMask = kOpen - 1;

uint32_t run_of(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
uint64_t joined(uint64_t state) { return state & kJoinedMask; }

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

// The futexes are 32-bit words that the kernel compares with an int.
void* word(std::atomic<uint32_t>& atomic) { return &atomic; }
int value(uint32_t v) { return static_cast<int>(v); }

}  // namespace

bool Crew::start(int threads) {
  num_workers_ = 0;
  num_started_.store(0, std::memory_order_relaxed);
  first_run_ = run_.load(std::memory_order_relaxed);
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
  stopping_.store(true, std::memory_order_seq_cst);
  // A new number, so that no worker goes to sleep on the one it saw.
  run_.fetch_add(1, std::memory_order_seq_cst);
  nuko_futex_wake(word(run_), INT_MAX);
  for (int i = 0; i < num_workers_; ++i) pthread_join(workers_[i], nullptr);
  num_workers_ = 0;
  stopping_.store(false, std::memory_order_relaxed);
}

void Crew::run(int items, Job job, void* context, bool last_of_pass) {
  if (!in_pass_) {
    alone_ = last_pass_end_ && Clock::now() - *last_pass_end_ >= kPause;
    in_pass_ = true;
  }
  if (alone_) {
    for (int item = 0; item < items; ++item) job(context, item, 0);
  } else {
    // No worker reads these now: every one that joined the last run has left it.
    job_ = job;
    context_ = context;
    post(items, last_of_pass);
  }
  if (last_of_pass) end_pass();
}

void Crew::end_pass() {
  if (!in_pass_) return;
  in_pass_ = false;
  last_pass_end_ = Clock::now();
}

// Hands the current job's items out to the workers and the calling thread, and returns when the
// run is done.
void Crew::post(int items, bool last_of_pass) {
  const int n = threads();
  for (int t = 0; t < n; ++t) {
    shares_[t].next.store(items * t / n, std::memory_order_relaxed);
    shares_[t].end = items * (t + 1) / n;
  }
  const uint32_t run = run_.load(std::memory_order_relaxed) + 1;
  if (last_of_pass) last_of_pass_.store(run, std::memory_order_relaxed);
  state_.store(uint64_t{run} << 32 | kOpen, std::memory_order_release);
  // Workers that spin see the new number by themselves: no system call for them. Against a
  // worker about to sleep: it counts itself before it looks at the number, and this publishes the
  // number before it looks at the count, so one of them sees the other.
  run_.store(run, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) > 0) nuko_futex_wake(word(run_), INT_MAX);
  take_items(0);
  await_workers();
}

// Closes the run, so that no other worker joins, and waits until those that joined have left.
void Crew::await_workers() {
  const auto all_left = [this] { return joined(state_.load(std::memory_order_seq_cst)) == 0; };
  state_.fetch_and(~kOpen, std::memory_order_acq_rel);
  if (spin_until(all_left)) return;
  // Against the last worker leaving: it counts its leaving before it looks whether the caller
  // waits, and the caller says it waits before it reads that count and looks at the workers.
  caller_waits_.store(true, std::memory_order_seq_cst);
  for (;;) {
    const uint32_t left = workers_left_.load(std::memory_order_seq_cst);
    if (all_left()) break;
    nuko_futex_wait(word(workers_left_), value(left));
  }
  caller_waits_.store(false, std::memory_order_relaxed);
}

void Crew::take_items(int thread) {
  const int n = threads();
  for (int k = 0; k < n; ++k) {
    Share& share = shares_[(thread + k) % n];
    for (int item; (item = share.next.fetch_add(1, std::memory_order_relaxed)) < share.end;) {
      job_(context_, item, thread);
    }
  }
}

void* Crew::work(void* self) {
  static_cast<Crew*>(self)->serve();
  return nullptr;
}

void Crew::serve() {
  const int thread = num_started_.fetch_add(1, std::memory_order_relaxed) + 1;
  // A run may have been posted before this thread got here: it is still to be done.
  uint32_t seen = first_run_;
  while (await_run(seen)) {
    if (!join(seen)) continue;
    take_items(thread);
    leave();
  }
}

// Waits for a run after `seen`, and makes it the one seen. False when the crew stops.
bool Crew::await_run(uint32_t& seen) {
  const auto posted = [&] {
    return stopping_.load(std::memory_order_seq_cst) ||
           run_.load(std::memory_order_seq_cst) != seen;
  };
  // The next pass comes after a frame's filtering, which no spin outlasts.
  if (seen == last_of_pass_.load(std::memory_order_relaxed) || !spin_until(posted)) {
    while (!posted()) {
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      if (!posted()) nuko_futex_wait(word(run_), value(seen));
      sleepers_.fetch_sub(1, std::memory_order_seq_cst);
    }
  }
  if (stopping_.load(std::memory_order_seq_cst)) return false;
  seen = run_.load(std::memory_order_acquire);
  return true;
}

// Whether the worker takes part in run `run`: not when it has closed, or a later one began.
bool Crew::join(uint32_t run) {
  uint64_t state = state_.load(std::memory_order_relaxed);
  do {
    if (run_of(state) != run || (state & kOpen) == 0) return false;
  } while (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                         std::memory_order_relaxed));
  return true;
}

void Crew::leave() {
  const uint64_t state = state_.fetch_sub(1, std::memory_order_seq_cst) - 1;
  if (joined(state) != 0 || (state & kOpen) != 0) return;
  workers_left_.fetch_add(1, std::memory_order_seq_cst);
  if (caller_waits_.load(std::memory_order_seq_cst)) nuko_futex_wake(word(workers_left_), 1);
}

}  // namespace ofe
