// One optical-flow pass over 1920x1080 frames of the generated clip with noise, per back end and
// number of vector units (a pass runs on three quarters of them), in multiples of the frame copy
// of yardstick.h, and the vectors that a pass compares at full size per 32x32 block.
//
// Passes run along a stream of frames as the engine's do: each frame is the second image of one
// pass and the first of the next, so a pass analyses one new frame. The stream holds as many
// frames as a handle registers, so that each has left the cache when its turn comes again.

#include <mcnr/platform/ofe.h>

#include "backend.h"
#include "ofe/handle.h"
#include "platform/ofe_stream.h"
#include "scene/scene.h"
#include "support/machine.h"
#include "yardstick.h"

namespace mcnr::bench {
namespace {

constexpr int kFrames = 8;
constexpr int kSigma = 10;
constexpr int kRangeX = test::kOfeRangeX;
constexpr int kRangeY = test::kOfeRangeY;

// A started session whose handle has every frame of the stream registered, each a rendering of
// the scene with its own noise.
class Stream {
 public:
  Stream() : stream_{kWidth, kHeight, kRangeX, kRangeY, OFE_COLORFORMAT_GRAY_8BIT, kFrames} {
    if (!stream_.handle) return;
    scene::Picture picture{kWidth, kHeight};
    for (int i = 0; i < kFrames; ++i) {
      scene::render(picture.frame(), i);
      scene::add_noise(picture.frame(), kSigma, i + 1);
      stream_.load(i, picture);
    }
  }

  ofeHandle handle() const { return stream_.handle; }

  // The pass whose second image is frame `index` of the stream, the first of a run when 0.
  ofeStatus pass(int index) {
    const int second = index % kFrames;
    const int first = (second + kFrames - 1) % kFrames;
    return stream_.pass(first, second, index == 0);
  }

 private:
  test::OfeStream stream_;
};

void BM_Pass(benchmark::State& state) {
  const BenchBackend backend{state};
  if (backend.skipped()) return;
  const test::UseUnits units{static_cast<int>(state.range(1))};
  Stream stream;
  if (!stream.handle()) return state.SkipWithError("No handle");
  // The timed passes all continue a run, as in a stream.
  if (stream.pass(0) != OFE_SUCCESS) return state.SkipWithError("The pass failed");
  bool failed = false;
  double compared = 0;
  int passes = 0;
  measure_in_copies(state, [&](int i) {
    failed |= stream.pass(i + 1) != OFE_SUCCESS;
    compared += ofe::last_pass_comparisons(*stream.handle());
    ++passes;
  });
  if (failed) state.SkipWithError("A pass failed");
  const int blocks = (kWidth + 31) / 32 * ((kHeight + 31) / 32);
  state.counters["vectors"] = compared / passes / blocks;
  backend.label(state);
}
BENCHMARK(BM_Pass)
    ->ArgsProduct({kBackendArgs, {1, 2, 4, 8}})
    ->ArgNames({"backend", "units"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mcnr::bench
