// A C caller may store any int in an enumeration; the platform refuses those beyond the
// enumerators as it refuses the invalid ones it names (under the sanitizers, without reading them
// as enumerations out of their range).
#include "c_caller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// A work descriptor keeps its format and direction in a byte each: values beyond them must not
// turn into valid ones there.
TEST(CCaller, MovesOfFormatsOrDirectionsBeyondTheirEnumeratorsAreRefused) {
  constexpr uint16_t kW = 64, kH = 16;
  std::vector<uint8_t> frame(4096);
  auto* l2 = static_cast<uint8_t*>(nDmaWrapper_LockCache(0, 4096 + 4 * 64));
  ASSERT_NE(l2, nullptr);
  const t_DmaWrapper_DmaEngineHandle engine = c_caller_alloc_dma(eDmaWaitType_Polling);
  ASSERT_NE(engine, nullptr);
  const t_StDmaWrapper_FrameProp l2_frame{reinterpret_cast<uintptr_t>(l2), 8, kW, 256};
  const t_StDmaWrapper_FrameProp ddr{reinterpret_cast<uintptr_t>(frame.data()), kH, kW, kW};
  const auto prepared = [&](int format, int direction) {
    t_StDmaWrapper_WorkDescrip work{};
    c_caller_populate(&work, format, direction, &l2_frame, &ddr);
    const t_StDmaWrapper_PrepareParm prepare{1, &work, l2 + 4096, l2 + 4096 + 128, 64};
    return nDmaWrapper_Prepare(engine, &prepare) == 0;
  };
  ASSERT_TRUE(prepared(eDmaFmt_NV12, eDmaWrapper_DdrToL2));
  for (const int format :
       {eDmaFmt_NV12 + 0x100, -0x100 + eDmaFmt_NV12, 0x7fffff00 + eDmaFmt_NV12}) {
    EXPECT_FALSE(prepared(format, eDmaWrapper_DdrToL2)) << format;
  }
  for (const int direction : {eDmaWrapper_DdrToL2 + 0x100, eDmaWrapper_L2ToDdr + 0x100}) {
    EXPECT_FALSE(prepared(eDmaFmt_NV12, direction)) << direction;
  }
  EXPECT_EQ(nDmaWrapper_FreeDma(engine), 0);
  EXPECT_EQ(nDmaWrapper_UnlockCache(l2, 4096 + 4 * 64), 0);
}

}  // namespace
