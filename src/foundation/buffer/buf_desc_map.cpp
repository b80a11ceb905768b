#include <mcnr/foundation/buf_desc.h>
#include <mcnr/platform/syl.h>

namespace {

constexpr int kFailure = 1;

}  // namespace

int buf_desc_map(buf_desc_t* desc) {
  if (!desc) return kFailure;
  if (desc->fd < 0 || desc->ptr) return 0;
  if (!SYL_mmap) return kFailure;

  // The mapping starts where the fd's memory does: `offset` is for the users of the buffer.
  void* mapping = SYL_mmap(nullptr, desc->size, SYL_PROT_READ | SYL_PROT_WRITE, 0, desc->fd, 0);
  if (!mapping || mapping == SYL_MAP_FAILED) return kFailure;
  desc->ptr = mapping;
  desc->mapped = 1;
  return 0;
}

int buf_desc_unmap(buf_desc_t* desc) {
  if (!desc) return kFailure;
  // An address from the owner, or a copy of a mapped descriptor, is not this descriptor's to unmap.
  if (desc->fd < 0 || !desc->ptr || !desc->mapped) return 0;
  if (!SYL_munmap) return kFailure;

  if (const int ret = SYL_munmap(desc->ptr, desc->size)) return ret;
  desc->ptr = nullptr;
  desc->mapped = 0;
  return 0;
}
