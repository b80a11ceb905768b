// A thread pool that lives as long as its scope, for tests of the work that runs on one.
#pragma once

#include <gtest/gtest.h>
#include <mcnr/foundation/mcnr_thread_pool.h>

#include <cstdint>

namespace mcnr::test {

// `threads` workers, stacks from the group; a failed start fails the test.
class Pool {
 public:
  explicit Pool(uint32_t threads) {
    EXPECT_EQ(mcnr_thread_pool_init(&pool, threads, nullptr, 0), 0);
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() { mcnr_thread_pool_destroy(&pool); }

  mcnr_thread_pool_t pool;
};

}  // namespace mcnr::test
