/*
 * Maps file ranges as shared memory once the file is known to hold them, translating protection
 * bits and failures between the two interfaces.
 */
#include <mcnr/platform/syl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// Linux maps beyond the end of a file without complaint, and kills whoever touches those pages.
bool holds_range(int fd, long offset, size_t size) {
  struct stat file;
  if (fstat(fd, &file) != 0) return false;
  // For devices and the like, st_size does not bound what can be mapped.
  if (!S_ISREG(file.st_mode)) return true;
  // Checking the offset first keeps the subtraction from going negative.
  return offset >= 0 && offset <= file.st_size &&
         size <= static_cast<size_t>(file.st_size - offset);
}

}  // namespace

void* SYL_mmap(void* address, size_t size, int prot, int flags, int fd, long offset) {
  if (flags != 0 || !holds_range(fd, offset, size)) return SYL_MAP_FAILED;
  const int access =
      (prot & SYL_PROT_READ ? PROT_READ : 0) | (prot & SYL_PROT_WRITE ? PROT_WRITE : 0);
  void* mapping = mmap(address, size, access, MAP_SHARED, fd, offset);
  return mapping == MAP_FAILED ? SYL_MAP_FAILED : mapping;
}

// Failure returns the errno value itself, not -1.
int SYL_munmap(void* address, size_t size) { return munmap(address, size) == 0 ? 0 : errno; }
