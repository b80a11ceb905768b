// What the two generations of sessions share: the sizing and layout of the L2 area, and the move
// request of a conversion.
#pragma once

#include <mcnr/foundation/dma_app.h>
#include <mcnr/foundation/dma_frame_prop.h>
#include <mcnr/platform/kompdma.h>

#include <cstdint>
#include <optional>

namespace mcnr::dma {

// The sizes of a session's L2 area (see dma_app.h).
struct L2Partitions {
  int32_t desc_size;    // D
  int32_t buffer_size;  // B
  int32_t total;        // 2B + 4D, rounded up to 64
};

// The format of `prop`, whose code a caller may have set to any value.
t_eDmaFmt format_of(const t_StDmaApp2_FrameProp& prop);

// The smallest block the library walks `prop`'s frame in; nothing when it cannot tell, or tells
// an empty one.
std::optional<t_StDmaWrapper_RoiAlignInfo> min_block(const t_StDmaApp2_FrameProp& prop);

// How wide the blocks of a walk are before rounding: the frame, half of it or a quarter.
int32_t walk_width(const t_StDmaApp2_FrameProp& prop);

// A width of `prop`'s frame or blocks as its moves take it: a KOMP frame is walked in whole tiles
// of `min` (min_block).
int32_t moved_width(const t_StDmaApp2_FrameProp& prop, const t_StDmaWrapper_RoiAlignInfo& min,
                    int32_t width);

// The area that a session for `prop` needs; nothing for a geometry that cannot be sized.
std::optional<L2Partitions> l2_partitions(const t_StDmaApp2_FrameProp& prop);

// The buffers and descriptor areas of an area at `start`.
t_StDmaApp_tcm_info lay_out_l2(void* start, const L2Partitions& sizes);

// Moves the frame of `prop` through a session in a DMA_APP_MODE_, the transfer's result. A failed
// move is reported in four lines under `function`'s name.
int transfer(t_HandleDma_transfer handle, const t_StDmaApp_tcm_info& tcm,
             const t_StDmaApp2_FrameProp& prop, int32_t mode, const char* function);

}  // namespace mcnr::dma
