// The engines' order through a frame: the read of block k overlaps the write of block k - 1, and a
// buffer is refilled only after the write that empties it has been waited for.
#include <mcnr/platform/kompdma.h>

#include <cstdint>

#include "foundation/dma/dma_transfer_internal.h"
#include "foundation/dma/dma_transfer_walk.h"

namespace mcnr::dma {
namespace {

// The two engines of a move, each call reporting whether the engine did what it was told. Calls to
// a missing write engine do nothing and succeed.
class Engines {
 public:
  Engines(const SessionCb& session, const t_StDmaTransfer_MoveParm& parm, Overlaps overlaps)
      : session_{session}, parm_{parm}, walk_{walk_geometry(parm)}, overlaps_{overlaps} {}

  int64_t blocks() const { return walk_.blocks(); }

  bool update_read(int64_t k) {
    return update(session_.dmaRdWrapper, read_block(walk_, k, overlaps_), k);
  }
  bool update_write(int64_t k) {
    return !session_.dmaWrWrapper || update(session_.dmaWrWrapper, write_block(walk_, k), k);
  }
  bool move_read() { return nDmaWrapper_Move(session_.dmaRdWrapper) == 0; }
  bool move_write() {
    return !session_.dmaWrWrapper || nDmaWrapper_Move(session_.dmaWrWrapper) == 0;
  }
  bool wait_read() { return nDmaWrapper_Wait(session_.dmaRdWrapper) == 0; }
  bool wait_write() {
    return !session_.dmaWrWrapper || nDmaWrapper_Wait(session_.dmaWrWrapper) == 0;
  }

 private:
  // Block k goes through the ping buffer when k is even and through the pong buffer when it is odd,
  // on both sides: a block is written out of the buffer it was read into.
  uintptr_t buffer(int64_t k) const {
    return k % 2 == 0 ? parm_.addrL2PhysAddr_IntermBufPing : parm_.addrL2PhysAddr_IntermBufPong;
  }

  // One update per plane; the move has one plane per side.
  bool update(t_DmaWrapper_DmaEngineHandle engine, t_StDmaWrapper_Roi roi, int64_t k) const {
    const t_StDmaWrapper_UpdateParm updates[DMA_WRAPPER_MAX_WORK_DESC] = {
        {.stRoi = roi, .aCacheAddr = buffer(k)}};
    return nDmaWrapper_Update(engine, updates) == 0;
  }

  const SessionCb& session_;
  const t_StDmaTransfer_MoveParm& parm_;
  const WalkGeometry walk_;
  const Overlaps overlaps_;
};

bool start(Engines& engines) {
  return engines.update_read(0) && engines.update_write(0) && engines.move_read();
}

// Block k starts into one buffer while block k - 1 leaves the other.
bool step(Engines& engines, int64_t k) {
  const bool write_running = k > 1;
  return (!write_running || engines.wait_write()) && engines.update_read(k) &&
         engines.wait_read() && engines.move_read() && engines.move_write() &&
         engines.update_write(k);
}

// The last block leaves L2.
bool end(Engines& engines) {
  const bool write_running = engines.blocks() > 1;
  return (!write_running || engines.wait_write()) && engines.wait_read() && engines.move_write() &&
         engines.wait_write();
}

}  // namespace

int walk_frame(const SessionCb& session, const t_StDmaTransfer_MoveParm& parm, Overlaps overlaps) {
  Engines engines{session, parm, overlaps};
  if (!start(engines)) return -1;
  for (int64_t k = 1; k < engines.blocks(); ++k) {
    if (!step(engines, k)) return -1;
  }
  return end(engines) ? 0 : -1;
}

}  // namespace mcnr::dma
