/*
 * Keeps one status line current by starting each drawing with a carriage return, which goes back
 * over the last. frame_done counts each frame but draws only when kInterval has passed since its
 * last drawing; finish ignores the interval, so the final count is shown.
 */
#include "denoise/progress.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>

namespace mcnr::denoise {
namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::milliseconds kInterval{250};

}  // namespace

Progress::Progress(int64_t total) : shown_{isatty(STDERR_FILENO) == 1}, total_{total} {}

void Progress::frame_done() {
  ++done_;
  const Clock::time_point now = Clock::now();
  if (!shown_ || now - last_shown_ < kInterval) return;
  last_shown_ = now;
  show("");
}

void Progress::finish() {
  if (shown_) show("\n");
}

void Progress::show(const char* end) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const double fps = seconds > 0 ? done_ / seconds : 0;
  // A total of 0 must not reach the division.
  if (total_ > 0) {
    std::fprintf(stderr, "\rframe %" PRId64 " of %" PRId64 " (%" PRId64 "%%), %.1f fps, %.1f s%s",
                 done_, total_, done_ * 100 / total_, fps, seconds, end);
  } else {
    std::fprintf(stderr, "\rframe %" PRId64 ", %.1f fps, %.1f s%s", done_, fps, seconds, end);
  }
}

}  // namespace mcnr::denoise
