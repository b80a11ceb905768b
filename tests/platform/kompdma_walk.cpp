/*
 * Copies a frame from one memory layout to another through two L2 buffers, with one engine reading
 * blocks in while the other writes the previous block out. The constructor reserves the L2 memory
 * and both engines, move() prepares the engines for a source and a destination, and walk_blocks()
 * keeps them in step. Both engines must be prepared before the walk and finished after it.
 */
#include "kompdma_walk.h"

#include <algorithm>

namespace mcnr::test {

DmaStream::DmaStream(t_eDmaFmt format, uint16_t max_block_width, uint16_t block_height)
    : max_block_width_{max_block_width}, block_height_{block_height} {
  const t_StDmaWrapper_RoiAlignInfo block{max_block_width, block_height};
  stride_ = static_cast<uint16_t>(nDmaWrapper_GetRecommendedIntermBufStride(format, block, 0));
  buffer_bytes_ = nDmaWrapper_GetRecommendedIntermBufSize(format, 0, block, 0, stride_);
  desc_bytes_ = nDmaWrapper_GetDescbuffsize(&format, 1);
  // Two block buffers come first, then four descriptor buffers: a ping and a pong for each engine.
  l2_bytes_ = 2 * buffer_bytes_ + 4 * desc_bytes_;
  l2_ = static_cast<uint8_t*>(nDmaWrapper_LockCache(0, l2_bytes_));
  read_ = hDmaWrapper_AllocDmaSpecifyWaitType(eDmaWaitType_Polling);
  write_ = hDmaWrapper_AllocDmaSpecifyWaitType(eDmaWaitType_Polling);
}

// The engines go before the L2 memory, which holds the descriptors they were given. Each check
// covers a constructor that got just some of its resources.
DmaStream::~DmaStream() {
  if (read_) nDmaWrapper_FreeDma(read_);
  if (write_) nDmaWrapper_FreeDma(write_);
  if (l2_) nDmaWrapper_UnlockCache(l2_, l2_bytes_);
}

int DmaStream::prepare(t_DmaWrapper_DmaEngineHandle engine, t_eDmaWrapper_TransationType direction,
                       const DmaWalk& walk, const DmaFrame& frame, uint8_t* desc_ping,
                       uint8_t* desc_pong) {
  const t_StDmaWrapper_FrameProp l2{.aAddr = reinterpret_cast<uintptr_t>(l2_),
                                    .u16H = block_height_,
                                    .u16W = max_block_width_,
                                    .u16Stride = stride_};
  const t_StDmaWrapper_FrameProp ddr{.aAddr = reinterpret_cast<uintptr_t>(frame.data),
                                     .u16H = walk.height,
                                     .u16W = walk.width,
                                     .u16Stride = frame.stride};
  t_StDmaWrapper_WorkDescrip work{};
  nDmaWrapper_WorkDescrip_populate(&work, walk.format, direction, &l2, &ddr, frame.komp, 0, 0);
  const t_StDmaWrapper_PrepareParm request{.u32NumOfWorkDesc = 1,
                                           .staWorkDesc = &work,
                                           .pPingDescBuf = desc_ping,
                                           .pPongDescBuf = desc_pong,
                                           .u32DescBufSize = desc_bytes_};
  return nDmaWrapper_Prepare(engine, &request);
}

int DmaStream::move(const DmaWalk& walk, const DmaFrame& src, const DmaFrame& dst) {
  uint8_t* const descs = l2_ + 2 * buffer_bytes_;
  // Descriptor buffers alternate between the engines: read takes the first and third, write the
  // second and fourth.
  if (int ret = prepare(read_, eDmaWrapper_DdrToL2, walk, src, descs, descs + 2 * desc_bytes_))
    return ret;
  if (int ret = prepare(write_, eDmaWrapper_L2ToDdr, walk, dst, descs + desc_bytes_,
                        descs + 3 * desc_bytes_)) {
    // The read engine is already prepared, so its frame is ended before giving up.
    nDmaWrapper_FinishFrame(read_);
    return ret;
  }
  const int walked = walk_blocks(walk);
  // Both frames are finished even when the walk failed; the walk's error is reported first, then
  // the read's, then the write's.
  const int read_finished = nDmaWrapper_FinishFrame(read_);
  const int write_finished = nDmaWrapper_FinishFrame(write_);
  return walked ? walked : read_finished ? read_finished : write_finished;
}

int DmaStream::walk_blocks(const DmaWalk& walk) {
  const int w = walk.block_width ? walk.block_width : walk.width;
  const int h = walk.block_height;
  const int columns = (walk.width + w - 1) / w;
  // Each half reaches one block row past the middle, so the two overlap. For 1080 rows in blocks
  // of 8, half_rows is 68: the top half covers block rows 0 to 68, the bottom half 67 to 134.
  const int half_rows = (walk.height / 2 + h - 1) / h;
  const int first_row = walk.portion == 2 ? half_rows - 1 : 0;
  const int end_row = walk.portion == 1 ? half_rows + 1 : (walk.height + h - 1) / h;

  int failure = 0;
  // Keeps the first error. Later calls in the same step still run, and the loops stop before the
  // next block.
  const auto check = [&](int ret) { failure = failure ? failure : ret; };
  bool write_running = false;
  int blocks = 0;
  t_StDmaWrapper_UpdateParm previous{};
  for (int c = 0; c < columns; ++c) {
    for (int r = first_row; r < end_row && !failure; ++r) {
      const int x = c * w;
      const int y = r * h;
      const t_StDmaWrapper_Roi roi{static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                   static_cast<uint16_t>(std::min(w, walk.width - x)),
                                   static_cast<uint16_t>(std::min(h, walk.height - y))};
      const t_StDmaWrapper_UpdateParm block{
          roi, reinterpret_cast<uintptr_t>(l2_ + (blocks % 2) * buffer_bytes_)};
      if (blocks == 0) {
        check(nDmaWrapper_Update(read_, &block));
        check(nDmaWrapper_Move(read_));
      } else {
        // The buffer about to be filled is the one the running write empties, so that write must
        // end first. At block 2, the write of block 0 from ping is awaited, then the read of block
        // 1 into pong; only then do reading block 2 into ping and writing block 1 from pong run
        // side by side.
        if (write_running) check(nDmaWrapper_Wait(write_));
        check(nDmaWrapper_Update(read_, &block));
        check(nDmaWrapper_Wait(read_));
        check(nDmaWrapper_Update(write_, &previous));
        check(nDmaWrapper_Move(read_));
        check(nDmaWrapper_Move(write_));
        write_running = true;
      }
      previous = block;
      ++blocks;
    }
  }
  if (failure) return failure;
  // The loop writes one block behind its reads, so the last block is still to be written. A walk
  // of a single block gets here with no write started.
  if (write_running) check(nDmaWrapper_Wait(write_));
  check(nDmaWrapper_Wait(read_));
  check(nDmaWrapper_Update(write_, &previous));
  check(nDmaWrapper_Move(write_));
  check(nDmaWrapper_Wait(write_));
  return failure;
}

}  // namespace mcnr::test
