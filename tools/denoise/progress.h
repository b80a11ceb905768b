// Frames done and speed, on standard error when it is a terminal; nothing otherwise.
#pragma once

#include <chrono>
#include <cstdint>

namespace mcnr::denoise {

class Progress {
 public:
  // `total` is the number of frames to come, or 0 when it is not known.
  explicit Progress(int64_t total);

  void frame_done();

  // Ends the line with the whole clip's figures.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;

  void show(const char* end);

  bool shown_;
  int64_t total_;
  int64_t done_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_shown_ = start_;
};

}  // namespace mcnr::denoise
