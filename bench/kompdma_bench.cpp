// KOMP encode and decode of a 1920x1080 frame through the DMA wrapper, as the engine converts a
// stream's frames, in multiples of the frame copy of yardstick.h.
//
// Calls take turns over a set of frames, so that each has left the cache when its turn comes
// again. The clip is the generated scene with camera noise; noise alone is the worst case of the
// codec, whose tiles then do not compress.

#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/foundation/zr_appv1_kompdma.h>

#include <cstring>
#include <random>
#include <vector>

#include "scene/scene.h"
#include "yardstick.h"

namespace mcnr::bench {
namespace {

constexpr uint32_t kStride = 2048;  // The width rounded up to the DMA's stride alignment.
constexpr int kNoiseSigma = 6;

enum class Content { kClip, kNoise };

// The linear frames and the KOMP frames of one stream, and the wrapper that converts between them.
class Stream {
 public:
  explicit Stream(Content content) {
    image_fmt_desc_t desc{};
    image_fmt_nv12_get_desc(kWidth, kHeight, kStride, kHeight, &desc);
    zr_appv1_kompdma_init(&ctx_);
    opened_ = zr_appv1_kompdma_open(&ctx_, &desc) == 0;
    uint32_t komp_bytes = 0;
    zr_appv1_image_dsp_utils_get_komp_frame_size(IMAGE_FMT_NV12_KOMP, kWidth, kHeight, &komp_bytes);

    const std::vector<uint8_t> picture = linear_picture(content);
    for (int i = 0; i < kUncachedFrames; ++i) {
      linear_.push_back(picture);
      komp_.emplace_back(komp_bytes);
    }
    // The decode's sources are real KOMP frames.
    for (int i = 0; i < kUncachedFrames && opened_; ++i) opened_ = encode(i);
  }
  ~Stream() { zr_appv1_kompdma_close(&ctx_); }

  bool opened() const { return opened_; }

  bool encode(int index) {
    const buf_desc_t src = buffer_of(linear_[index % kUncachedFrames]);
    const buf_desc_t dst = buffer_of(komp_[index % kUncachedFrames]);
    return zr_appv1_kompdma_encode(&ctx_, &src, &dst) == 0;
  }

  bool decode(int index) {
    const buf_desc_t src = buffer_of(komp_[index % kUncachedFrames]);
    const buf_desc_t dst = buffer_of(linear_[index % kUncachedFrames]);
    return zr_appv1_kompdma_decode(&ctx_, &src, &dst) == 0;
  }

 private:
  static buf_desc_t buffer_of(std::vector<uint8_t>& bytes) {
    return {.fd = -1, .ptr = bytes.data(), .size = static_cast<uint32_t>(bytes.size())};
  }

  static std::vector<uint8_t> linear_picture(Content content) {
    std::vector<uint8_t> bytes(size_t{kStride} * kHeight * 3 / 2);
    if (content == Content::kNoise) {
      std::mt19937 random{1};
      for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
      return bytes;
    }
    scene::Picture picture{kWidth, kHeight};
    scene::render(picture.frame(), 0);
    scene::add_noise(picture.frame(), kNoiseSigma, 1);
    const uint8_t* from = picture.bytes.data();
    for (int row = 0; row < kHeight * 3 / 2; ++row) {
      std::memcpy(&bytes[size_t{kStride} * row], from + size_t{kWidth} * row, kWidth);
    }
    return bytes;
  }

  zr_appv1_kompdma_ctx_t ctx_;
  bool opened_;
  std::vector<std::vector<uint8_t>> linear_;
  std::vector<std::vector<uint8_t>> komp_;
};

template <bool (Stream::*Convert)(int)>
void BM_Convert(benchmark::State& state) {
  Stream stream{static_cast<Content>(state.range(0))};
  if (!stream.opened()) {
    state.SkipWithError("The DMA session does not open");
    return;
  }
  bool ok = true;
  measure_in_copies(state, [&](int index) { ok = (stream.*Convert)(index) && ok; });
  if (!ok) state.SkipWithError("A conversion failed");
}

void content_args(benchmark::internal::Benchmark* bench) {
  bench->ArgName("noise")
      ->Arg(static_cast<int>(Content::kClip))
      ->Arg(static_cast<int>(Content::kNoise));
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Convert<&Stream::encode>)->Name("KompEncode1080p")->Apply(content_args);
BENCHMARK(BM_Convert<&Stream::decode>)->Name("KompDecode1080p")->Apply(content_args);

}  // namespace
}  // namespace mcnr::bench
