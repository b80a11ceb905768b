/*
 * Encodes a random NV12 frame into KOMP through a DmaStream, then reads ranges of luma rows back
 * with read_komp_luma and compares them with the linear source. The same encoded buffer then
 * serves the calls that must fail, and the header is damaged last because no read works after it.
 */
#include <gtest/gtest.h>
#include <mcnr/platform/kompdma.h>

#include <cstring>
#include <vector>

#include "kompdma/komp_luma.h"
#include "kompdma_walk.h"
#include "support/guarded_buffer.h"

namespace {

using mcnr::test::DmaStream;
using mcnr::test::DmaWalk;
using mcnr::test::GuardedBuffer;

// The optical-flow engine reads luma rows straight from a KOMP frame.
TEST(KompLuma, ReadsTheRowsThatWereEncoded) {
  constexpr uint16_t kW = 200, kH = 45, kStride = 200;
  // 45 luma rows plus 23 chroma rows, the odd height rounded up: 68 rows of 200 bytes.
  std::vector<uint8_t> linear(kStride * (kH + (kH + 1) / 2));
  mcnr::test::fill_random(linear, 4);
  const t_StDmaWrapper_FrameProp frame{0, kH, kW, kW};
  GuardedBuffer komp{nDmaWrapper_GetFramesize(eDmaFmt_NV12, &frame, 1), 1};
  DmaStream stream{eDmaFmt_NV12, kW, 8};
  ASSERT_EQ(stream.move(DmaWalk{eDmaFmt_NV12, kW, kH, 0, 8, 0}, {linear.data(), false, kStride},
                        {komp.data(), true, 0}),
            0);

  // With tiles 8 rows high, 13 + 20 starts inside the second tile row and ends on the first row of
  // the fifth; row 44 lies in a last tile row that holds just 5 rows of the frame.
  for (const auto& [first, rows] :
       {std::pair{0u, 45u}, {3u, 1u}, {8u, 7u}, {13u, 20u}, {44u, 1u}}) {
    SCOPED_TRACE(testing::Message() << "rows " << first << " + " << rows);
    GuardedBuffer out{kW * rows, 2};
    ASSERT_TRUE(
        kompdma::read_komp_luma(komp.data(), komp.size(), kW, kH, first, rows, out.data(), kW));
    EXPECT_EQ(std::memcmp(out.data(), &linear[first * kStride], kW * rows), 0);
  }

  std::vector<uint8_t> out(kW * 2);
  // Row 44 exists but row 45 does not, so the whole request fails.
  EXPECT_FALSE(kompdma::read_komp_luma(komp.data(), komp.size(), kW, kH, 44, 2, out.data(), kW));
  EXPECT_FALSE(
      kompdma::read_komp_luma(komp.data(), komp.size(), kW, kH, kH + 1, 1, out.data(), kW));
  // The luma plane alone is enough, one byte less is not.
  const uint32_t luma_bytes = nDmaWrapper_GetFramesize(eDmaFmt_NV12_Y, &frame, 1);
  EXPECT_TRUE(kompdma::read_komp_luma(komp.data(), luma_bytes, kW, kH, 44, 1, out.data(), kW));
  EXPECT_FALSE(kompdma::read_komp_luma(komp.data(), luma_bytes - 1, kW, kH, 44, 1, out.data(), kW));
  EXPECT_FALSE(kompdma::read_komp_luma(komp.data(), 1000, kW, kH, 0, 1, out.data(), kW));
  komp.data()[0] ^= 1;  // No longer a header.
  EXPECT_FALSE(kompdma::read_komp_luma(komp.data(), komp.size(), kW, kH, 0, 1, out.data(), kW));
}

}  // namespace
