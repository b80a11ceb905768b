#include <mcnr/platform/nuko.h>

#include <atomic>

// A futex word: unlocked, locked, or locked with threads that may sleep on it. Only the last makes
// an unlock call the kernel.

namespace {

enum : uint32_t { kUnlocked = 0, kLocked = 1, kContended = 2 };

std::atomic_ref<uint32_t> word_of(nuko_mutex_t* mutex) { return std::atomic_ref{mutex->word}; }

}  // namespace

int nuko_mutex_init(nuko_mutex_t* mutex) {
  if (!mutex) return NUKO_EINVALID;
  *mutex = {};
  return NUKO_EOK;
}

int nuko_mutex_destroy(nuko_mutex_t* mutex) { return mutex ? NUKO_EOK : NUKO_EINVALID; }

int nuko_mutex_lock(nuko_mutex_t* mutex) {
  if (!mutex) return NUKO_EINVALID;
  auto word = word_of(mutex);
  uint32_t seen = kUnlocked;
  if (word.compare_exchange_strong(seen, kLocked, std::memory_order_acquire)) return NUKO_EOK;
  // From here on the lock is taken as contended: the thread cannot know that nobody else sleeps.
  while (word.exchange(kContended, std::memory_order_acquire) != kUnlocked) {
    nuko_futex_wait(&mutex->word, kContended);
  }
  return NUKO_EOK;
}

int nuko_mutex_unlock(nuko_mutex_t* mutex) {
  if (!mutex) return NUKO_EINVALID;
  if (word_of(mutex).exchange(kUnlocked, std::memory_order_release) == kContended) {
    nuko_futex_wake(&mutex->word, 1);
  }
  return NUKO_EOK;
}
