// The threads of this process, for tests that check that the libraries leave none behind.
#pragma once

#include <dirent.h>

#include <chrono>
#include <thread>

namespace mcnr::test {

// The threads that are alive now, the calling one included: the kernel lists each as a task.
inline int count_threads() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

// Threads that were told to end may take a moment to be gone.
inline bool threads_back_to(int count) {
  for (int i = 0; i < 100 && count_threads() != count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return count_threads() == count;
}

}  // namespace mcnr::test
