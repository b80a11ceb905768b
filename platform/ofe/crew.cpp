#include "ofe/crew.h"

namespace ofe {

bool Crew::start(int threads) {
  num_workers_ = 0;
  first_generation_ = generation_;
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
    stopping_ = true;
  }
  wake_.notify_all();
  for (int i = 0; i < num_workers_; ++i) pthread_join(workers_[i], nullptr);
  num_workers_ = 0;
  num_started_ = 0;
  stopping_ = false;
}

void Crew::run(int items, Job job, void* context) {
  {
    const std::lock_guard lock{mutex_};
    job_ = job;
    context_ = context;
    items_ = items;
    next_item_.store(0, std::memory_order_relaxed);
    busy_ = num_workers_;
    ++generation_;
  }
  wake_.notify_all();
  take_items(0);
  std::unique_lock lock{mutex_};
  done_.wait(lock, [this] { return busy_ == 0; });
}

void Crew::take_items(int thread) {
  for (int item; (item = next_item_.fetch_add(1, std::memory_order_relaxed)) < items_;) {
    job_(context_, item, thread);
  }
}

void* Crew::work(void* self) {
  auto& crew = *static_cast<Crew*>(self);
  std::unique_lock lock{crew.mutex_};
  const int thread = ++crew.num_started_;
  // A job may have been posted before this thread got here: it is still to be done.
  uint64_t seen = crew.first_generation_;
  for (;;) {
    crew.wake_.wait(lock, [&] { return crew.stopping_ || crew.generation_ != seen; });
    if (crew.stopping_) return nullptr;
    seen = crew.generation_;
    lock.unlock();
    crew.take_items(thread);
    lock.lock();
    if (--crew.busy_ == 0) crew.done_.notify_one();
  }
}

}  // namespace ofe
