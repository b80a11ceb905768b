/*
 * Wraps the kernel's process-private futex wait and wake, and a short CPU pause.
 */
#include <linux/futex.h>
#include <mcnr/platform/nuko.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

int nuko_futex_wait(void* address, int value) {
  const bool woken = syscall(SYS_futex, address, FUTEX_WAIT_PRIVATE, value, nullptr) == 0;
  // A value that had already changed, or a signal, also counts as success, so callers must check
  // the word again.
  return woken || errno == EAGAIN || errno == EINTR ? NUKO_EOK : NUKO_EINVALID;
}

int nuko_futex_wake(void* address, int count) {
  // The kernel wakes one waiter for a count of 0 or below.
  if (count <= 0) return 0;
  return static_cast<int>(syscall(SYS_futex, address, FUTEX_WAKE_PRIVATE, count));
}

void nuko_pause() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("isb");
#endif
}
