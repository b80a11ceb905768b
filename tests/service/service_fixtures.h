// What the tests of the entry points share: an instance over scratch buffers of its own, and
// linear NV12 frames in frame groups as the service passes them.
#pragma once

#include <mcnr/service/vpp_svc_mcnr.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/guarded_buffer.h"

namespace mcnr::test {

// The scratch buffers an instance asks for, each ending at a guard page.
class ServiceScratch {
 public:
  ServiceScratch();

  std::vector<vpp_pers_buf_t> bufs;

 private:
  std::vector<std::unique_ptr<GuardedBuffer>> memory_;
};

// An instance made by vpp_svc_init_mcnr, destroyed from whatever state a test leaves it in.
class Instance {
 public:
  Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance();

  PLXResult set_scratch() { return vpp_svc_set_scratch_bufs_mcnr(hndl, scratch.bufs.data()); }
  PLXResult open(uint16_t width, uint16_t height, vpp_svc_pixel_fmt_t fmt = PIXEL_FMT_NV12);
  // Set scratch and open.
  void start(uint16_t width, uint16_t height, vpp_svc_pixel_fmt_t fmt = PIXEL_FMT_NV12);

  ServiceScratch scratch;
  vpp_func_hndl_t hndl = nullptr;
};

// A linear NV12 frame, its chroma plane right after `scanlines` luma rows.
struct LinearFrame {
  LinearFrame(uint16_t width, uint16_t height, uint32_t stride = 0, uint32_t scanlines = 0);

  // Frame `index` of a still picture with seeded noise of the given amplitude.
  void paint(int index, int noise = 12);
  // The mean absolute difference of the luma from another frame's, inside the picture.
  double luma_distance(const LinearFrame& other) const;

  uint16_t width;
  uint16_t height;
  uint32_t stride;
  uint32_t scanlines;
  std::vector<uint8_t> bytes;
};

// A frame group over up to four raw buffers.
struct FrameGroup {
  FrameGroup(uint16_t width, uint16_t height, vpp_svc_pixel_fmt_t fmt = PIXEL_FMT_NV12);

  // Adds a raw buffer with its plane attributes, and counts it as a frame.
  FrameGroup& add(LinearFrame& frame);
  FrameGroup& add(uint8_t* data, int length);

  vpp_svc_frame_group_descriptor_t desc{};
  vpp_svc_raw_buffer_t raw[VPP_SVC_MAX_BUFFERS] = {};
};

}  // namespace mcnr::test
