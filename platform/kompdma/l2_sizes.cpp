// The sizes of L2 buffers and descriptor areas.
#include <mcnr/platform/kompdma.h>

#include "enum_value.h"
#include "formats.h"
#include "komp_layout.h"

namespace kompdma {
namespace {

constexpr uint32_t kL2StrideAlignment = 256;
constexpr uint16_t kLinearMinBlock = 2;  // A chroma pair, and the two luma rows of a chroma row.
constexpr uint32_t kPaddedSampleFactor = 2;

// Works for any nonzero unit, not just powers of two: 1920 with a unit of 256 gives 2175 / 256 = 8
// units, so 2048.
constexpr uint64_t align_up(uint64_t value, uint32_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace
}  // namespace kompdma

using namespace kompdma;

int nDmaWrapper_GetMinRoiSize(t_eDmaFmt format, int komp, t_StDmaWrapper_RoiAlignInfo* size) {
  if (!size || !traits_of(platform::enum_value(format))) return -1;
  if (komp) {
    *size = {.u16W = kWidthAlignment, .u16H = kHeightAlignment};
  } else {
    *size = {.u16W = kLinearMinBlock, .u16H = kLinearMinBlock};
  }
  return 0;
}

uint32_t nDmaWrapper_GetRecommendedIntermBufStride(t_eDmaFmt format,
                                                   t_StDmaWrapper_RoiAlignInfo block,
                                                   int /*komp*/) {
  const FormatTraits* traits = traits_of(platform::enum_value(format));
  // 0 stands for failure here and in the two size functions below.
  if (!traits || block.u16W == 0) return 0;
  return align_up(row_bytes(block.u16W, *traits), kL2StrideAlignment);
}

uint32_t nDmaWrapper_GetRecommendedIntermBufSize(t_eDmaFmt format, int pad16,
                                                 t_StDmaWrapper_RoiAlignInfo block, int /*komp*/,
                                                 uint16_t stride) {
  const FormatTraits* traits = traits_of(platform::enum_value(format));
  if (!traits || block.u16W == 0 || block.u16H == 0) return 0;
  // The stride is checked against the unpadded row; padding then doubles the total, not the
  // stride.
  if (stride < row_bytes(block.u16W, *traits)) return 0;
  const uint32_t factor = pad16 ? kPaddedSampleFactor : 1;
  // Widening the stride first makes the whole product 64-bit, so the next line can see an
  // overflow: 65535 x 65535 x 2 is more than 32 bits hold.
  const uint64_t bytes = uint64_t{stride} * l2_rows(block.u16H, *traits) * factor;
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

uint32_t nDmaWrapper_GetDescbuffsize(const t_eDmaFmt* formats, uint32_t count) {
  // The cap comes before the loop, as it bounds how many entries of `formats` are read.
  if (!formats || count == 0 || count > DMA_WRAPPER_MAX_WORK_DESC) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    // One unknown format refuses the whole request rather than being left out of the count.
    if (!traits_of(platform::enum_value(formats[i]))) return 0;
  }
  return count * DMA_WRAPPER_HW_DESC_BYTES;
}
