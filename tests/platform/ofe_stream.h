// A started optical-flow session with its frames and the output buffers of one handle.
#pragma once

#include <mcnr/platform/ofe.h>

#include <cstdint>
#include <vector>

#include "scene/scene.h"

namespace mcnr::test {

struct OfeVector {
  int x;
  int y;

  friend bool operator==(OfeVector, OfeVector) = default;
};

constexpr int kOfeRangeX = 96;
constexpr int kOfeRangeY = 48;

ofeConfigSession ofe_session_config();
ofeAdvConfigOpticalFlow ofe_adv_config(int range_x = kOfeRangeX, int range_y = kOfeRangeY);

OfeVector ofe_decode(uint32_t record);

class OfeStream {
 public:
  // `frames` registered frames, at most those a handle takes.
  OfeStream(int width, int height, int range_x = kOfeRangeX, int range_y = kOfeRangeY,
            ofeColorFormat format = OFE_COLORFORMAT_GRAY_8BIT, int frames = 2);
  OfeStream(const OfeStream&) = delete;
  OfeStream& operator=(const OfeStream&) = delete;
  ~OfeStream();

  // Puts a picture of the stream's size into frame `index`: its luma, or in the KOMP layout the
  // whole frame.
  void load(int index, scene::Picture& picture);

  ofeStatus pass(int first, int second, bool first_frame);

  uint32_t record(int index) const;
  const ofeOpticalFlowStats& stats(int index) const;

  int width;
  int height;
  ofeColorFormat format;
  ofeImageInfo info{};
  ofeOpticalFlowOutBuffReq req{};
  ofeSession session = nullptr;
  ofeHandle handle = nullptr;
  // Sized once: the handle holds the addresses of their elements.
  std::vector<std::vector<uint8_t>> frame_bytes;
  std::vector<uint8_t> vector_bytes;
  std::vector<uint8_t> stats_bytes;
  std::vector<ofeMem> frames;
  ofeMem vectors{};
  ofeMem stats_mem{};
  std::vector<ofeImage> images;
  ofeOpticalFlowOutput output{};
};

}  // namespace mcnr::test
