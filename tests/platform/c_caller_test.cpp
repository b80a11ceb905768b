// A C caller may store any int in an enumeration; the platform refuses those beyond the
// enumerators as it refuses the invalid ones it names (under the sanitizers, without reading them
// as enumerations out of their range).
#include "c_caller.h"

#include <gtest/gtest.h>

namespace {

TEST(CCaller, EnumerationsBeyondTheirEnumeratorsAreRefused) {
  ASSERT_EQ(c_caller_framesize(eDmaFmt_NV12_Y, 64, 64, 64), 64u * 64);
  for (const int format : {-1, eDmaFmt_MAX + 1, 200, 0x7fffffff}) {
    EXPECT_TRUE(c_caller_refused_everywhere(format)) << format;
  }

  const t_DmaWrapper_DmaEngineHandle engine = c_caller_alloc_dma(eDmaWaitType_Polling);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(nDmaWrapper_FreeDma(engine), 0);
  for (const int wait_type : {-1, eDmaWaitType_Invalid + 1, 200}) {
    EXPECT_EQ(c_caller_alloc_dma(wait_type), nullptr) << wait_type;
  }

  ofeImageInfo info{};
  ASSERT_EQ(c_caller_query_image_info(OFE_COLORFORMAT_GRAY_8BIT, &info), OFE_SUCCESS);
  for (const int format : {-1, OFE_COLORFORMAT_GRAY_KOMP + 1, 200}) {
    EXPECT_EQ(c_caller_query_image_info(format, &info), OFE_ERR_UNSUPPORTED) << format;
  }
}

}  // namespace
