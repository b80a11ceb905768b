// Hands frames from one thread to the next. A fixed set of frames circulates through channels
// between the reader, the filter and the writer, so memory does not grow with the clip.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace mcnr::denoise {

template <class Item>
class Channel {
 public:
  // No more than `capacity` items are ever in the channel at once: push does not wait.
  explicit Channel(size_t capacity) : items_(capacity) {}

  void push(Item* item) {
    {
      std::lock_guard lock{mutex_};
      items_[(first_ + count_++) % items_.size()] = item;
    }
    ready_.notify_one();
  }

  // Waits for an item. Null once the channel has been finished and emptied, or at once when it
  // was abandoned.
  Item* pop() {
    std::unique_lock lock{mutex_};
    ready_.wait(lock, [&] { return count_ > 0 || finished_ || abandoned_; });
    if (abandoned_ || count_ == 0) return nullptr;
    Item* item = items_[first_];
    first_ = (first_ + 1) % items_.size();
    --count_;
    return item;
  }

  // No more items will come; those in the channel are still taken.
  void finish() { end(&Channel::finished_); }

  // The items in the channel will not be taken either: the work has failed.
  void abandon() { end(&Channel::abandoned_); }

 private:
  void end(bool Channel::*how) {
    {
      std::lock_guard lock{mutex_};
      this->*how = true;
    }
    ready_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Item*> items_;
  size_t first_ = 0;
  size_t count_ = 0;
  bool finished_ = false;
  bool abandoned_ = false;
};

}  // namespace mcnr::denoise
