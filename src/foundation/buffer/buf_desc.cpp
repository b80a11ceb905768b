/*
 * Fills, copies and resets buffer descriptors, and backs them with contiguous or heap memory. The
 * allocating initialisers share one helper that nulls the descriptor first, so a failed allocation
 * leaves it null. The descriptor does not record its allocator, so the caller must pair each
 * initialiser with the matching destroy.
 */
#include <malloc.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/zentara_contig_alloc.h>

#include <cstddef>
#include <cstdlib>

namespace {

constexpr int kFailure = 1;

constexpr buf_desc_t kNullDesc = {
    .fd = -1, .ptr = nullptr, .size = 0, .offset = 0, .cookie = 0, .mapped = 0};

// Clearing the lowest set bit of a power of two leaves nothing: 64 & 63 is 0, but 48 & 47 is 32.
// For 0 the subtraction wraps, and the result is 0 too.
bool is_power_of_two_or_zero(uint32_t value) { return (value & (value - 1)) == 0; }

// Fills a null descriptor with the memory that `allocate` gave, or leaves it null.
template <class Allocate>
int init_allocated(buf_desc_t* desc, uint32_t size, Allocate allocate) {
  if (!desc) return kFailure;
  *desc = kNullDesc;
  void* memory = allocate();
  if (!memory) return kFailure;
  desc->ptr = memory;
  desc->size = size;
  return 0;
}

int init_contig(buf_desc_t* desc, uint32_t size, void* (*allocate)(uint32_t)) {
  const int ret = init_allocated(desc, size, [=] { return allocate(size); });
  // Reached with a null `desc` only after a failure, so the dereference is guarded by `ret`.
  if (ret == 0) desc->fd = contig_alloc_to_fd(desc->ptr);
  return ret;
}

}  // namespace

void buf_desc_nullify(buf_desc_t* desc) {
  if (desc) *desc = kNullDesc;
}

int buf_desc_is_null(const buf_desc_t* desc) {
  // Offset, cookie and mapped have no say, and any negative fd counts as none.
  return !desc || (desc->fd < 0 && !desc->ptr && desc->size == 0);
}

int buf_desc_init(buf_desc_t* desc, int32_t fd, void* ptr, uint32_t size, uint32_t offset,
                  uint64_t cookie) {
  if (!desc) return kFailure;
  *desc = {.fd = fd, .ptr = ptr, .size = size, .offset = offset, .cookie = cookie, .mapped = 0};
  return 0;
}

int buf_desc_init_from_desc(buf_desc_t* desc, const buf_desc_t* src) {
  if (!desc) return kFailure;
  if (!src) {
    *desc = kNullDesc;
    return kFailure;
  }
  // The fields are read before anything is written: `src` may be `desc` itself.
  return buf_desc_init(desc, src->fd, src->ptr, src->size, src->offset, src->cookie);
}

int buf_desc_contig_alloc_init(buf_desc_t* desc, uint32_t size) {
  return init_contig(desc, size, contig_alloc);
}

int buf_desc_contig_alloc_uncached_init(buf_desc_t* desc, uint32_t size) {
  return init_contig(desc, size, contig_alloc_uncached);
}

// The descriptor ends up null, so a second call frees nothing, but copies of it still hold the old
// pointer.
void buf_desc_contig_alloc_destroy(buf_desc_t* desc) {
  if (!desc) return;
  if (desc->ptr) contig_free(desc->ptr);
  *desc = kNullDesc;
}

int buf_desc_heap_aligned_alloc_init(buf_desc_t* desc, uint32_t size, uint32_t alignment) {
  // Nulled ahead of the alignment check, so that a rejected alignment leaves no stale fields
  // either.
  if (desc) *desc = kNullDesc;
  if (!is_power_of_two_or_zero(alignment)) return kFailure;
  // Alignment 0 is the heap's own, which the C library does not take as an argument.
  const size_t heap_alignment = alignment ? alignment : alignof(std::max_align_t);
  return init_allocated(desc, size, [=] { return memalign(heap_alignment, size); });
}

int buf_desc_heap_alloc_init(buf_desc_t* desc, uint32_t size) {
  return init_allocated(desc, size, [=] { return std::malloc(size); });
}

void buf_desc_heap_alloc_destroy(buf_desc_t* desc) {
  if (!desc) return;
  std::free(desc->ptr);
  *desc = kNullDesc;
}
