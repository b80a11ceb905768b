// Buffers on a platform that cannot map file descriptors: this program is linked without the
// platform's mapping, so SYL_mmap and SYL_munmap are null addresses.
#include <gtest/gtest.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/buf_desc_grp.h>
#include <mcnr/platform/syl.h>

#include <array>

#include "foundation/buffer/memfd.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kSize = 4096;

TEST(BufDescWithoutMapping, FdOnlyBuffersFailAndKeepNoAddress) {
  ASSERT_FALSE(SYL_mmap);
  ASSERT_FALSE(SYL_munmap);
  const MemFd file{kSize};
  buf_desc_t desc;
  ASSERT_EQ(buf_desc_init(&desc, file.fd(), nullptr, kSize, 0, 0), 0);

  EXPECT_EQ(buf_desc_map(&desc), 1);
  EXPECT_EQ(desc.ptr, nullptr);
  EXPECT_EQ(desc.mapped, 0);

  // A buffer with an address needs no mapping, so it works as on any platform.
  std::array<uint8_t, kSize> memory{};
  ASSERT_EQ(buf_desc_init(&desc, file.fd(), memory.data(), kSize, 0, 0), 0);
  EXPECT_EQ(buf_desc_map(&desc), 0);
  EXPECT_EQ(buf_desc_unmap(&desc), 0);
  EXPECT_EQ(desc.ptr, memory.data());

  // A mapping that some earlier platform made cannot be undone here, and is kept.
  desc.mapped = 1;
  EXPECT_EQ(buf_desc_unmap(&desc), 1);
  EXPECT_EQ(desc.ptr, memory.data());
  EXPECT_EQ(desc.mapped, 1);
}

TEST(BufDescWithoutMapping, GroupsFailToMapWithNothingLeftMapped) {
  const MemFd file{kSize};
  std::array<buf_desc_t, 2> descs;
  std::array<uint8_t, kSize> memory{};
  ASSERT_EQ(buf_desc_init(&descs[0], -1, memory.data(), kSize, 0, 0), 0);
  ASSERT_EQ(buf_desc_init(&descs[1], file.fd(), nullptr, kSize, 0, 0), 0);
  buf_desc_grp_t group;
  ASSERT_EQ(buf_desc_grp_init(&group, descs.data(), descs.size()), 0);

  EXPECT_EQ(buf_desc_grp_map(&group), 1);
  EXPECT_EQ(group.desc[1].ptr, nullptr);
  EXPECT_EQ(group.desc[1].mapped, 0);
  buf_desc_grp_destroy(&group);
}

}  // namespace
}  // namespace mcnr::test
