// What the driver's tests share: an opened driver over a guarded scratch buffer, frames that the
// vector code may use in place, and motion info made from a field of 8x8 vectors.
#pragma once

#include <gtest/gtest.h>
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/filter/mcnr_ret.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/machine.h"

namespace mcnr::test {

constexpr uint32_t kAlign = MCNR_ALGO_ALIGNMENT;

inline uint32_t align128(uint32_t value) { return (value + kAlign - 1) / kAlign * kAlign; }

// An NV12 or NV12_Y image (or another format code over the same planes) on a page boundary, with
// random bytes in its picture and its row padding. `shift` moves the planes off the boundary.
class Frame {
 public:
  Frame(uint32_t width, uint32_t height, uint32_t seed, int32_t fmt = IMAGE_FMT_NV12,
        uint32_t stride = 0, uint32_t shift = 0) {
    stride = stride ? stride : align128(width) + kAlign;
    const bool luma_only = fmt == IMAGE_FMT_NV12_Y || fmt == IMAGE_FMT_NV21_Y;
    image_fmt_desc_t desc;
    EXPECT_EQ((luma_only ? image_fmt_nv12_y_get_desc : image_fmt_nv12_get_desc)(
                  width, height, stride, height, &desc),
              0);
    desc.fmt = fmt;
    const uint32_t size = image_fmt_desc_get_total_plane_size(&desc);
    memory_.emplace(size + shift, seed, GuardedBuffer::Flush::kStart);
    buf_desc_t buf;
    buf_desc_init(&buf, -1, memory_->data() + shift, size, 0, 0);
    EXPECT_EQ(image_init(&image, &desc, &buf), 0);
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // The visible bytes of a plane of any NV12 image, row after row.
  static std::vector<uint8_t> plane(const image_t& image, uint32_t index) {
    const image_plane_desc_t& desc = image.base.fmt_desc.plane_desc[index];
    const uint32_t bytes = image_plane_desc_get_byte_width(&desc);
    const uint8_t* ptr = image_get_plane_ptr(&image, index);
    std::vector<uint8_t> visible;
    for (uint32_t y = 0; y < desc.height; ++y) {
      visible.insert(visible.end(), ptr + size_t{y} * desc.stride,
                     ptr + size_t{y} * desc.stride + bytes);
    }
    return visible;
  }
  std::vector<uint8_t> plane(uint32_t index) const { return plane(image, index); }
  uint8_t* luma() const { return image_get_plane_ptr(&image, IMAGE_FMT_NV12_PLANE_Y); }
  uint8_t* chroma() const { return image_get_plane_ptr(&image, IMAGE_FMT_NV12_PLANE_UV); }
  uint32_t stride() const { return image.base.fmt_desc.plane_desc[0].stride; }

  image_t image;

 private:
  std::optional<GuardedBuffer> memory_;
};

// Where two planes differ: the count of differing bytes and the first of them, for a short message.
inline std::string differences(const std::vector<uint8_t>& actual,
                               const std::vector<uint8_t>& expected) {
  if (actual.size() != expected.size()) return "sizes differ";
  size_t count = 0;
  size_t first = 0;
  for (size_t i = actual.size(); i-- > 0;) {
    if (actual[i] != expected[i]) {
      ++count;
      first = i;
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " bytes, the first at " + std::to_string(first);
}

// Both planes of two NV12 images are the same.
inline void expect_same_frame(const image_t& actual, const image_t& expected) {
  for (const uint32_t plane : {IMAGE_FMT_NV12_PLANE_Y, IMAGE_FMT_NV12_PLANE_UV}) {
    EXPECT_EQ(differences(Frame::plane(actual, plane), Frame::plane(expected, plane)), "")
        << "plane " << plane;
  }
}

// A driver made on a machine of `units` vector units, opened at width x height over a guarded
// scratch buffer of the size it asks for, which ends at the guard page.
class OpenAlgo {
 public:
  OpenAlgo(uint32_t width, uint32_t height, int units = 2) : units_{units} {
    EXPECT_EQ(mcnr_algo_init(&ctx), MCNR_OK);
    EXPECT_EQ(mcnr_algo_get_scratch_size(&size_), MCNR_OK);
    scratch_.emplace(size_, 7);
    buf_desc_init(&scratch, -1, scratch_->data(), size_, 0, 0);
    EXPECT_EQ(mcnr_algo_open(&ctx, width, height, &scratch), MCNR_OK);
  }
  OpenAlgo(const OpenAlgo&) = delete;
  OpenAlgo& operator=(const OpenAlgo&) = delete;
  ~OpenAlgo() {
    mcnr_algo_close(&ctx);
    mcnr_algo_destroy(&ctx);
  }

  uint8_t* base() const { return scratch_->data(); }

  mcnr_algo_ctx_t ctx{};
  buf_desc_t scratch;

 private:
  UseUnits units_;
  uint32_t size_ = 0;
  std::optional<GuardedBuffer> scratch_;
};

// Motion info in MBI_FMT_OFE_DUNE_8x8_MV for a frame, in an aligned buffer, from one vector per
// 8x8 block of its grid.
class MotionInfo {
 public:
  MotionInfo(uint32_t frame_width, uint32_t frame_height) : frame_width_{frame_width} {
    EXPECT_EQ(mbi_fmt_ofe_dune_8x8_mv_get_desc(frame_width, frame_height, &desc_), 0);
    memory_.emplace(desc_.mbi_size + kAlign, 3, GuardedBuffer::Flush::kStart);
    reinit();
  }

  // Another grid, format or address (`shift` bytes on, less than kAlign), over the same records.
  void reinit(int32_t fmt, uint32_t mv_width, uint32_t mv_height, uint32_t shift = 0) {
    desc_.fmt = fmt;
    desc_.mv_width = mv_width;
    desc_.mv_height = mv_height;
    buf_desc_t buf;
    buf_desc_init(&buf, -1, memory_->data() + shift, desc_.mbi_size, 0, 0);
    EXPECT_EQ(mbi_init(&mbi, &desc_, &buf), 0);
  }
  void reinit() { reinit(desc_.fmt, desc_.mv_width, desc_.mv_height); }

  uint32_t width() const { return desc_.mv_width; }
  uint32_t height() const { return desc_.mv_height; }

  // The record of vector (i, j): line pair j / 2 holds four records per 16 pixels of the frame's
  // width, the top and the bottom vector of each column in turn. x takes the low 8 of 9 bits, y 7.
  void set(uint32_t i, uint32_t j, mv_t mv) {
    const uint32_t pair_records = 4 * ((frame_width_ + 15) / 16);
    const uint32_t record = j / 2 * pair_records + 2 * i + j % 2;
    const uint32_t word = (uint32_t(mv.x) & 0x1ff) | (uint32_t(mv.y) & 0x7f) << 9;
    std::memcpy(memory_->data() + 4 * record, &word, sizeof word);
  }

  mbi_t mbi;

 private:
  uint32_t frame_width_;
  mbi_fmt_desc_t desc_;
  std::optional<GuardedBuffer> memory_;
};

}  // namespace mcnr::test
