// What the tests of the engine's API share: the six scratch buffers a context asks for, a context
// that tears itself down from whatever state a test left it in, and the frames a stream takes,
// linear NV12 or NV21 and compressed.
#pragma once

#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/image_fmt_def.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/algo_fixtures.h"
#include "engine/mcnr_dsp.h"
#include "foundation/buffer/memfd.h"
#include "support/guarded_buffer.h"

namespace mcnr::test {

// The six scratch buffers, each of the size mcnr_get_scratch_req gives and on a 128-byte boundary,
// ending at a guard page. Given by address, or only by a file descriptor (memfd) that the engine
// maps itself. A test may change the descriptors before it hands them over.
class DspScratch {
 public:
  enum class By { kAddress, kFd };

  explicit DspScratch(By by = By::kAddress);
  DspScratch(const DspScratch&) = delete;
  DspScratch& operator=(const DspScratch&) = delete;

  // The CPU address of buffer i: the caller's for kAddress, a mapping of the test's own for kFd.
  uint8_t* data(uint32_t i) const;

  buf_desc_t desc[MCNR_SCRATCH_MAX];
  buf_desc_grp_alloc_req_t req[MCNR_SCRATCH_MAX];

 private:
  std::vector<std::unique_ptr<GuardedBuffer>> memory_;
  std::vector<std::unique_ptr<MemFd>> files_;
  std::vector<std::shared_ptr<uint8_t>> views_;
};

// The parameters of an open.
mcnr_open_params_t open_params(uint32_t width, uint32_t height, int32_t in_fmt = IMAGE_FMT_NV12,
                               int32_t out_fmt = 0, int gen_mbi = 1);

// A context made with mcnr_init (on the heap, or in `storage`) over scratch buffers of its own.
// The destructor closes, unsets and terminates from whatever state the context is in.
class Dsp {
 public:
  explicit Dsp(DspScratch::By by = DspScratch::By::kAddress, void* storage = nullptr);
  Dsp(const Dsp&) = delete;
  Dsp& operator=(const Dsp&) = delete;
  ~Dsp();

  int set_scratch() {
    return mcnr_set_scratch_from_buf_desc_arr(ctx, scratch.desc, MCNR_SCRATCH_MAX);
  }
  int open(const mcnr_open_params_t& params) { return mcnr_open(ctx, &params); }
  int32_t state() const { return ctx->state; }

  DspScratch scratch;
  mcnr_ctx_t ctx = nullptr;
};

// A context with its scratch set and a stream opened with `params`.
class DspStream : public Dsp {
 public:
  explicit DspStream(const mcnr_open_params_t& params,
                     DspScratch::By by = DspScratch::By::kAddress);

  mcnr_open_params_t params;
};

// Where a linear frame lies. Stride 0 is the DMA's geometry for the width (a multiple of 256 over
// the width rounded up to 32) and scanlines 0 the height rounded up to 8, which the compressed
// frames' conversions need; `shift` moves the planes that many bytes off a page boundary.
struct FrameLayout {
  uint32_t width;
  uint32_t height;
  int32_t fmt = IMAGE_FMT_NV12;  // Or IMAGE_FMT_NV21.
  uint32_t stride = 0;
  uint32_t scanlines = 0;
  uint32_t shift = 0;
};

// Whether balloons cross a rendered pan, each at a speed of its own, or the picture moves as one.
enum class Balloons { kCrossing, kNone };
constexpr int kPanSigma = 8;  // Of a rendered pan's noise.

// A linear NV12 or NV21 frame, random bytes until it is drawn. NV21 frames hold the same picture
// as NV12 frames, with each chroma pair swapped.
class DspFrame {
 public:
  explicit DspFrame(const FrameLayout& layout, uint32_t seed = 1);
  DspFrame(const DspFrame&) = delete;
  DspFrame& operator=(const DspFrame&) = delete;

  // Frame `index` of a noisy pan over the scene, with its balloons or without; sigma 0 leaves the
  // noise out.
  DspFrame& render(int index, int sigma = kPanSigma, Balloons balloons = Balloons::kCrossing);
  // Seeded noise over the picture.
  DspFrame& fill_noise(uint32_t seed);

  uint8_t* luma() const { return image_get_plane_ptr(&image, IMAGE_FMT_NV12_PLANE_Y); }
  uint8_t* chroma() const { return image_get_plane_ptr(&image, IMAGE_FMT_NV12_PLANE_UV); }
  uint32_t stride() const { return image.base.fmt_desc.plane_desc[0].stride; }
  const FrameLayout& layout() const { return layout_; }
  // The picture, row after row, both planes.
  std::vector<uint8_t> pixels() const;

  image_t image;

 private:
  FrameLayout layout_;
  std::optional<GuardedBuffer> memory_;
};

// A compressed frame of width x height in IMAGE_FMT_NV12_KOMP or IMAGE_FMT_NV21_KOMP, random bytes
// until a linear frame is encoded into it.
class KompFrame {
 public:
  KompFrame(uint32_t width, uint32_t height, int32_t fmt = IMAGE_FMT_NV12_KOMP, uint32_t seed = 2);
  KompFrame(const KompFrame&) = delete;
  KompFrame& operator=(const KompFrame&) = delete;

  // Through a DMA session of its own; `linear` has the default stride and scanlines.
  KompFrame& encode(const DspFrame& linear);
  // The frame decoded into a linear frame of the default layout.
  std::unique_ptr<DspFrame> decode() const;
  // Every byte of its buffer.
  std::vector<uint8_t> bytes() const;

  image_t image;

 private:
  uint32_t width_;
  uint32_t height_;
  std::optional<GuardedBuffer> memory_;
};

// The linear layout of the DMA for a frame size: the stride and scanlines of FrameLayout's 0.
uint32_t dma_stride(uint32_t width);
uint32_t dma_scanlines(uint32_t height);

}  // namespace mcnr::test

// Streams fed in the ways a caller may choose: what the stream-level tests share.

namespace mcnr::test {

// Where a stream's motion comes from: the caller's motion info with each frame, or the engine's
// own search, run before each frame is filtered or one frame ahead on the worker.
enum class Motion { kSupplied, kSequential, kPipelined };

// How a caller feeds a stream. Apart from `motion`, each field is a way of handing over the same
// pictures, and a stream fed in any of them delivers the same pictures.
struct Feed {
  Motion motion = Motion::kPipelined;
  int32_t in_fmt = IMAGE_FMT_NV12;
  int32_t out_fmt = IMAGE_FMT_NV12;
  bool unaligned = false;  // Linear frames at odd addresses, their strides larger than needed.
  bool by_fd = false;      // Frames given only by a file descriptor.
  bool lpm = false;        // Low-power mode entered and left between frames.
};

mcnr_open_params_t open_params(uint32_t width, uint32_t height, const Feed& feed);

// An image given only by a file descriptor, over a file in memory of its buffer's size.
class FdImage {
 public:
  explicit FdImage(const image_t& like);
  FdImage(const FdImage&) = delete;
  FdImage& operator=(const FdImage&) = delete;

  // Copies the buffer of `from` into the file, or the file into the buffer of `to`.
  void push(const image_t& from) const;
  void pull(const image_t& to) const;

  image_t image;

 private:
  MemFd file_;
  std::shared_ptr<uint8_t> view_;
  uint32_t size_;
};

// One frame as a caller hands it over, in the format and the way a feed says.
class CallerFrame {
 public:
  CallerFrame(uint32_t width, uint32_t height, int32_t fmt, const Feed& feed, uint32_t seed);
  CallerFrame(const CallerFrame&) = delete;
  CallerFrame& operator=(const CallerFrame&) = delete;

  // Frame `index` of the noisy pan. A compressed frame is encoded from a linear one whose margins
  // are black, as the engine's own internal frames are.
  void draw(int index);
  // The picture it holds, as NV12 bytes: the luma rows, then the chroma rows.
  std::vector<uint8_t> pixels() const;
  // Its whole buffer.
  std::vector<uint8_t> bytes() const;
  image_t* image() { return fd_ ? &fd_->image : komp_ ? &komp_->image : &linear_->image; }

 private:
  std::optional<DspFrame> linear_;
  std::optional<KompFrame> komp_;
  std::optional<FdImage> fd_;
};

// Frames 0 to count - 1 of the pan, and as many outputs, for one stream.
class StreamFrames {
 public:
  StreamFrames(uint32_t width, uint32_t height, const Feed& feed, int count);

  // Every processing call of a sequence of the frames on an open stream, each expected to pass.
  void feed(mcnr_ctx_t ctx);
  // The pictures delivered, in order.
  std::vector<std::vector<uint8_t>> delivered() const;
  // The output buffers as they are, padding and all.
  std::vector<std::vector<uint8_t>> delivered_bytes() const;

 private:
  void between(mcnr_ctx_t ctx) const;

  Feed feed_;
  std::vector<std::unique_ptr<CallerFrame>> in_;
  std::vector<std::unique_ptr<CallerFrame>> out_;
  std::optional<MotionInfo> motion_;
};

// Opens a stream for `feed` on a context whose scratch is set, feeds it `count` frames and closes
// it; the pictures delivered.
std::vector<std::vector<uint8_t>> run_stream(mcnr_ctx_t ctx, uint32_t width, uint32_t height,
                                             const Feed& feed, int count);

}  // namespace mcnr::test
