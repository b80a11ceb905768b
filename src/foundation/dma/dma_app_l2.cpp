// The L2 area of a session: two sets of block buffers and, for each, both engines' descriptors.
#include <mcnr/platform/kompdma.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "foundation/dma/dma_app_internal.h"
#include "foundation/dma/dma_transfer_internal.h"
#include "foundation/os/align.h"

namespace mcnr::dma {
namespace {

constexpr uint64_t kAreaAlignment = 64;
constexpr int kBufferSets = 2;      // Ping and pong.
constexpr int kDescriptorSets = 4;  // Read and write engine, for ping and for pong.

// The stride that the moves of `prop`'s frame give its block buffers, from the widths the move
// request carries, so that the buffers are sized for the blocks that the moves put in them. A
// frame stride that cannot hold a row, none or one below the width, moves nothing: the session
// is then sized with the library's stride.
std::optional<uint16_t> buffer_stride(const t_StDmaApp2_FrameProp& prop,
                                      const t_StDmaWrapper_RoiAlignInfo& min) {
  const int32_t block_width = moved_width(prop, min, walk_width(prop));
  if (prop.u16Stride <= 0 || prop.u16W > prop.u16Stride) {
    return recommended_l2_stride(format_of(prop), prop.u16FormatisKOMP, block_width);
  }
  return l2_buffer_stride(format_of(prop), prop.u16FormatisKOMP, moved_width(prop, min, prop.u16W),
                          block_width, prop.u16Stride);
}

}  // namespace

t_eDmaFmt format_of(const t_StDmaApp2_FrameProp& prop) { return dma_format(prop.u16Format); }

std::optional<t_StDmaWrapper_RoiAlignInfo> min_block(const t_StDmaApp2_FrameProp& prop) {
  t_StDmaWrapper_RoiAlignInfo min{};
  if (nDmaWrapper_GetMinRoiSize(format_of(prop), prop.u16FormatisKOMP, &min) != 0) {
    return std::nullopt;
  }
  if (min.u16W == 0 || min.u16H == 0) return std::nullopt;
  return min;
}

int32_t walk_width(const t_StDmaApp2_FrameProp& prop) {
  switch (prop.u16int_l2_width_sel) {
    case DMA_L2_WIDTH_HALF:
      return prop.u16W / 2;
    case DMA_L2_WIDTH_QUARTER:
      return prop.u16W / 4;
    default:
      return prop.u16W;
  }
}

std::optional<L2Partitions> l2_partitions(const t_StDmaApp2_FrameProp& prop) {
  const int64_t planes = std::max(prop.u16Src, prop.u16Dst);
  if (prop.u16W <= 0 || prop.u16H <= 0 || planes == 0 || planes > DMA_MAX_PLANES) {
    return std::nullopt;
  }
  const std::optional<t_StDmaWrapper_RoiAlignInfo> min = min_block(prop);
  if (!min) return std::nullopt;

  const int64_t block_width = align_up(walk_width(prop), min->u16W);
  if (block_width == 0 || block_width > UINT16_MAX) return std::nullopt;
  const t_StDmaWrapper_RoiAlignInfo block{.u16W = static_cast<uint16_t>(block_width),
                                          .u16H = min->u16H};
  const std::optional<uint16_t> stride = buffer_stride(prop, *min);
  if (!stride) return std::nullopt;

  const t_eDmaFmt format = format_of(prop);
  const uint64_t buffer = nDmaWrapper_GetRecommendedIntermBufSize(
      format, prop.u16UsePixelPadding, block, prop.u16FormatisKOMP, *stride);
  const uint64_t descriptors = nDmaWrapper_GetDescbuffsize(&format, 1);
  if (buffer == 0 || descriptors == 0) return std::nullopt;

  const uint64_t buffers = buffer * planes;
  const uint64_t descs = descriptors * planes;
  const uint64_t total = align_up(kBufferSets * buffers + kDescriptorSets * descs, kAreaAlignment);
  if (total > INT32_MAX) return std::nullopt;
  return L2Partitions{.desc_size = static_cast<int32_t>(descs),
                      .buffer_size = static_cast<int32_t>(buffers),
                      .total = static_cast<int32_t>(total)};
}

t_StDmaApp_tcm_info lay_out_l2(void* start, const L2Partitions& sizes) {
  auto* area = static_cast<uint8_t*>(start);
  const int32_t b = sizes.buffer_size;
  const int32_t d = sizes.desc_size;
  return {.pVAddr_tcm_buffer_ping = area,
          .pVAddr_tcm_buffer_pong = area + b,
          .pVAddr_tcm_desc_ping = area + 2 * b,
          .pVAddr_tcm_desc_pong = area + 2 * b + 2 * d,
          .tcm_buffer_size = b,
          .tcm_desc_size = d,
          .tcm_total_l2lock_size = sizes.total,
          .region_tcm = 0};
}

}  // namespace mcnr::dma
