#include <mcnr/platform/nuko.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

struct nuko_mem_region {
  nuko_mem_region_attr_t attr;
};

namespace {

constexpr nuko_mem_pool_t kDefaultPool = 1;

int protection(unsigned int perms) {
  return (perms & NUKO_PERM_READ ? PROT_READ : 0) | (perms & NUKO_PERM_WRITE ? PROT_WRITE : 0);
}

}  // namespace

int nuko_mem_pool_attach(const char* name, nuko_mem_pool_t* pool) {
  if (!name || !pool || std::strcmp(name, "DEFAULT_PHYSPOOL") != 0) return NUKO_EINVALID;
  *pool = kDefaultPool;
  return NUKO_EOK;
}

void nuko_mem_region_attr_init(nuko_mem_region_attr_t* attr) {
  *attr = {.cache_mode = NUKO_MEM_CACHE_WRITEBACK, .perms = NUKO_PERM_READ | NUKO_PERM_WRITE};
}

void nuko_mem_region_attr_set_perms(nuko_mem_region_attr_t* attr, unsigned int perms) {
  attr->perms = perms;
}

int nuko_mem_region_create(nuko_mem_region_t* region, size_t size, nuko_mem_pool_t pool,
                           const nuko_mem_region_attr_t* attr) {
  if (!region || !attr || size == 0 || pool != kDefaultPool) return NUKO_EINVALID;
  const size_t page_size = sysconf(_SC_PAGESIZE);
  if (size > SIZE_MAX - (page_size - 1)) return NUKO_EMEM;
  const size_t whole_pages = (size + page_size - 1) / page_size * page_size;

  auto* created = static_cast<nuko_mem_region*>(std::malloc(sizeof(nuko_mem_region)));
  if (!created) return NUKO_EMEM;
  void* pages =
      mmap(nullptr, whole_pages, protection(attr->perms), MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) {
    std::free(created);
    return NUKO_EMEM;
  }
  // Huge pages are the nearest a process gets to contiguous memory. A refusal costs only speed.
  madvise(pages, whole_pages, MADV_HUGEPAGE);

  created->attr = *attr;
  created->attr.virtaddr = pages;
  created->attr.size = whole_pages;
  *region = created;
  return NUKO_EOK;
}

int nuko_mem_region_attr_get(nuko_mem_region_t region, nuko_mem_region_attr_t* attr) {
  if (!region || !attr) return NUKO_EINVALID;
  *attr = region->attr;
  return NUKO_EOK;
}

int nuko_mem_region_delete(nuko_mem_region_t region) {
  if (!region || munmap(region->attr.virtaddr, region->attr.size) != 0) return NUKO_EINVALID;
  std::free(region);
  return NUKO_EOK;
}

// The engines are software here. They run on the same coherent caches and in the same address space
// as their caller, so there is nothing to write back and nothing to translate.

int nuko_mem_cache_clean(nuko_addr_t address, size_t size, nuko_mem_cache_op_t /*op*/,
                         nuko_mem_cache_type_t /*type*/) {
  return address != 0 || size == 0 ? NUKO_EOK : NUKO_EINVALID;
}

nuko_addr_t nuko_lookup_physaddr(nuko_addr_t address) { return address; }
