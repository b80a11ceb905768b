// Drives a read and a write engine through one frame, block by block through ping and pong, in the
// order the DMA transfer layer keeps.
#pragma once

#include <mcnr/platform/kompdma.h>

#include <cstdint>

namespace mcnr::test {

// One side of a move: a frame in memory.
struct DmaFrame {
  uint8_t* data;
  bool komp;
  uint16_t stride;  // Of a linear frame.
};

struct DmaWalk {
  t_eDmaFmt format = eDmaFmt_NV12;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t block_width = 0;  // 0: the whole width.
  uint16_t block_height = 8;
  int portion = 0;  // 0 the whole frame, 1 the top half, 2 the bottom half.
};

// Two engines and the L2 of one stream, for blocks up to `max_block_width` x `block_height`.
class DmaStream {
 public:
  DmaStream(t_eDmaFmt format, uint16_t max_block_width, uint16_t block_height);
  DmaStream(const DmaStream&) = delete;
  DmaStream& operator=(const DmaStream&) = delete;
  ~DmaStream();

  bool ok() const { return read_ && write_ && l2_; }

  // 0, or the first failure of an engine.
  int move(const DmaWalk& walk, const DmaFrame& src, const DmaFrame& dst);

  t_DmaWrapper_DmaEngineHandle read_engine() const { return read_; }
  t_DmaWrapper_DmaEngineHandle write_engine() const { return write_; }
  // The ping buffer, which takes a frame's first block, and its stride.
  const uint8_t* l2_ping() const { return l2_; }
  uint16_t l2_stride() const { return stride_; }

 private:
  int prepare(t_DmaWrapper_DmaEngineHandle engine, t_eDmaWrapper_TransationType direction,
              const DmaWalk& walk, const DmaFrame& frame, uint8_t* desc_ping, uint8_t* desc_pong);
  int walk_blocks(const DmaWalk& walk);

  t_DmaWrapper_DmaEngineHandle read_ = nullptr;
  t_DmaWrapper_DmaEngineHandle write_ = nullptr;
  uint8_t* l2_ = nullptr;
  uint32_t l2_bytes_ = 0;
  uint32_t buffer_bytes_ = 0;
  uint32_t desc_bytes_ = 0;
  uint16_t stride_ = 0;
  uint16_t max_block_width_;
  uint16_t block_height_;
};

}  // namespace mcnr::test
