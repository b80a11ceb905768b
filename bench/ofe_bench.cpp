// One optical-flow pass over 1920x1080 frames of the generated clip with noise, per back end and
// thread count, in multiples of the frame copy of yardstick.h, and the vectors that a pass
// compares at full size per 32x32 block.
//
// Passes run along a stream of frames as the engine's do: each frame is the second image of one
// pass and the first of the next, so a pass analyses one new frame. The stream holds as many
// frames as a handle registers, so that each has left the cache when its turn comes again.

#include <mcnr/platform/ofe.h>

#include <array>
#include <cstring>
#include <vector>

#include "ofe/handle.h"
#include "scene/scene.h"
#include "support/machine.h"
#include "yardstick.h"

namespace mcnr::bench {
namespace {

constexpr int kFrames = 8;
constexpr int kSigma = 10;
constexpr int kRangeX = 96;
constexpr int kRangeY = 48;

ofeMem mem_of(std::vector<uint8_t>& bytes) {
  return {.eType = OFE_MEM_NON_SECURE,
          .nSize = static_cast<uint32_t>(bytes.size()),
          .nFD = -1,
          .pAddress = bytes.data()};
}

// A started session whose handle has every frame of the stream registered. Null members on
// failure.
struct Stream {
  Stream() {
    ofeQueryImageInfo(OFE_COLORFORMAT_GRAY_8BIT, kWidth, kHeight, &info);
    const ofeConfigSession session_config{
        .eType = OFE_SESSION_CV, .nPriority = OFE_PRIO_NRT_LOW, .nDspAccessMask = 0xffffffffu};
    session = ofeCreateSession(nullptr, nullptr, &session_config);
    const ofeConfigOpticalFlow config{.nActualFps = 30,
                                      .nOperationalFps = 30,
                                      .sImageInfo = info,
                                      .bStatsEnable = true,
                                      .eMode = OFE_OPTICALFLOW_SEVEN_PASS};
    const ofeAdvConfigOpticalFlow adv{.nSearchRangeX = kRangeX, .nSearchRangeY = kRangeY};
    ofeOpticalFlowOutBuffReq req{};
    handle = ofeInitOpticalFlow(session, &config, &adv, &req, nullptr, nullptr);
    if (!handle) return;

    vector_bytes.resize(req.nMotionVectorBytes);
    stats_bytes.resize(req.nStatsBytes);
    vectors = mem_of(vector_bytes);
    stats = mem_of(stats_bytes);
    ofeMemRegister(session, &vectors);
    ofeMemRegister(session, &stats);
    output = {&vectors, &stats, req.nMotionVectorBytes, req.nStatsBytes};
    scene::Picture picture{kWidth, kHeight};
    for (int i = 0; i < kFrames; ++i) {
      scene::render(picture.frame(), i);
      scene::add_noise(picture.frame(), kSigma, i + 1);
      frame_bytes[i].resize(info.nTotalSize);
      for (int y = 0; y < kHeight; ++y) {
        std::memcpy(frame_bytes[i].data() + y * info.nWidthStride[0],
                    picture.bytes.data() + y * kWidth, kWidth);
      }
      frames[i] = mem_of(frame_bytes[i]);
      images[i] = {&frames[i], info};
      ofeMemRegister(session, &frames[i]);
      ofeRegisterOpticalFlowImageBuf(handle, &images[i]);
    }
    ofeStartSession(session);
  }
  ~Stream() { ofeDeleteSession(session); }

  // The pass whose second image is frame `index` of the stream, the first of a run when 0.
  ofeStatus pass(int index) {
    const int second = index % kFrames;
    const int first = (second + kFrames - 1) % kFrames;
    return ofeOpticalFlow_Sync(handle, &images[first], &images[second], index == 0, 1, &output);
  }

  ofeImageInfo info{};
  ofeSession session = nullptr;
  ofeHandle handle = nullptr;
  std::array<std::vector<uint8_t>, kFrames> frame_bytes;
  std::vector<uint8_t> vector_bytes;
  std::vector<uint8_t> stats_bytes;
  ofeMem frames[kFrames]{};
  ofeMem vectors{};
  ofeMem stats{};
  ofeImage images[kFrames]{};
  ofeOpticalFlowOutput output{};
};

// The arguments name the back ends by their place in this list.
static_assert(test::kBackends[0] == zsu::Backend::kPortable && test::kBackends.size() == 3);

void BM_Pass(benchmark::State& state) {
  const zsu::Backend backend = test::kBackends[state.range(0)];
  if (!test::cpu_has(backend)) return state.SkipWithError("This CPU lacks the back end");
  const test::UseBackend use{backend};
  const test::UseUnits units{static_cast<int>(state.range(1))};
  Stream stream;
  if (!stream.handle) return state.SkipWithError("No handle");
  // The timed passes all continue a run, as in a stream.
  if (stream.pass(0) != OFE_SUCCESS) return state.SkipWithError("The pass failed");
  bool failed = false;
  double compared = 0;
  int passes = 0;
  measure_in_copies(state, [&](int i) {
    failed |= stream.pass(i + 1) != OFE_SUCCESS;
    compared += ofe::last_pass_comparisons(*stream.handle);
    ++passes;
  });
  if (failed) state.SkipWithError("A pass failed");
  const int blocks = (kWidth + 31) / 32 * ((kHeight + 31) / 32);
  state.counters["vectors"] = compared / passes / blocks;
  state.SetLabel(test::backend_name(backend));
}
BENCHMARK(BM_Pass)
    ->ArgsProduct({{0, 1, 2}, {1, 2, 4, 8}})
    ->ArgNames({"backend", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mcnr::bench
