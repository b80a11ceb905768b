// What the tests of the DMA layers share: frames to convert, and a watch over the engines and the
// locked L2 that the library hands out.
#pragma once

#include <mcnr/foundation/dma_frame_prop.h>
#include <mcnr/platform/kompdma.h>

#include <cstdint>
#include <set>
#include <vector>

#include "support/interpose.h"

namespace mcnr::test {

// A linear NV12 frame: `height` luma rows, then `height` / 2 chroma rows, all `stride` bytes apart,
// filled with noise.
struct LinearFrame {
  LinearFrame(uint32_t frame_width, uint32_t frame_height, uint32_t frame_stride, uint32_t seed);

  uint32_t width;
  uint32_t height;
  uint32_t stride;
  std::vector<uint8_t> bytes;

  // Whether the visible pixels of both planes equal those of `other`; the padding is not compared.
  bool same_pixels(const LinearFrame& other) const;
};

// The bytes of a KOMP frame of the given size.
uint32_t komp_frame_bytes(uint32_t width, uint32_t height);

// A frame-property record for the session layer: one plane each side, KOMP NV12, full width,
// whole frame.
t_StDmaApp2_FrameProp komp_prop(uint32_t width, uint32_t height, uint32_t stride);

// While it lives, counts the engines and the locked L2 areas that are out.
class ResourceWatch {
 public:
  ResourceWatch();

  size_t engines() const { return engines_.size(); }
  size_t l2_areas() const { return l2_.size(); }
  size_t frees() const { return frees_; }
  size_t unlocks() const { return unlocks_; }
  std::vector<uint32_t> locked_bytes;  // Of every lock, in order.

 private:
  std::set<t_DmaWrapper_DmaEngineHandle> engines_;
  std::set<void*> l2_;
  size_t frees_ = 0;
  size_t unlocks_ = 0;
  Intercept<hDmaWrapper_AllocDmaSpecifyWaitType> alloc_;
  Intercept<nDmaWrapper_FreeDma> free_;
  Intercept<nDmaWrapper_LockCache> lock_;
  Intercept<nDmaWrapper_UnlockCache> unlock_;
};

}  // namespace mcnr::test
