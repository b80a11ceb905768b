#include <mcnr/foundation/zentara_contig_alloc.h>
#include <mcnr/platform/nuko.h>

#include "foundation/os/align.h"
#include "foundation/os/log.h"
#include "foundation/os/scope_guard.h"

namespace {

constexpr uint64_t kPageSize = 4096;
// The page before the caller's bytes, whose first word holds the region.
constexpr uint64_t kHeaderSize = kPageSize;
// Buffers are sized in 32 bits, and so are regions: one that needs more is refused, not wrapped.
constexpr uint64_t kMaxRegionSize = UINT32_MAX;
constexpr unsigned int kReadWrite = NUKO_PERM_READ | NUKO_PERM_WRITE;

// The header page and the caller's bytes in whole pages, or 0 when they would not fit in 32 bits.
uint64_t region_size(uint32_t size) {
  const uint64_t region = mcnr::align_up(kHeaderSize + size, kPageSize);
  return region <= kMaxRegionSize ? region : 0;
}

nuko_mem_region_attr_t region_attributes() {
  nuko_mem_region_attr_t attr;
  nuko_mem_region_attr_init(&attr);
  nuko_mem_region_attr_set_cache_mode(&attr, NUKO_MEM_CACHE_WRITETHROUGH_NONL2CACHEABLE);
  nuko_mem_region_attr_set_perms(&attr, kReadWrite);
  return attr;
}

}  // namespace

int contig_alloc_init() { return 0; }

int contig_alloc_deinit() { return 0; }

void* contig_alloc(uint32_t size) {
  const uint64_t length = region_size(size);
  if (length == 0) return nullptr;

  nuko_mem_pool_t pool;
  if (const int ret = nuko_mem_pool_attach("DEFAULT_PHYSPOOL", &pool)) {
    return ZR_FAIL(nullptr, "Failed to attach the DDR memory region. The error code is: %d.\n",
                   ret);
  }

  nuko_mem_region_attr_t attr = region_attributes();
  nuko_mem_region_t region;
  if (const int ret = nuko_mem_region_create(&region, length, pool, &attr)) {
    return ZR_FAIL(nullptr,
                   "Failed to create the DDR memory region mapping. The error code is: %d.\n", ret);
  }
  mcnr::ScopeGuard undo_region{[&] { nuko_mem_region_delete(region); }};

  // The region's address is known only from its attributes.
  if (nuko_mem_region_attr_get(region, &attr) != 0) return nullptr;
  *static_cast<nuko_mem_region_t*>(attr.virtaddr) = region;

  undo_region.dismiss();
  return static_cast<char*>(attr.virtaddr) + kHeaderSize;
}

void* contig_alloc_uncached(uint32_t size) { return contig_alloc(size); }

void contig_free(void* addr) {
  if (!addr) return;
  nuko_mem_region_delete(
      *reinterpret_cast<nuko_mem_region_t*>(static_cast<char*>(addr) - kHeaderSize));
}

int contig_alloc_to_fd(const void* /*addr*/) { return -1; }
