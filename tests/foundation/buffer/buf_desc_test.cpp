/*
 * Exercises the buffer descriptor calls on plain values, on files in memory and on the heap. The
 * expectations settle ownership: unmapping undoes only a mapping that the descriptor itself made,
 * which its mapped flag records. MapWatch and Fault change platform and allocator functions for as
 * long as they live, so their scopes decide which calls are affected. HeapWatch counts blocks, to
 * show that refused requests allocate nothing and that destroying a descriptor frees its memory.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/platform/syl.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <utility>

#include "foundation/buffer/memfd.h"
#include "support/heap_watch.h"
#include "support/interpose.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kSize = 8192;

// Any negative fd counts as none, so -7 is as null as -1, while 0 is a real descriptor. The first
// case sets offset, cookie and mapped to show that they have no say.
TEST(BufDesc, IsNullLooksAtFdAddressAndSizeOnly) {
  int memory;
  const struct {
    buf_desc_t desc;
    int is_null;
  } cases[] = {
      {{.fd = -1, .ptr = nullptr, .size = 0, .offset = 8, .cookie = 9, .mapped = 1}, 1},
      {{.fd = -7, .ptr = nullptr, .size = 0}, 1},
      {{.fd = -1, .ptr = nullptr, .size = 16}, 0},
      {{.fd = 0, .ptr = nullptr, .size = 0}, 0},
      {{.fd = -1, .ptr = &memory, .size = 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(buf_desc_is_null(&c.desc), c.is_null) << c.desc.fd;
  EXPECT_EQ(buf_desc_is_null(nullptr), 1);
}

// Into another descriptor, and onto the source itself.
TEST(BufDesc, CopiesLeaveTheMappingToTheirSource) {
  int memory;
  const buf_desc_t mapped{
      .fd = 5, .ptr = &memory, .size = 4, .offset = 2, .cookie = 7, .mapped = 1};
  buf_desc_t copy;
  // Starts with mapped = 1, so the 0 expected below shows that the flag is cleared even when
  // source and destination are one object.
  buf_desc_t itself = mapped;
  for (const auto& [desc, src] : {std::pair{&copy, &mapped}, {&itself, &itself}}) {
    ASSERT_EQ(buf_desc_init_from_desc(desc, src), 0);
    EXPECT_EQ(desc->fd, 5);
    EXPECT_EQ(desc->ptr, &memory);
    EXPECT_EQ(desc->size, 4u);
    EXPECT_EQ(desc->offset, 2u);
    EXPECT_EQ(desc->cookie, 7u);
    EXPECT_EQ(desc->mapped, 0);
  }
  EXPECT_EQ(buf_desc_unmap(&copy), 0);  // Does not unmap: the copy holds no mapping of its own.
  EXPECT_EQ(copy.ptr, &memory);

  // The copy still holds fd 5 and an address from the loop, so a null source has to reset it as
  // well as return 1.
  EXPECT_EQ(buf_desc_init_from_desc(&copy, nullptr), 1);
  EXPECT_EQ(buf_desc_is_null(&copy), 1);
  // Checked apart from buf_desc_is_null, which would accept any negative fd.
  EXPECT_EQ(copy.fd, -1);
  EXPECT_EQ(buf_desc_init_from_desc(nullptr, &mapped), 1);
  EXPECT_EQ(buf_desc_init(nullptr, 1, nullptr, 0, 0, 0), 1);
}

enum class Platform { kMaps, kFails, kGivesNull };

// Counts the platform's mappings, and makes them behave as a test says.
class MapWatch {
 public:
  explicit MapWatch(Platform platform = Platform::kMaps) : platform_{platform} {}

  int maps = 0;
  int unmaps = 0;

 private:
  void* map(void* address, size_t size, int prot, int flags, int fd, long offset) {
    // Counted before the outcome is chosen, so a refused attempt counts too: the failing cases
    // below expect one map and no unmap.
    ++maps;
    if (platform_ == Platform::kFails) return SYL_MAP_FAILED;
    if (platform_ == Platform::kGivesNull) return nullptr;
    return Intercept<SYL_mmap>::real(address, size, prot, flags, fd, offset);
  }

  // Declared before the intercepts, as members are initialised in order and destroyed in reverse:
  // map() can then read it whenever a call arrives. The intercepts hold this object's address, so
  // it has to stay in place.
  Platform platform_;
  Intercept<SYL_mmap> mmap_{std::bind_front(&MapWatch::map, this)};
  Intercept<SYL_munmap> munmap_{[this](void* address, size_t size) {
    ++unmaps;
    return Intercept<SYL_munmap>::real(address, size);
  }};
};

TEST(BufDesc, MapsOnlyWhatHasAnFdAndNoAddress) {
  const MemFd file{kSize};
  ASSERT_GE(file.fd(), 0);
  const uint8_t first_byte = 0x5a;
  // Only byte 0 is set, and ftruncate fills the rest with zeros. A mapping that began at the
  // descriptor's offset of 16 would read 0 instead of 0x5a.
  ASSERT_EQ(pwrite(file.fd(), &first_byte, 1, 0), 1);
  uint8_t owners[kSize];

  const struct {
    const char* name;
    bool fd;
    Platform platform;
    int result;
    // Attempts expected to reach the platform, whether or not they succeed.
    int maps;
    // The address given at init, expected back after a failed map and after an unmap.
    void* ptr;
  } cases[] = {
      {"fd only", true, Platform::kMaps, 0, 1, nullptr},
      {"fd and the owner's address", true, Platform::kMaps, 0, 0, owners},
      {"no fd", false, Platform::kMaps, 0, 0, nullptr},
      {"the platform fails", true, Platform::kFails, 1, 1, nullptr},
      {"the platform gives null", true, Platform::kGivesNull, 1, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapWatch watch{c.platform};
    buf_desc_t desc;
    buf_desc_init(&desc, c.fd ? file.fd() : -1, c.ptr, kSize, /*offset=*/16, 0);

    EXPECT_EQ(buf_desc_map(&desc), c.result);
    EXPECT_EQ(watch.maps, c.maps);
    // A result of 0 alone does not mean a mapping: without an fd, or with the owner's address,
    // buf_desc_map succeeds and leaves the platform alone.
    const bool maps = c.maps == 1 && c.result == 0;
    EXPECT_EQ(desc.mapped, maps ? 1 : 0);
    if (!maps) {
      EXPECT_EQ(desc.ptr, c.ptr);
    } else {
      // From the start of the file, whatever the offset.
      EXPECT_EQ(*static_cast<uint8_t*>(desc.ptr), first_byte);
    }

    // Succeeds in every case, also where nothing was mapped, and then must not reach the platform.
    EXPECT_EQ(buf_desc_unmap(&desc), 0);
    EXPECT_EQ(watch.unmaps, maps ? 1 : 0);
    EXPECT_EQ(desc.ptr, c.ptr);
    EXPECT_EQ(desc.mapped, 0);
  }
  EXPECT_EQ(buf_desc_map(nullptr), 1);
  EXPECT_EQ(buf_desc_unmap(nullptr), 1);
}

TEST(BufDesc, FailedUnmapKeepsTheMappingForARetry) {
  const MemFd file{kSize};
  buf_desc_t desc;
  buf_desc_init(&desc, file.fd(), nullptr, kSize, 0, 0);
  ASSERT_EQ(buf_desc_map(&desc), 0);
  void* const mapping = desc.ptr;
  {
    // Ends with this block, so that the retry below reaches the real unmap.
    const Fault fault{"SYL_munmap"};
    EXPECT_EQ(buf_desc_unmap(&desc), -1);  // The platform's own error.
  }
  EXPECT_EQ(desc.ptr, mapping);
  EXPECT_EQ(desc.mapped, 1);
  // Writes byte 8191, the last of the mapping, which would crash if the address had been kept but
  // the memory released.
  static_cast<uint8_t*>(desc.ptr)[kSize - 1] = 1;  // Still mapped.

  EXPECT_EQ(buf_desc_unmap(&desc), 0);
  EXPECT_EQ(desc.ptr, nullptr);
}

using Init = std::function<int(buf_desc_t*)>;

const struct {
  const char* name;
  Init init;
  // The function that this init allocates with, by the name that Fault takes. It has to match the
  // init, or the fault would strike nothing.
  const char* allocator;
} kHeapInits[] = {
    {"heap", [](buf_desc_t* desc) { return buf_desc_heap_alloc_init(desc, 100); }, "malloc"},
    {"aligned heap",
     [](buf_desc_t* desc) { return buf_desc_heap_aligned_alloc_init(desc, 100, 64); }, "memalign"},
};

TEST(BufDesc, FailedHeapAllocationLeavesTheNullDescriptor) {
  for (const auto& c : kHeapInits) {
    SCOPED_TRACE(c.name);
    const HeapWatch heap;
    // Not null at first, so that the failed init is seen to reset it.
    buf_desc_t desc{.fd = 3, .size = 1};
    {
      const Fault fault{c.allocator};
      EXPECT_EQ(c.init(&desc), 1);
    }
    EXPECT_EQ(buf_desc_is_null(&desc), 1);
    buf_desc_heap_alloc_destroy(&desc);  // Harmless.
    EXPECT_EQ(c.init(nullptr), 1);
    EXPECT_EQ(heap.allocations(), 0u);
  }
}

TEST(BufDesc, HeapAlignmentIsZeroOrAPowerOfTwo) {
  const struct {
    uint32_t alignment;
    // Also the expected answer of buf_desc_is_null: a refusal returns 1 and leaves the null
    // descriptor, a success returns 0 and leaves a buffer. The refused values have two bits set,
    // 0x80000001 at both ends of the word.
    int result;
  } cases[] = {{0, 0}, {1, 0}, {64, 0}, {4096, 0}, {3, 1}, {24, 1}, {0x80000001u, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    const HeapWatch heap;
    buf_desc_t desc{.fd = 3, .ptr = nullptr, .size = 1};  // Not null, so that a refusal shows.
    EXPECT_EQ(buf_desc_heap_aligned_alloc_init(&desc, 100, c.alignment), c.result);
    EXPECT_EQ(heap.allocations(), c.result == 0 ? 1u : 0u);
    EXPECT_EQ(buf_desc_is_null(&desc), c.result);
    if (c.result == 0) {
      EXPECT_EQ(desc.size, 100u);
      EXPECT_EQ(desc.fd, -1);
      // Zero asks for no particular alignment, and would be a division by zero here.
      if (c.alignment) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(desc.ptr) % c.alignment, 0u);
      }
    }
    // Runs after refusals too, where there is nothing to free.
    buf_desc_heap_alloc_destroy(&desc);
    EXPECT_EQ(heap.live_blocks(), 0u);
    EXPECT_EQ(buf_desc_is_null(&desc), 1);
  }
}

}  // namespace
}  // namespace mcnr::test
