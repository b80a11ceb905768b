#include "l2_cache.h"

#include <mcnr/platform/kompdma.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "resources.h"

namespace kompdma {
namespace {

constexpr int kMaxAreas = 64;

struct Area {
  uintptr_t start;
  uint32_t bytes;  // 0 for a free entry.
};

// Every word here is read and written under the mutex.
std::mutex mutex;
Area areas[kMaxAreas];
uint32_t bytes_locked;

// The bytes that an area of `bytes` takes: whole granules.
uint32_t rounded_to_granules(uint32_t bytes) {
  return (uint64_t{bytes} + kL2Granule - 1) / kL2Granule * kL2Granule;
}

Area* free_entry() {
  for (Area& area : areas) {
    if (area.bytes == 0) return &area;
  }
  return nullptr;
}

}  // namespace

bool l2_holds(uintptr_t address, uint64_t bytes) {
  const std::lock_guard lock{mutex};
  for (const Area& area : areas) {
    if (area.bytes != 0 && address >= area.start && address - area.start <= area.bytes &&
        bytes <= area.bytes - (address - area.start)) {
      return true;
    }
  }
  return false;
}

uint32_t l2_bytes_locked() {
  const std::lock_guard lock{mutex};
  return bytes_locked;
}

}  // namespace kompdma

using namespace kompdma;

void* nDmaWrapper_LockCache(uint32_t reserved, uint32_t bytes) {
  if (reserved != 0 || bytes == 0 || bytes > kL2Bytes) return nullptr;
  const uint32_t whole = rounded_to_granules(bytes);

  const std::lock_guard lock{mutex};
  Area* entry = free_entry();
  if (!entry || whole > kL2Bytes - bytes_locked) return nullptr;
  void* memory = std::aligned_alloc(kL2Granule, whole);
  if (!memory) return nullptr;
  // Zeroed, so that whatever an engine reads from it was written here or by an engine.
  std::memset(memory, 0, whole);
  *entry = {.start = reinterpret_cast<uintptr_t>(memory), .bytes = bytes};
  bytes_locked += whole;
  return memory;
}

int nDmaWrapper_UnlockCache(void* address, uint32_t bytes) {
  const std::lock_guard lock{mutex};
  for (Area& area : areas) {
    if (area.bytes != 0 && area.start == reinterpret_cast<uintptr_t>(address) &&
        area.bytes == bytes) {
      std::free(address);
      bytes_locked -= rounded_to_granules(bytes);
      area = {};
      return 0;
    }
  }
  return -1;
}
