/*
 * Builds noise frames and KOMP property records, and watches four DMA wrapper calls. Each hook of
 * ResourceWatch passes its call on to the real function and updates a set or counter around it, so
 * a test can read what is still held after a failure.
 */
#include "dma_fixtures.h"

#include <mcnr/foundation/image_fmt_def.h>

#include <cstring>

#include "support/guarded_buffer.h"

namespace mcnr::test {

LinearFrame::LinearFrame(uint32_t frame_width, uint32_t frame_height, uint32_t frame_stride,
                         uint32_t seed)
    : width{frame_width},
      height{frame_height},
      stride{frame_stride},
      bytes(size_t{frame_stride} * frame_height * 3 / 2) {
  fill_random(bytes, seed);
}

// Compares `width` bytes in each of height * 3 / 2 rows, 192 rows for a height of 128. The strides
// may differ, but `other` must be at least as wide and high as this frame, since its own size is
// not looked at.
bool LinearFrame::same_pixels(const LinearFrame& other) const {
  const uint32_t rows = height * 3 / 2;
  for (uint32_t row = 0; row < rows; ++row) {
    if (std::memcmp(&bytes[size_t{row} * stride], &other.bytes[size_t{row} * other.stride],
                    width) != 0) {
      return false;
    }
  }
  return true;
}

uint32_t komp_frame_bytes(uint32_t width, uint32_t height) {
  uint32_t bytes = 0;
  zr_appv1_image_dsp_utils_get_komp_frame_size(IMAGE_FMT_NV12_KOMP, width, height, &bytes);
  return bytes;
}

t_StDmaApp2_FrameProp komp_prop(uint32_t width, uint32_t height, uint32_t stride) {
  t_StDmaApp2_FrameProp prop{};
  prop.u16Src = 1;
  prop.u16Dst = 1;
  prop.u16H = static_cast<int16_t>(height);
  prop.u16W = static_cast<int16_t>(width);
  prop.u16Stride = static_cast<int16_t>(stride);
  prop.u16Format = eFmt_NV12;
  prop.u16FormatisKOMP = 1;
  return prop;
}

// The release hooks erase a handle before the real call, so it counts as returned even when that
// call fails. A failed lock still records its size.
ResourceWatch::ResourceWatch()
    : alloc_{[this](t_EDma_WaitType type) {
        auto engine = Intercept<hDmaWrapper_AllocDmaSpecifyWaitType>::real(type);
        if (engine) engines_.insert(engine);
        return engine;
      }},
      free_{[this](t_DmaWrapper_DmaEngineHandle engine) {
        ++frees_;
        engines_.erase(engine);
        return Intercept<nDmaWrapper_FreeDma>::real(engine);
      }},
      lock_{[this](uint32_t reserved, uint32_t bytes) {
        void* area = Intercept<nDmaWrapper_LockCache>::real(reserved, bytes);
        locked_bytes.push_back(bytes);
        if (area) l2_.insert(area);
        return area;
      }},
      unlock_{[this](void* address, uint32_t bytes) {
        ++unlocks_;
        l2_.erase(address);
        return Intercept<nDmaWrapper_UnlockCache>::real(address, bytes);
      }} {}

}  // namespace mcnr::test
