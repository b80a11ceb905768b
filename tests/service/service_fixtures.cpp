/*
 * Sets up the state the service tests start from and takes it down again. An Instance gets its
 * handle on construction, start() hands over the scratch buffers before it opens the engine, and
 * the destructor undoes whichever of those steps took place. A FrameGroup only points at the bytes
 * of the frames added to it, so those frames must outlive its use.
 */
#include "service/service_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "service/handle.h"

namespace mcnr::test {

ServiceScratch::ServiceScratch() {
  std::vector<unsigned int> sizes(vpp_svc_get_scratch_bufs_req_mcnr());
  vpp_svc_get_scratch_bufs_len_mcnr(nullptr, sizes.data());
  for (const unsigned int size : sizes) {
    // Each GuardedBuffer sits behind a pointer because it can be neither copied nor moved, which a
    // growing vector would need.
    memory_.push_back(std::make_unique<GuardedBuffer>(size));
    bufs.push_back({.hndl = -1, .va = memory_.back()->data(), .pa = 0, .size = size, .offset = 0});
  }
}

Instance::Instance() { EXPECT_EQ(vpp_svc_init_mcnr(&hndl, 0), 0); }

// Takes the engine back step by step, so that only a test's own failures are logged.
Instance::~Instance() {
  if (!hndl) return;
  // Closing comes before the scratch buffers are taken away, and both before the deinit that ends
  // the handle.
  if (to_instance(hndl)->opened) vpp_svc_close_mcnr(hndl, nullptr);
  if (to_instance(hndl)->scratch_set) vpp_svc_unset_scratch_bufs_mcnr(hndl);
  EXPECT_EQ(vpp_svc_deinit_mcnr(hndl), 0);
}

PLXResult Instance::open(uint16_t width, uint16_t height, vpp_svc_pixel_fmt_t fmt) {
  const vpp_svc_frame_props_t props{.width = width, .height = height, .pixelformat = fmt};
  return vpp_svc_open_mcnr(hndl, nullptr, &props);
}

void Instance::start(uint16_t width, uint16_t height, vpp_svc_pixel_fmt_t fmt) {
  // A failed ASSERT leaves start() alone, so the calling test runs on unless it checks for the
  // failure.
  ASSERT_EQ(set_scratch(), 0);
  ASSERT_EQ(open(width, height, fmt), 0);
}

// A stride or line count of 0 means tightly packed: 64x48 then takes 64 * (48 + 24) = 4608 bytes.
LinearFrame::LinearFrame(uint16_t w, uint16_t h, uint32_t s, uint32_t lines)
    : width{w},
      height{h},
      stride{s ? s : w},
      scanlines{lines ? lines : h},
      bytes(size_t{stride} * (scanlines + h / 2)) {}

// The seed depends on the index alone, so the same index and noise repeat the same frame. Clean
// luma runs from 64 to 191, so noise up to 64 cannot wrap a byte.
void LinearFrame::paint(int index, int noise) {
  std::mt19937 random(static_cast<uint32_t>(index) + 1);
  std::uniform_int_distribution<int> grain(-noise, noise);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const int clean = 64 + static_cast<int>((x + 2 * y) % 128);
      bytes[size_t{y} * stride + x] = static_cast<uint8_t>(clean + (noise ? grain(random) : 0));
    }
  }
  uint8_t* chroma = bytes.data() + size_t{stride} * scanlines;
  for (uint32_t y = 0; y < height / 2u; ++y) {
    for (uint32_t x = 0; x < width; ++x) chroma[size_t{y} * stride + x] = x % 2 ? 140 : 110;
  }
}

double LinearFrame::luma_distance(const LinearFrame& other) const {
  double sum = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Each frame is stepped by its own stride, so differently padded frames compare equal if
      // their pictures do.
      sum += std::abs(bytes[size_t{y} * stride + x] - other.bytes[size_t{y} * other.stride + x]);
    }
  }
  return sum / (static_cast<double>(width) * height);
}

FrameGroup::FrameGroup(uint16_t width, uint16_t height, vpp_svc_pixel_fmt_t fmt) {
  desc.width = width;
  desc.height = height;
  desc.pixelformat = fmt;
  // This points into the object itself, so a copied group would still refer to the original's
  // array.
  desc.pixel_data = raw;
}

FrameGroup& FrameGroup::add(LinearFrame& frame) {
  // The attributes go to the slot of the coming frame, so they are filled before the other
  // overload advances the count.
  vpp_svc_buffer_attribute_t& attr = desc.bufferattributes[desc.pixel_dataLen];
  attr.plane_stride[0] = attr.plane_stride[1] = frame.stride;
  attr.plane_sizebytes[0] = frame.stride * frame.scanlines;
  attr.plane_sizebytes[1] = frame.stride * (frame.height / 2u);
  return add(frame.bytes.data(), static_cast<int>(frame.bytes.size()));
}

FrameGroup& FrameGroup::add(uint8_t* data, int length) {
  raw[desc.pixel_dataLen++] = {data, length};
  desc.numbuffers = static_cast<uint16_t>(desc.pixel_dataLen);
  return *this;
}

}  // namespace mcnr::test
