#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace mcnr::test {

// A file in memory of the given size, as the buffers that arrive with only a file descriptor.
class MemFd {
 public:
  explicit MemFd(uint32_t size) : fd_{memfd_create("buffer", MFD_CLOEXEC)} {
    if (fd_ >= 0 && ftruncate(fd_, size) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  MemFd(const MemFd&) = delete;
  MemFd& operator=(const MemFd&) = delete;
  ~MemFd() {
    if (fd_ >= 0) close(fd_);
  }

  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace mcnr::test
