#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/buf_desc_grp.h>
#include <mcnr/platform/nuko.h>
#include <mcnr/platform/syl.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/buffer/memfd.h"
#include "support/heap_watch.h"
#include "support/interpose.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

// Fills descriptors, failing with a given value at a given index, and records every call.
struct Recorder {
  uint32_t failing_index = UINT32_MAX;
  int failure = 0;
  std::vector<uint32_t> filled;
  std::vector<uint32_t> destroyed;

  static int init(buf_desc_t* desc, uint32_t index, void* args) {
    auto& recorder = *static_cast<Recorder*>(args);
    if (index == recorder.failing_index) return recorder.failure;
    recorder.filled.push_back(index);
    return buf_desc_init(desc, -1, nullptr, index + 1, 0, 0);
  }

  static void destroy(buf_desc_t* desc, uint32_t index, void* args) {
    EXPECT_EQ(desc->size, index + 1);
    static_cast<Recorder*>(args)->destroyed.push_back(index);
  }
};

TEST(BufDescGrp, RollbackDestroysWhatWasFilledInOrder) {
  const struct {
    buf_desc_grp_destroy_buf_desc_cb destroy;
    std::vector<uint32_t> destroyed;
  } cases[] = {{Recorder::destroy, {0, 1}}, {nullptr, {}}};
  for (const auto& c : cases) {
    const HeapWatch heap;
    Recorder recorder{.failing_index = 2, .failure = 7};
    buf_desc_grp_t grp;
    EXPECT_EQ(buf_desc_grp_init_using_cb(&grp, 4, Recorder::init, c.destroy, &recorder), 7);
    EXPECT_THAT(recorder.filled, ElementsAre(0, 1));
    EXPECT_EQ(recorder.destroyed, c.destroyed);
    EXPECT_EQ(buf_desc_grp_is_null(&grp), 1);
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
}

TEST(BufDescGrp, DestroyGoesThroughEveryDescriptorInOrder) {
  const HeapWatch heap;
  Recorder recorder;
  buf_desc_grp_t grp;
  ASSERT_EQ(buf_desc_grp_init_using_cb(&grp, 3, Recorder::init, Recorder::destroy, &recorder), 0);
  EXPECT_EQ(grp.num_desc, 3u);
  EXPECT_EQ(grp.desc[2].size, 3u);
  buf_desc_grp_destroy_using_cb(&grp, Recorder::destroy, &recorder);
  EXPECT_THAT(recorder.destroyed, ElementsAre(0, 1, 2));
  EXPECT_EQ(buf_desc_grp_is_null(&grp), 1);
  EXPECT_EQ(heap.live_blocks(), 0u);

  EXPECT_EQ(buf_desc_grp_init_using_cb(&grp, 1, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(buf_desc_grp_init_using_cb(nullptr, 1, Recorder::init, nullptr, &recorder), 1);
  {
    const Fault fault{"calloc"};
    EXPECT_EQ(buf_desc_grp_init_using_cb(&grp, 1, Recorder::init, nullptr, &recorder), 1);
  }
  EXPECT_EQ(buf_desc_grp_is_null(&grp), 1);
  buf_desc_grp_destroy_using_cb(nullptr, Recorder::destroy, &recorder);
}

const buf_desc_grp_alloc_req_t kReqs[] = {{1}, {100}, {4096}};
const buf_desc_t kDescs[] = {{.fd = 4, .size = 16, .cookie = 3, .mapped = 1}, {.fd = -1}};

using Constructor = std::function<int(buf_desc_grp_t*, uint32_t num_desc)>;
using Destructor = void (*)(buf_desc_grp_t*);

const struct {
  const char* name;
  Constructor construct;
  Destructor destroy;
  Constructor construct_from_null;  // The same with no array.
} kConstructors[] = {
    {"copy", [](buf_desc_grp_t* grp, uint32_t n) { return buf_desc_grp_init(grp, kDescs, n); },
     buf_desc_grp_destroy,
     [](buf_desc_grp_t* grp, uint32_t n) { return buf_desc_grp_init(grp, nullptr, n); }},
    {"contiguous",
     [](buf_desc_grp_t* grp, uint32_t n) { return buf_desc_grp_contig_alloc_init(grp, kReqs, n); },
     buf_desc_grp_contig_alloc_destroy,
     [](buf_desc_grp_t* grp, uint32_t n) {
       return buf_desc_grp_contig_alloc_init(grp, nullptr, n);
     }},
    {"heap",
     [](buf_desc_grp_t* grp, uint32_t n) { return buf_desc_grp_heap_alloc_init(grp, kReqs, n); },
     buf_desc_grp_heap_alloc_destroy,
     [](buf_desc_grp_t* grp, uint32_t n) { return buf_desc_grp_heap_alloc_init(grp, nullptr, n); }},
    {"aligned heap",
     [](buf_desc_grp_t* grp, uint32_t n) {
       return buf_desc_grp_heap_aligned_alloc_init(grp, 64, kReqs, n);
     },
     buf_desc_grp_heap_alloc_destroy,
     [](buf_desc_grp_t* grp, uint32_t n) {
       return buf_desc_grp_heap_aligned_alloc_init(grp, 64, nullptr, n);
     }},
};

TEST(BufDescGrp, ConstructorsOfNothingOrFromNothing) {
  for (const auto& c : kConstructors) {
    SCOPED_TRACE(c.name);
    const HeapWatch heap;
    buf_desc_grp_t grp{.desc = nullptr, .num_desc = 9};
    EXPECT_EQ(c.construct(&grp, 0), 0);
    EXPECT_EQ(buf_desc_grp_is_null(&grp), 1);
    EXPECT_EQ(c.construct_from_null(&grp, 0), 0);

    grp.num_desc = 9;
    EXPECT_EQ(c.construct_from_null(&grp, 2), 1);
    EXPECT_EQ(buf_desc_grp_is_null(&grp), 1);
    EXPECT_EQ(c.construct(nullptr, 2), 1);
    EXPECT_EQ(heap.allocations(), 0u);
    c.destroy(&grp);
    c.destroy(nullptr);
  }
}

TEST(BufDescGrp, ConstructorsMakeOneBufferPerRequirement) {
  for (const auto& c : std::span{kConstructors}.subspan(1)) {  // All but the copy.
    SCOPED_TRACE(c.name);
    const HeapWatch heap;
    buf_desc_grp_t grp;
    ASSERT_EQ(c.construct(&grp, 3), 0);
    ASSERT_EQ(grp.num_desc, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(grp.desc[i].size, kReqs[i].size);
      EXPECT_EQ(grp.desc[i].fd, -1);
      ASSERT_NE(grp.desc[i].ptr, nullptr);
      std::memset(grp.desc[i].ptr, 1, grp.desc[i].size);
    }
    c.destroy(&grp);
    EXPECT_EQ(buf_desc_grp_is_null(&grp), 1);
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
}

TEST(BufDescGrp, CopiesAreNotMapped) {
  const HeapWatch heap;
  buf_desc_grp_t grp;
  ASSERT_EQ(buf_desc_grp_init(&grp, kDescs, 2), 0);
  EXPECT_EQ(grp.desc[0].fd, 4);
  EXPECT_EQ(grp.desc[0].cookie, 3u);
  EXPECT_EQ(grp.desc[0].mapped, 0);

  buf_desc_grp_t copy;
  ASSERT_EQ(buf_desc_grp_init_from_desc_grp(&copy, &grp), 0);
  EXPECT_NE(copy.desc, grp.desc);
  EXPECT_EQ(copy.desc[0].size, 16u);
  buf_desc_grp_destroy(&copy);

  const buf_desc_grp_t before = grp;
  EXPECT_EQ(buf_desc_grp_init_from_desc_grp(&grp, nullptr), 1);
  EXPECT_EQ(grp.desc, before.desc);
  EXPECT_EQ(grp.num_desc, before.num_desc);
  buf_desc_grp_destroy(&grp);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

TEST(BufDescGrp, FailedAllocationRollsBack) {
  const struct {
    const char* name;
    const char* function;
    int calls_before;
    Constructor construct;
  } cases[] = {
      {"heap", "malloc", 2, kConstructors[2].construct},
      {"aligned heap", "memalign", 2, kConstructors[3].construct},
      {"contiguous", "nuko_mem_region_create", 2, kConstructors[1].construct},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HeapWatch heap;
    int regions = 0;
    const Intercept<nuko_mem_region_delete> remove{[&](nuko_mem_region_t region) {
      ++regions;
      return Intercept<nuko_mem_region_delete>::real(region);
    }};
    const LogCapture log;
    buf_desc_grp_t grp;
    {
      const Fault fault{c.function, c.calls_before};
      EXPECT_EQ(c.construct(&grp, 3), 1);
    }
    EXPECT_EQ(buf_desc_grp_is_null(&grp), 1);
    EXPECT_EQ(heap.live_blocks(), 0u);
    EXPECT_EQ(regions, std::string_view{c.function} == "nuko_mem_region_create" ? 2 : 0);
  }

  const HeapWatch heap;
  buf_desc_grp_t grp;
  EXPECT_EQ(buf_desc_grp_heap_aligned_alloc_init(&grp, 3, kReqs, 3), 1);
  EXPECT_EQ(buf_desc_grp_is_null(&grp), 1);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

constexpr uint32_t kFdSize = 4096;

// Three buffers known only by their fds, in a group.
class FdGroup {
 public:
  FdGroup() {
    buf_desc_t descs[kNum];
    for (int i = 0; i < kNum; ++i) buf_desc_init(&descs[i], files_[i].fd(), nullptr, kFdSize, 0, 0);
    buf_desc_grp_init(&grp, descs, kNum);
  }
  FdGroup(const FdGroup&) = delete;
  FdGroup& operator=(const FdGroup&) = delete;
  ~FdGroup() {
    buf_desc_grp_unmap(&grp);
    buf_desc_grp_destroy(&grp);
  }

  std::vector<int> mapped() const {
    std::vector<int> flags;
    flags.reserve(kNum);
    for (int i = 0; i < kNum; ++i) flags.push_back(grp.desc[i].ptr ? grp.desc[i].mapped : -1);
    return flags;
  }

  static constexpr int kNum = 3;
  buf_desc_grp_t grp;

 private:
  MemFd files_[kNum]{MemFd{kFdSize}, MemFd{kFdSize}, MemFd{kFdSize}};
};

TEST(BufDescGrp, FailedMapUnmapsWhatItMapped) {
  FdGroup group;
  std::vector<void*> unmapped;
  const Intercept<SYL_munmap> munmap{[&](void* address, size_t size) {
    unmapped.push_back(address);
    return Intercept<SYL_munmap>::real(address, size);
  }};
  std::vector<void*> mapped;
  const Intercept<SYL_mmap> mmap{
      [&](void* address, size_t size, int prot, int flags, int fd, long offset) {
        mapped.push_back(Intercept<SYL_mmap>::real(address, size, prot, flags, fd, offset));
        return mapped.back();
      }};
  {
    const Fault fault{"SYL_mmap", 2};
    EXPECT_EQ(buf_desc_grp_map(&group.grp), 1);
  }
  EXPECT_EQ(mapped.size(), 2u);  // Those before the one that failed.
  EXPECT_EQ(unmapped, mapped);
  EXPECT_THAT(group.mapped(), ElementsAre(-1, -1, -1));

  EXPECT_EQ(buf_desc_grp_map(&group.grp), 0);
  EXPECT_THAT(group.mapped(), ElementsAre(1, 1, 1));
  EXPECT_EQ(buf_desc_grp_map(nullptr), 1);
}

TEST(BufDescGrp, FailedUnmapStopsAndLeavesTheRestForARetry) {
  FdGroup group;
  ASSERT_EQ(buf_desc_grp_map(&group.grp), 0);
  {
    const Fault fault{"SYL_munmap", 1};
    EXPECT_EQ(buf_desc_grp_unmap(&group.grp), -1);
  }
  EXPECT_THAT(group.mapped(), ElementsAre(-1, 1, 1));
  {
    const Fault fault{"SYL_munmap", 0};
    EXPECT_EQ(buf_desc_grp_unmap_range(&group.grp, 2, 3), -1);
  }
  EXPECT_EQ(buf_desc_grp_unmap_range(&group.grp, 2, 2), 0);
  EXPECT_EQ(buf_desc_grp_unmap_range(&group.grp, 4, 4), 0);  // Empty, though beyond the group.
  EXPECT_EQ(buf_desc_grp_unmap_range(&group.grp, 1, 4), 1);  // Beyond the group: nothing.
  EXPECT_THAT(group.mapped(), ElementsAre(-1, 1, 1));
  EXPECT_EQ(buf_desc_grp_unmap(&group.grp), 0);
  EXPECT_THAT(group.mapped(), ElementsAre(-1, -1, -1));
  EXPECT_EQ(buf_desc_grp_unmap(nullptr), 1);
  EXPECT_EQ(buf_desc_grp_unmap_range(nullptr, 0, 1), 1);
}

}  // namespace
}  // namespace mcnr::test
