// Frames as the library takes them: NV12, with rows aligned for its vector unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mcnr::denoise {

// Luma rows, then rows of interleaved U and V, all `stride` bytes apart and without a gap between
// the planes. Width and height are even.
struct Nv12Layout {
  int width;
  int height;
  uint32_t stride;

  uint32_t luma_bytes() const { return stride * height; }
  uint32_t chroma_bytes() const { return stride * (height / 2); }
  uint32_t size() const { return luma_bytes() + chroma_bytes(); }
};

// The library filters a frame in place when its rows start on 128-byte boundaries, and copies
// it first otherwise.
Nv12Layout nv12_layout(int width, int height);

// Memory on a page boundary, which also serves the library's scratch buffers.
class AlignedBytes {
 public:
  explicit AlignedBytes(size_t size);

  uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  explicit operator bool() const { return bytes_ != nullptr; }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const;
  };
  std::unique_ptr<uint8_t, Free> bytes_;
  size_t size_;
};

// Whether the luma plane of an NV12 frame lies as that of a planar one, its rows without gaps: then
// it can be read and written in place.
inline bool has_planar_luma(const Nv12Layout& layout) {
  return layout.stride == static_cast<uint32_t>(layout.width);
}

enum class Planes { kAll, kChroma };

// Between a planar Y4M frame (Y, U, V) and NV12, every plane or the chroma alone. The bytes of the
// rows' padding are not touched.
void i420_to_nv12(const uint8_t* i420, const Nv12Layout& layout, uint8_t* nv12,
                  Planes planes = Planes::kAll);
void nv12_to_i420(const uint8_t* nv12, const Nv12Layout& layout, uint8_t* i420,
                  Planes planes = Planes::kAll);

}  // namespace mcnr::denoise
