// The pieces of a frame move, shared by the files of the transfer layer, and the stride of its
// block buffers, which the sessions size their L2 areas by.
#pragma once

#include <mcnr/foundation/dma_transfer.h>
#include <mcnr/platform/kompdma.h>

#include <cstdint>
#include <optional>

#include "foundation/os/enum_code.h"

namespace mcnr::dma {

// The format that `code` names; eDmaFmt_Invalid, which the library refuses, for one that names
// none.
inline t_eDmaFmt dma_format(int code) {
  return named_or_none(code, eDmaFmt_RawData, eDmaFmt_Invalid);
}

// What a transfer handle points to.
struct SessionCb {
  t_DmaWrapper_DmaEngineHandle dmaRdWrapper;
  t_DmaWrapper_DmaEngineHandle dmaWrWrapper;  // Null without a write engine.
};

// The extra columns and rows read beyond a block: the move's own.
struct Overlaps {
  uint16_t x;
  uint16_t y;
};

// L2 strides are multiples of this, and must still fit 16 bits.
constexpr uint32_t kL2StrideAlignment = 256;

// The stride of a move's block buffers, the same on both sides: the frame's when one block
// `block_width` wide spans the frame; else the one the library recommends for blocks that wide.
// Rounded up to kL2StrideAlignment; nothing when there is none or it leaves 16 bits.
std::optional<uint16_t> l2_buffer_stride(t_eDmaFmt format, int komp, int64_t frame_width,
                                         int64_t block_width, int64_t frame_stride);
// The library's stride for blocks `block_width` wide, rounded the same way.
std::optional<uint16_t> recommended_l2_stride(t_eDmaFmt format, int komp, int64_t block_width);

// The library's failure of a preparation, which ends a move at once.
constexpr int kPrepareFailed = -1;

// Whether a request keeps to the limits of the walk (see dma_transfer.h).
bool move_within_limits(const t_StDmaTransfer_MoveParm& parm);

// Prepare one engine for the frame and return the library's result. `format` is the one the
// engine's DDR side is described in.
int prepare_read(const SessionCb& session, const t_StDmaTransfer_MoveParm& parm, t_eDmaFmt format,
                 Overlaps overlaps);
int prepare_write(const SessionCb& session, const t_StDmaTransfer_MoveParm& parm, t_eDmaFmt format,
                  Overlaps overlaps);

// Moves every block of the prepared frame through both engines. 0, or -1 as soon as an engine
// fails; the frames are left for the caller to finish.
int walk_frame(const SessionCb& session, const t_StDmaTransfer_MoveParm& parm, Overlaps overlaps);

// The destination stride that linear-to-linear moves take in place of the request's; 0 for none.
uint16_t dst_stride_override();

}  // namespace mcnr::dma
