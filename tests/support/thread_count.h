// The threads of this process, for tests that check that the libraries leave none behind.
#pragma once

#include <dirent.h>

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

}  // namespace mcnr::test
