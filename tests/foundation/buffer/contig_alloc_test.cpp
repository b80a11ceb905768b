/*
 * Checks the contiguous allocator and the descriptors built on it by watching the platform's
 * memory regions. RegionWatch passes creation and deletion on to the real functions and records
 * them, so a test can match what was deleted with what was created. An allocation is one region,
 * whose first page is a header and whose second page is where the caller's bytes start. Sizes are
 * tested up to the 32-bit limit, and failures are injected into the platform calls to show that no
 * region is left behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/zentara_contig_alloc.h>
#include <mcnr/platform/nuko.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/interpose.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kPage = 4096;

// Records the regions that are made and deleted, and what they were made of.
struct RegionWatch {
  struct Created {
    nuko_mem_region_t region;
    size_t size;
    // A copy of the attributes as requested. The address is not taken from here but asked of the
    // region, by virtual_address().
    nuko_mem_region_attr_t attr;
  };
  std::vector<Created> created;
  std::vector<nuko_mem_region_t> deleted;

  Intercept<nuko_mem_region_create> create{[this](nuko_mem_region_t* region, size_t size,
                                                  nuko_mem_pool_t pool,
                                                  const nuko_mem_region_attr_t* attr) {
    const int ret = Intercept<nuko_mem_region_create>::real(region, size, pool, attr);
    // Only a successful creation is recorded, as the handle means nothing otherwise.
    if (ret == NUKO_EOK) created.push_back({*region, size, *attr});
    return ret;
  }};
  Intercept<nuko_mem_region_delete> remove{[this](nuko_mem_region_t region) {
    deleted.push_back(region);
    return Intercept<nuko_mem_region_delete>::real(region);
  }};
};

// Asks the live region for its address, so it has to be called before contig_free. Gives null if
// the query fails.
void* virtual_address(nuko_mem_region_t region) {
  nuko_mem_region_attr_t attr;
  return nuko_mem_region_attr_get(region, &attr) == NUKO_EOK ? attr.virtaddr : nullptr;
}

// The size is rounded up to whole pages and one page is added: 4097 bytes take 8192 plus 4096,
// three pages. Zero bytes still take the header page, and the pointer returned is then the end of
// the region.
TEST(ContigAlloc, RegionIsAHeaderPageAndTheBytesInWholePages) {
  const struct {
    uint32_t size;
    size_t region;
  } cases[] = {{0, kPage},
               {1, 2 * kPage},
               {kPage, 2 * kPage},
               {kPage + 1, 3 * kPage},
               {5 * kPage - 1, 6 * kPage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    RegionWatch regions;
    auto* bytes = static_cast<uint8_t*>(contig_alloc(c.size));
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(regions.created.size(), 1u);
    const auto& made = regions.created[0];
    EXPECT_EQ(made.size, c.region);
    EXPECT_EQ(made.attr.perms, NUKO_PERM_READ | NUKO_PERM_WRITE);
    EXPECT_EQ(made.attr.cache_mode, NUKO_MEM_CACHE_WRITETHROUGH_NONL2CACHEABLE);
    EXPECT_EQ(bytes, static_cast<uint8_t*>(virtual_address(made.region)) + kPage);
    // Touches every byte asked for, so a mapping that is too short would fault.
    std::memset(bytes, 0xa5, c.size);

    contig_free(bytes);
    EXPECT_THAT(regions.deleted, ElementsAre(made.region));
  }
  contig_free(nullptr);
}

TEST(ContigAlloc, RefusesARegionBeyond32Bits) {
  size_t largest = 0;
  {
    const Intercept<nuko_mem_region_create> create{[&](auto*, size_t size, auto, auto*) {
      // Shows that the request got past the size check and reached the platform, so the null
      // result comes from NUKO_EMEM.
      largest = size;
      return NUKO_EMEM;  // Spares the test 4 GiB.
    }};
    const LogCapture log;
    // 0xFFFFE000 bytes, already whole pages, and the header make 0xFFFFF000, the largest page
    // multiple that 32 bits hold.
    EXPECT_EQ(contig_alloc(UINT32_MAX - 2 * kPage + 1), nullptr);
  }
  EXPECT_EQ(largest, UINT32_MAX - kPage + 1);

  // The first is one byte above the limit: 0xFFFFE001 rounds up to 0xFFFFF000, and the header
  // makes it 2^32. In 32 bits that would wrap to 0, and UINT32_MAX would wrap in the rounding
  // already.
  for (const uint32_t size : {UINT32_MAX - 2 * kPage + 2, UINT32_MAX - kPage, UINT32_MAX}) {
    SCOPED_TRACE(size);
    const RegionWatch regions;
    EXPECT_EQ(contig_alloc(size), nullptr);
    EXPECT_EQ(contig_alloc_uncached(size), nullptr);
    EXPECT_THAT(regions.created, IsEmpty());
  }
}

TEST(ContigAlloc, FailuresCreateNothingOrDeleteWhatWasCreated) {
  const struct {
    const char* function;
    // The one line expected in the log, or null where the failure is silent.
    const char* line;
  } cases[] = {
      {"nuko_mem_pool_attach", "Failed to attach the DDR memory region. The error code is: 1.\n"},
      {"nuko_mem_region_create",
       "Failed to create the DDR memory region mapping. The error code is: 2.\n"},
      {"nuko_mem_region_attr_get", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    RegionWatch regions;
    LogCapture log;
    {
      const Fault fault{c.function};
      EXPECT_EQ(contig_alloc(kPage), nullptr);
      // Confirms that the null result came from this function's failure and not from an earlier
      // one.
      EXPECT_EQ(fault.struck(), c.function);
    }
    if (c.line) {
      EXPECT_THAT(log.take(), ElementsAre(c.line));
    } else {
      EXPECT_THAT(log.take(), IsEmpty());
    }
    ASSERT_LE(regions.created.size(), 1u);
    // A recorded region must have been deleted by the failing call itself, since the caller got no
    // pointer to free. With none recorded, a delete would be of something that was never made.
    if (!regions.created.empty()) {
      EXPECT_THAT(regions.deleted, ElementsAre(regions.created[0].region));
    } else {
      EXPECT_THAT(regions.deleted, IsEmpty());
    }
  }
}

TEST(ContigAlloc, DescriptorsHaveNoFd) {
  using Init = int (*)(buf_desc_t*, uint32_t);
  for (const Init init : {buf_desc_contig_alloc_init, buf_desc_contig_alloc_uncached_init}) {
    RegionWatch regions;
    // Left uninitialised, so the init has to set every field checked below.
    buf_desc_t desc;
    ASSERT_EQ(init(&desc, 3 * kPage), 0);
    EXPECT_EQ(desc.fd, -1);
    EXPECT_EQ(desc.size, 3 * kPage);
    EXPECT_EQ(desc.mapped, 0);
    EXPECT_EQ(buf_desc_map(&desc), 0);  // Nothing to map.
    buf_desc_contig_alloc_destroy(&desc);
    EXPECT_EQ(regions.deleted.size(), 1u);
    EXPECT_EQ(buf_desc_is_null(&desc), 1);

    {
      const Fault fault{"nuko_mem_region_create"};
      LogCapture log;
      EXPECT_EQ(init(&desc, kPage), 1);
    }
    EXPECT_EQ(buf_desc_is_null(&desc), 1);
    // Must be harmless on the null descriptor: the count of deletions stays at the one from the
    // first destroy.
    buf_desc_contig_alloc_destroy(&desc);
    EXPECT_EQ(regions.deleted.size(), 1u);
    EXPECT_EQ(init(nullptr, kPage), 1);
    // Still only the region of the first init, as neither the failed init nor the null descriptor
    // adds one.
    EXPECT_EQ(regions.created.size(), 1u);
  }
}

}  // namespace
}  // namespace mcnr::test
