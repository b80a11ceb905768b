// The state of one engine, and the work of one block.
#pragma once

#include <mcnr/platform/kompdma.h>

#include <atomic>
#include <cstdint>

#include "komp_rect.h"

namespace kompdma {

// What a descriptor area holds for one work descriptor: the frame and the block last aimed.
struct HwDesc {
  uint32_t magic;
  t_StDmaWrapper_WorkDescrip work;
  t_StDmaWrapper_UpdateParm block;
};
static_assert(sizeof(HwDesc) <= DMA_WRAPPER_HW_DESC_BYTES);

constexpr uint32_t kHwDescMagic = 0x4b444d41;

// Moves one block of one work descriptor, which Prepare and Update have checked. Returns false when
// a tile does not decode.
bool move_block(const HwDesc& desc, TileCounts& counts);

// Writes the headers of a KOMP frame that a work descriptor wrote.
void finish_komp_frame(const t_StDmaWrapper_WorkDescrip& work);

// Whether a KOMP frame to be read carries the headers of its geometry.
bool komp_frame_has_headers(const t_StDmaWrapper_WorkDescrip& work);

}  // namespace kompdma

// Used by one thread at a time, but for `taken`, which the pool hands out.
struct DmaWrapper_Engine {
  std::atomic<bool> taken;

  bool frame_open;
  bool running;  // A block moved and not waited for.
  bool failed;   // A block of the frame failed.
  bool aimed;    // A block updated and not moved.
  int result;    // Of the block running.
  uint32_t num_desc;
  uint8_t direction;
  uint8_t* areas[2];  // Ping, pong.
  uint32_t next_area;
  uint32_t aimed_area;
  kompdma::HwDesc desc[DMA_WRAPPER_MAX_WORK_DESC];
  kompdma::TileCounts counts;
  kompdma::TileCounts last_counts;
};

namespace kompdma {

// The engine a handle names, when it is taken; null for any other handle.
DmaWrapper_Engine* taken_engine(t_DmaWrapper_DmaEngineHandle handle);

// Ends a frame, whatever state it is in.
void close_frame(DmaWrapper_Engine& engine);

}  // namespace kompdma
