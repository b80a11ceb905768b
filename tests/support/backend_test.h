#pragma once

#include <gtest/gtest.h>

#include "support/machine.h"

namespace mcnr::test {

// The fixture of tests that run once per back end. One that the CPU lacks is reported as skipped.
class BackendTest : public testing::TestWithParam<zsu::Backend> {
 protected:
  void SetUp() override {
    if (!cpu_has(GetParam())) GTEST_SKIP() << "This CPU lacks " << backend_name(GetParam());
  }

 private:
  UseBackend backend_{GetParam()};
};

}  // namespace mcnr::test

#define INSTANTIATE_FOR_BACKENDS(Fixture)                                       \
  INSTANTIATE_TEST_SUITE_P(, Fixture, testing::ValuesIn(mcnr::test::kBackends), \
                           [](const auto& test) { return mcnr::test::backend_name(test.param); })
