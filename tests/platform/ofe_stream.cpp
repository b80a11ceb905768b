/*
 * Builds a running optical-flow session around buffers that it owns, so that tests only load
 * pictures, run passes and read records. The constructor goes in the order that the engine needs:
 * image layout, session, handle, output buffers of the size the handle asks for, memory before the
 * images over it, and the start last. Loading fills a frame's bytes, a pass reads two frames and
 * overwrites the one pair of outputs, and records and statistics are then read by the same index.
 * The descriptors point into the byte vectors, which must therefore not be resized while
 * registered.
 */
#include "platform/ofe_stream.h"

#include <gtest/gtest.h>

#include <mcnr/platform/kompdma.h>

#include <cstring>

#include "platform/kompdma_walk.h"

namespace mcnr::test {

ofeConfigSession ofe_session_config() {
  return {.eType = OFE_SESSION_CV, .nPriority = OFE_PRIO_NRT_LOW, .nDspAccessMask = 0xffffffffu};
}

ofeAdvConfigOpticalFlow ofe_adv_config(int range_x, int range_y) {
  return {.nMvDist = 1,
          .nMvWeights = {3, 1, 2, 2, 2, 4, 8},
          .nThresholdMedFilt = 900,
          .nSmoothnessPenaltyThresh = 1500,
          .nSearchRangeX = static_cast<int16_t>(range_x),
          .nSearchRangeY = static_cast<int16_t>(range_y)};
}

// x lies in the low 9 bits and y in the 7 above them, both signed. The left shift drops what lies
// higher and the right shift copies the sign down: 0xfe03 gives x = 3 and, from seven set bits, y
// = -1. The upper half of the record is ignored.
OfeVector ofe_decode(uint32_t record) {
  const int x = static_cast<int>(record << 23) >> 23;
  const int y = static_cast<int>(record << 16) >> 25;
  return {x, y};
}

static ofeMem mem_of(std::vector<uint8_t>& bytes) {
  return {.eType = OFE_MEM_NON_SECURE,
          .nSize = static_cast<uint32_t>(bytes.size()),
          .nFD = -1,
          .pAddress = bytes.data()};
}

namespace {

constexpr int kKompBlockRows = 8;

t_StDmaWrapper_FrameProp komp_frame(int width, int height) {
  return {0, static_cast<uint16_t>(height), static_cast<uint16_t>(width),
          static_cast<uint16_t>(width)};
}

}  // namespace

OfeStream::OfeStream(int stream_width, int stream_height, int range_x, int range_y,
                     ofeColorFormat stream_format, int stream_frames)
    : width{stream_width},
      height{stream_height},
      format{stream_format},
      frame_bytes(stream_frames),
      frames(stream_frames),
      images(stream_frames) {
  // Failures here are recorded without stopping, as the fatal assertions of GoogleTest cannot be
  // used in a constructor.
  EXPECT_EQ(ofeQueryImageInfo(format, width, height, &info), OFE_SUCCESS);
  const ofeConfigSession session_config = ofe_session_config();
  session = ofeCreateSession(nullptr, nullptr, &session_config);
  const ofeConfigOpticalFlow config{.nActualFps = 30,
                                    .nOperationalFps = 30,
                                    .sImageInfo = info,
                                    .bStatsEnable = true,
                                    .eMode = OFE_OPTICALFLOW_SEVEN_PASS};
  const ofeAdvConfigOpticalFlow adv = ofe_adv_config(range_x, range_y);
  handle = ofeInitOpticalFlow(session, &config, &adv, &req, nullptr, nullptr);
  EXPECT_NE(handle, nullptr);

  vector_bytes.assign(req.nMotionVectorBytes, 0);
  stats_bytes.assign(req.nStatsBytes, 0);
  vectors = mem_of(vector_bytes);
  stats_mem = mem_of(stats_bytes);
  EXPECT_EQ(ofeMemRegister(session, &vectors), OFE_SUCCESS);
  EXPECT_EQ(ofeMemRegister(session, &stats_mem), OFE_SUCCESS);
  for (int i = 0; i < stream_frames; ++i) {
    const t_StDmaWrapper_FrameProp frame = komp_frame(width, height);
    const bool komp = format == OFE_COLORFORMAT_GRAY_KOMP;
    frame_bytes[i].assign(
        komp ? nDmaWrapper_GetFramesize(eDmaFmt_NV12, &frame, 1) : info.nTotalSize, 0);
    frames[i] = mem_of(frame_bytes[i]);
    images[i] = {&frames[i], info};
    EXPECT_EQ(ofeMemRegister(session, &frames[i]), OFE_SUCCESS);
    EXPECT_EQ(ofeRegisterOpticalFlowImageBuf(handle, &images[i]), OFE_SUCCESS);
  }
  output = {&vectors, &stats_mem, req.nMotionVectorBytes, req.nStatsBytes};
  EXPECT_EQ(ofeStartSession(session), OFE_SUCCESS);
}

// Deleting the session ends its handle too. The buffers are members, so they are still alive while
// this runs.
OfeStream::~OfeStream() { ofeDeleteSession(session); }

void OfeStream::load(int index, scene::Picture& picture) {
  if (format == OFE_COLORFORMAT_GRAY_KOMP) {
    DmaStream dma{eDmaFmt_NV12, static_cast<uint16_t>(width), kKompBlockRows};
    const DmaWalk walk{eDmaFmt_NV12,
                       static_cast<uint16_t>(width),
                       static_cast<uint16_t>(height),
                       0,
                       kKompBlockRows,
                       0};
    // From the picture's linear rows into the frame in KOMP form.
    EXPECT_EQ(dma.move(walk, {picture.bytes.data(), false, static_cast<uint16_t>(width)},
                       {frame_bytes[index].data(), true, 0}),
              0);
    return;
  }
  // Copied row by row, because the frame's stride may be larger than the picture's width.
  for (int y = 0; y < height; ++y) {
    std::memcpy(frame_bytes[index].data() + y * info.nWidthStride[0],
                picture.bytes.data() + y * picture.width, width);
  }
}

ofeStatus OfeStream::pass(int first, int second, bool first_frame) {
  return ofeOpticalFlow_Sync(handle, &images[first], &images[second], first_frame, 1, &output);
}

uint32_t OfeStream::record(int index) const {
  uint32_t word;
  // Copied out, since a byte buffer is not to be read through a pointer to a wider type.
  std::memcpy(&word, vector_bytes.data() + 4 * index, sizeof word);
  return word;
}

// Refers into the buffer itself, so a later pass changes what the caller sees.
const ofeOpticalFlowStats& OfeStream::stats(int index) const {
  return reinterpret_cast<const ofeOpticalFlowStats*>(stats_bytes.data())[index];
}

}  // namespace mcnr::test
