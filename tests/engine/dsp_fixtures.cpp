/*
 * Builds the scratch buffers, contexts and frames that the engine's tests run on, and feeds whole
 * streams through them. A frame starts as seeded random bytes, is drawn as a panning scene in
 * linear form, and for the compressed formats is then encoded through a short DMA session. Frames
 * given by descriptor exist twice, in an ordinary buffer and in a memory file, so they are copied
 * to the file after drawing and back before reading. run_stream joins the parts: it draws the
 * inputs, opens, feeds and closes the stream, then reads the outputs as NV12 whatever their
 * format. Most checks are EXPECTs, so a failed step is recorded and the code after it still runs.
 */
#include "engine/dsp_fixtures.h"

#include <sys/mman.h>

#include <mcnr/foundation/zr_appv1_kompdma.h>

#include <cstring>
#include <utility>

#include "foundation/os/align.h"
#include "scene/scene.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kBufferAlignment = 128;
// render() moves the scene by these steps and fill_pan() writes them as motion vectors, so both
// must use the same pair or the supplied motion would no longer fit the pictures.
constexpr uint32_t kPanX = 3;
constexpr uint32_t kPanY = 1;

// A shared mapping of a whole file, as a second view of a buffer the engine maps too.
std::shared_ptr<uint8_t> map_file(int fd, uint32_t size) {
  // MAP_SHARED makes writes through this view visible to other mappings of the file, and theirs
  // visible here; a private mapping would cut the two apart.
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  EXPECT_NE(view, MAP_FAILED);
  if (view == MAP_FAILED) return nullptr;
  // The deleter keeps the size because munmap needs the length. The view stays valid even after
  // the descriptor is closed.
  return {static_cast<uint8_t*>(view), [size](uint8_t* p) { munmap(p, size); }};
}

// The linear geometry of a DMA session for frames of a size.
image_fmt_desc_t dma_desc(uint32_t width, uint32_t height) {
  image_fmt_desc_t desc;
  // The width is rounded up as well as the stride, so the session's picture can be larger than the
  // frame's; the extra columns and rows are coded along with it.
  EXPECT_EQ(image_fmt_nv12_get_desc_padded(align_up(width, zr_appv1_kompdma_get_width_alignment()),
                                           dma_scanlines(height), dma_stride(width),
                                           dma_scanlines(height), &desc),
            0);
  return desc;
}

// Runs a conversion in a session opened for it alone.
void convert(uint32_t width, uint32_t height, const buf_desc_t& src, const buf_desc_t& dst,
             int (*conversion)(zr_appv1_kompdma_ctx_t*, const buf_desc_t*, const buf_desc_t*)) {
  zr_appv1_kompdma_ctx_t dma;
  zr_appv1_kompdma_init(&dma);
  const image_fmt_desc_t desc = dma_desc(width, height);
  // ASSERT_EQ returns from the function when the open fails, which is allowed only because this
  // function returns void.
  ASSERT_EQ(zr_appv1_kompdma_open(&dma, &desc), 0);
  EXPECT_EQ(conversion(&dma, &src, &dst), 0);
  zr_appv1_kompdma_close(&dma);
  zr_appv1_kompdma_destroy(&dma);
}

// Turns NV12 chroma into NV21 in place, and back if run again. The width must be even, since each
// step touches x and x + 1. Row padding is left alone.
void swap_chroma_pairs(const DspFrame& frame) {
  const FrameLayout& layout = frame.layout();
  for (uint32_t y = 0; y < layout.height / 2; ++y) {
    uint8_t* row = frame.chroma() + size_t{y} * frame.stride();
    for (uint32_t x = 0; x < layout.width; x += 2) std::swap(row[x], row[x + 1]);
  }
}

}  // namespace

// With the alignments FrameLayout's comment gives, 32 for the width and 256 for the stride, a
// width of 1300 becomes 1312 and then a stride of 1536.
uint32_t dma_stride(uint32_t width) {
  return align_up(align_up(width, zr_appv1_kompdma_get_width_alignment()),
                  zr_appv1_kompdma_get_stride_alignment());
}

uint32_t dma_scanlines(uint32_t height) {
  return align_up(height, zr_appv1_kompdma_get_height_alignment());
}

// Fills either files_ and views_ or memory_, never both, with entry i belonging to request i. A
// descriptor carries a file with a null address, or an address with -1 for the file, and its size
// is the requested one, not the rounded one.
DspScratch::DspScratch(By by) {
  EXPECT_EQ(mcnr_get_scratch_req(req, MCNR_SCRATCH_MAX), MCNR_OK);
  for (uint32_t i = 0; i < MCNR_SCRATCH_MAX; ++i) {
    const uint32_t size = req[i].size;
    if (by == By::kFd) {
      files_.push_back(std::make_unique<MemFd>(size));
      views_.push_back(map_file(files_.back()->fd(), size));
      buf_desc_init(&desc[i], files_.back()->fd(), nullptr, size, 0, 0);
    } else {
      // The buffer ends at a guard page, so its start is aligned only if its length is a multiple
      // of 128: a request of 1000 bytes takes 1024.
      memory_.push_back(std::make_unique<GuardedBuffer>(align_up(size, kBufferAlignment), i + 1));
      buf_desc_init(&desc[i], -1, memory_.back()->data(), size, 0, 0);
    }
  }
}

uint8_t* DspScratch::data(uint32_t i) const {
  // An empty memory_ marks buffers given by descriptor, as the constructor fills it only for
  // kAddress.
  return memory_.empty() ? views_[i].get() : memory_[i]->data();
}

mcnr_open_params_t open_params(uint32_t width, uint32_t height, int32_t in_fmt, int32_t out_fmt,
                               int gen_mbi) {
  // An out_fmt of 0 stands for the input format, so a caller that names one format gets it on both
  // sides.
  return {.in_fmt = in_fmt,
          .out_fmt = out_fmt ? out_fmt : in_fmt,
          .width = width,
          .height = height,
          .gen_mbi = gen_mbi};
}

Dsp::Dsp(DspScratch::By by, void* storage) : scratch{by} {
  EXPECT_EQ(mcnr_init(&ctx, 0, storage), MCNR_OK);
}

// The state is read again after the close, so an opened context that drops back to the scratch-set
// state is also unset before it is terminated. The scratch member is destroyed only after this
// body, so its memory outlasts these calls. A null context has nothing to undo.
Dsp::~Dsp() {
  if (!ctx) return;
  if (ctx->state == MCNR_DSP_API_STATE_OPENED) {
    EXPECT_EQ(mcnr_close(ctx), MCNR_OK);
  }
  if (ctx->state == MCNR_DSP_API_STATE_SCRATCH_SET) {
    EXPECT_EQ(mcnr_unset_scratch(ctx), MCNR_OK);
  }
  EXPECT_EQ(mcnr_term(ctx), MCNR_OK);
}

// The base class makes the context first; the scratch must then be set before the open.
DspStream::DspStream(const mcnr_open_params_t& open_params, DspScratch::By by)
    : Dsp{by}, params{open_params} {
  EXPECT_EQ(set_scratch(), MCNR_OK);
  EXPECT_EQ(open(params), MCNR_OK);
}

// Zero stride and scanlines are replaced in layout_, so layout() reports the real geometry. The
// descriptor is made as NV12 and then relabelled, because NV21 has the same planes and differs
// only in the order of the chroma bytes.
DspFrame::DspFrame(const FrameLayout& layout, uint32_t seed) : layout_{layout} {
  layout_.stride = layout.stride ? layout.stride : dma_stride(layout.width);
  layout_.scanlines = layout.scanlines ? layout.scanlines : dma_scanlines(layout.height);
  image_fmt_desc_t desc;
  EXPECT_EQ(image_fmt_nv12_get_desc_padded(layout_.width, layout_.height, layout_.stride,
                                           layout_.scanlines, &desc),
            0);
  desc.fmt = layout_.fmt;
  const uint32_t size = image_fmt_desc_get_total_plane_size(&desc);
  // The extra `shift` bytes make room for the planes to start later without running past the
  // buffer.
  memory_.emplace(size + layout_.shift, seed, GuardedBuffer::Flush::kStart);
  buf_desc_t buf;
  buf_desc_init(&buf, -1, memory_->data() + layout_.shift, size, 0, 0);
  EXPECT_EQ(image_init(&image, &desc, &buf), 0);
}

DspFrame& DspFrame::render(int index, int sigma, Balloons balloons) {
  const scene::Frame target{luma(), chroma(), static_cast<int>(layout_.width),
                            static_cast<int>(layout_.height), stride()};
  scene::render(target, index,
                {.pan_x = kPanX, .pan_y = kPanY, .objects = balloons == Balloons::kCrossing});
  if (sigma) scene::add_noise(target, sigma, index + 1);
  // The scene and its noise are drawn in NV12 order, so the swap comes last; swapping before the
  // noise would give the two formats different pictures.
  if (layout_.fmt == IMAGE_FMT_NV21) swap_chroma_pairs(*this);
  return *this;
}

DspFrame& DspFrame::fill_noise(uint32_t seed) {
  for (uint32_t y = 0; y < layout_.height; ++y) {
    fill_random({luma() + size_t{y} * stride(), layout_.width}, seed + y);
  }
  for (uint32_t y = 0; y < layout_.height / 2; ++y) {
    // ~seed - y equals ~(seed + y), so a chroma row takes the complement of the seed of the luma
    // row with the same index. For seed 5, luma rows take 5, 6, 7 and chroma rows 0xfffffffa,
    // 0xfffffff9 and so on.
    fill_random({chroma() + size_t{y} * stride(), layout_.width}, ~seed - y);
  }
  return *this;
}

// Padding is left out, so frames of different strides can be compared: a 16x8 picture gives 128
// luma bytes and then 64 chroma bytes, whatever its layout.
std::vector<uint8_t> DspFrame::pixels() const {
  std::vector<uint8_t> bytes = Frame::plane(image, IMAGE_FMT_NV12_PLANE_Y);
  const std::vector<uint8_t> chroma_bytes = Frame::plane(image, IMAGE_FMT_NV12_PLANE_UV);
  bytes.insert(bytes.end(), chroma_bytes.begin(), chroma_bytes.end());
  return bytes;
}

KompFrame::KompFrame(uint32_t width, uint32_t height, int32_t fmt, uint32_t seed)
    : width_{width}, height_{height} {
  image_fmt_desc_t desc;
  EXPECT_EQ((fmt == IMAGE_FMT_NV21_KOMP ? image_fmt_nv21_komp_get_desc
                                        : image_fmt_nv12_komp_get_desc)(width, height, &desc),
            0);
  // The session encodes the frame rounded up to its alignments, which may take more bytes.
  uint32_t session_bytes = 0;
  const image_fmt_desc_t session = dma_desc(width, height);
  EXPECT_EQ(zr_appv1_image_dsp_utils_get_komp_frame_size(IMAGE_FMT_NV12_KOMP, session.width,
                                                         session.height, &session_bytes),
            0);
  // The buffer descriptor gets the larger size too, so bytes() and FdImage cover all that a
  // session may write, while the image descriptor keeps the frame's own dimensions.
  const uint32_t size = std::max(image_fmt_desc_get_total_plane_size(&desc), session_bytes);
  memory_.emplace(size, seed, GuardedBuffer::Flush::kStart);
  buf_desc_t buf;
  buf_desc_init(&buf, -1, memory_->data(), size, 0, 0);
  EXPECT_EQ(image_init(&image, &desc, &buf), 0);
}

// Chroma bytes are encoded in the order they lie in, as the session's geometry is NV12 for both
// formats. The linear frame must therefore already have this frame's chroma order.
KompFrame& KompFrame::encode(const DspFrame& linear) {
  convert(width_, height_, *image_get_const_buf_desc(&linear.image),
          *image_get_const_buf_desc(&image), zr_appv1_kompdma_encode);
  return *this;
}

std::vector<uint8_t> KompFrame::bytes() const {
  const buf_desc_t& buf = *image_get_const_buf_desc(&image);
  const auto* data = static_cast<const uint8_t*>(buf.ptr);
  return {data, data + buf.size};
}

std::unique_ptr<DspFrame> KompFrame::decode() const {
  // Decoding does not reorder chroma either, so the linear frame is labelled with the order that
  // was encoded.
  const int32_t fmt =
      image.base.fmt_desc.fmt == IMAGE_FMT_NV21_KOMP ? IMAGE_FMT_NV21 : IMAGE_FMT_NV12;
  auto linear = std::make_unique<DspFrame>(FrameLayout{width_, height_, fmt});
  convert(width_, height_, *image_get_const_buf_desc(&image),
          *image_get_const_buf_desc(&linear->image), zr_appv1_kompdma_decode);
  return linear;
}

}  // namespace mcnr::test

// Streams fed in the ways a caller may choose.

namespace mcnr::test {
namespace {

constexpr uint8_t kBlackLuma = 0;
constexpr uint8_t kBlackChroma = 128;
constexpr uint32_t kOddShift = 1;
constexpr uint32_t kExtraStride = 70;  // Keeps the stride off every multiple of 128.

bool is_nv21(int32_t fmt) { return fmt == IMAGE_FMT_NV21 || fmt == IMAGE_FMT_NV21_KOMP; }

// Without `unaligned` the zeros stay, and DspFrame turns them into the DMA's geometry. With it, a
// 1280x720 frame gets a stride of 1350, 722 scanlines and a start one byte off the page boundary.
FrameLayout linear_layout(uint32_t width, uint32_t height, int32_t fmt, bool unaligned) {
  FrameLayout layout{width, height, is_nv21(fmt) ? IMAGE_FMT_NV21 : IMAGE_FMT_NV12};
  if (unaligned) {
    layout.stride = width + kExtraStride;
    layout.scanlines = height + 2;
    layout.shift = kOddShift;
  }
  return layout;
}

void paint_black(const DspFrame& frame) {
  const image_fmt_desc_t& desc = frame.image.base.fmt_desc;
  // The fill covers the planes with their margins, not just the picture. Both bytes of a chroma
  // pair get the same value, so it suits either order.
  std::memset(frame.luma(), kBlackLuma, image_plane_desc_get_size(&desc.plane_desc[0]));
  std::memset(frame.chroma(), kBlackChroma, image_plane_desc_get_size(&desc.plane_desc[1]));
}

// NV12 bytes of a picture of either chroma order.
std::vector<uint8_t> nv12_pixels(const DspFrame& frame) {
  std::vector<uint8_t> bytes = frame.pixels();
  if (frame.layout().fmt == IMAGE_FMT_NV21) {
    // Chroma starts right after the packed luma, at byte 128 for a 16x8 picture.
    const size_t luma = size_t{frame.layout().width} * frame.layout().height;
    for (size_t i = luma; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  }
  return bytes;
}

// The pan of the scene as the vector of every 8x8 block.
void fill_pan(MotionInfo& info) {
  for (uint32_t j = 0; j < info.height(); ++j) {
    for (uint32_t i = 0; i < info.width(); ++i) info.set(i, j, {.x = kPanX, .y = kPanY});
  }
}

}  // namespace

mcnr_open_params_t open_params(uint32_t width, uint32_t height, const Feed& feed) {
  // The engine is asked to make its own motion for kSequential and kPipelined, and not for
  // kSupplied, where feed() passes the vectors.
  return open_params(width, height, feed.in_fmt, feed.out_fmt, feed.motion != Motion::kSupplied);
}

// The members are initialized in the order they are declared: file_ must come before view_, which
// maps it, and size_ comes last, so the view takes its size from `like`.
FdImage::FdImage(const image_t& like)
    : file_{image_get_const_buf_desc(&like)->size},
      view_{map_file(file_.fd(), image_get_const_buf_desc(&like)->size)},
      size_{image_get_const_buf_desc(&like)->size} {
  buf_desc_t buf;
  buf_desc_init(&buf, file_.fd(), nullptr, size_, 0, 0);
  EXPECT_EQ(image_init(&image, &like.base.fmt_desc, &buf), 0);
}

// Copies size_ bytes without a check, so the other image must have a CPU address and a buffer at
// least as large as that of the image this one was made from.
void FdImage::push(const image_t& from) const {
  std::memcpy(view_.get(), image_get_const_buf_desc(&from)->ptr, size_);
}

void FdImage::pull(const image_t& to) const {
  std::memcpy(image_get_const_buf_desc(&to)->ptr, view_.get(), size_);
}

CallerFrame::CallerFrame(uint32_t width, uint32_t height, int32_t fmt, const Feed& feed,
                         uint32_t seed) {
  if (image_fmt_is_komp(fmt)) {
    komp_.emplace(width, height, fmt, seed);
    // `unaligned` is ignored for compressed formats, because encode() needs a linear frame of the
    // default layout.
    linear_.emplace(linear_layout(width, height, fmt, false), seed);
  } else {
    linear_.emplace(linear_layout(width, height, fmt, feed.unaligned), seed);
  }
  if (feed.by_fd) {
    fd_.emplace(komp_ ? komp_->image : linear_->image);
    // The file starts with the same random bytes as the buffer, so an output looks alike before it
    // is written, whichever way it is handed over.
    fd_->push(komp_ ? komp_->image : linear_->image);
  }
}

// The order matters: black first, since rendering covers only the picture and the encoder also
// reads the margins, then the encoding, then the copy to the file that the engine will read.
void CallerFrame::draw(int index) {
  if (komp_) paint_black(*linear_);
  linear_->render(index);
  if (komp_) komp_->encode(*linear_);
  if (fd_) fd_->push(komp_ ? komp_->image : linear_->image);
}

std::vector<uint8_t> CallerFrame::pixels() const {
  // The engine writes to the file, so the buffer is stale until it is pulled.
  if (fd_) fd_->pull(komp_ ? komp_->image : linear_->image);
  // The decoded frame is a temporary that lives until nv12_pixels has returned its copy.
  return nv12_pixels(komp_ ? *komp_->decode() : *linear_);
}

std::vector<uint8_t> CallerFrame::bytes() const {
  const image_t& image = komp_ ? komp_->image : linear_->image;
  if (fd_) fd_->pull(image);
  const buf_desc_t& desc = *image_get_const_buf_desc(&image);
  const auto* data = static_cast<const uint8_t*>(desc.ptr);
  return {data, data + desc.size};
}

StreamFrames::StreamFrames(uint32_t width, uint32_t height, const Feed& feed, int count)
    : feed_{feed} {
  for (int k = 0; k < count; ++k) {
    in_.push_back(std::make_unique<CallerFrame>(width, height, feed.in_fmt, feed, 10 + k));
    in_.back()->draw(k);
    // Outputs are not drawn, so bytes the engine leaves unwritten keep their seeded noise.
    out_.push_back(std::make_unique<CallerFrame>(width, height, feed.out_fmt, feed, 50 + k));
  }
  if (feed.motion == Motion::kSupplied) {
    // One set of vectors serves all frames, because the pan is the same from each frame to the
    // next.
    motion_.emplace(width, height);
    fill_pan(*motion_);
  }
}

void StreamFrames::between(mcnr_ctx_t ctx) const {
  if (!feed_.lpm) return;
  EXPECT_EQ(mcnr_enter_lpm(ctx), MCNR_OK);
  EXPECT_EQ(mcnr_exit_lpm(ctx), MCNR_OK);
}

// Makes the calls in one of two patterns. Supplied and sequential motion pair input k with output
// k and finish with an empty call. Pipelined motion runs one input ahead, so the last picture
// comes out of the flush.
void StreamFrames::feed(mcnr_ctx_t ctx) {
  const size_t count = in_.size();
  if (feed_.motion != Motion::kPipelined) {
    for (size_t k = 0; k < count; ++k) {
      // The first frame has no predecessor to point at, so it goes without vectors; with
      // sequential motion motion_ is empty and the pointer is null throughout.
      mbi_t* mbi = motion_ && k > 0 ? &motion_->mbi : nullptr;
      EXPECT_EQ(mcnr_process(ctx, in_[k]->image(), 1, mbi, out_[k]->image()), MCNR_OK) << k;
      between(ctx);
    }
    EXPECT_EQ(mcnr_process(ctx, nullptr, 0, nullptr, nullptr), MCNR_OK) << "end";
    return;
  }
  // A two-input call takes an array of images, which are rebuilt in place over the same buffers.
  image_t first[2];
  // Reads the first two inputs, so a pipelined stream needs at least two frames.
  for (int i = 0; i < 2; ++i) {
    const image_t& frame = *in_[i]->image();
    EXPECT_EQ(image_init(&first[i], &frame.base.fmt_desc, image_get_const_buf_desc(&frame)), 0);
  }
  EXPECT_EQ(mcnr_process(ctx, first, 2, nullptr, out_[0]->image()), MCNR_OK) << "start";
  between(ctx);
  // With four frames, the start takes inputs 0 and 1 and gives output 0, k = 2 gives output 1, k =
  // 3 gives output 2, and the flush gives output 3. With two frames the loop is skipped.
  for (size_t k = 2; k < count; ++k) {
    EXPECT_EQ(mcnr_process(ctx, in_[k]->image(), 1, nullptr, out_[k - 1]->image()), MCNR_OK) << k;
    between(ctx);
  }
  EXPECT_EQ(mcnr_process(ctx, nullptr, 0, nullptr, out_[count - 1]->image()), MCNR_OK) << "flush";
}

std::vector<std::vector<uint8_t>> StreamFrames::delivered() const {
  std::vector<std::vector<uint8_t>> pictures;
  for (const auto& out : out_) pictures.push_back(out->pixels());
  return pictures;
}

std::vector<std::vector<uint8_t>> StreamFrames::delivered_bytes() const {
  std::vector<std::vector<uint8_t>> buffers;
  for (const auto& out : out_) buffers.push_back(out->bytes());
  return buffers;
}

std::vector<std::vector<uint8_t>> run_stream(mcnr_ctx_t ctx, uint32_t width, uint32_t height,
                                             const Feed& feed, int count) {
  // The frames are declared before the open and outlive the close, so their buffers exist for as
  // long as the stream may use them. Scratch is neither set nor unset here.
  StreamFrames frames{width, height, feed, count};
  const mcnr_open_params_t params = open_params(width, height, feed);
  EXPECT_EQ(mcnr_open(ctx, &params), MCNR_OK);
  frames.feed(ctx);
  EXPECT_EQ(mcnr_close(ctx), MCNR_OK);
  return frames.delivered();
}

}  // namespace mcnr::test
