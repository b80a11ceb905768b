// The temporal filter on a 1920x1080 frame of the generated clip, per back end and thread count,
// in multiples of the frame copy of yardstick.h; the scalar form once for comparison, and the frame
// copy itself split over the same thread counts.
//
// The vectors follow the camera with a jitter that gives them every phase of the quarter-size
// grid. Calls take turns over several sets of frames, so that each set has left the cache when its
// turn comes again, as a stream's frames have.

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_ref.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_zsu.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "backend.h"
#include "scene/scene.h"
#include "yardstick.h"

namespace mcnr::bench {
namespace {

constexpr uint32_t kAlignment = 128;

uint32_t align_up(uint32_t value, uint32_t unit) { return (value + unit - 1) / unit * unit; }
uint32_t round_even(uint32_t value) { return (value + 1) & ~1u; }

// An image in a buffer of its own, with the padding the filter asks for.
class BenchImage {
 public:
  BenchImage(bool nv12, uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t pad = {})
      : stride_{align_up(width + round_even(pad.padding_right), kAlignment)},
        top_{round_even(pad.padding_top)},
        rows_{height + top_ + round_even(pad.padding_bot)},
        bytes_(size_t{stride_} * rows_ * (nv12 ? 3 : 2) / 2 + kAlignment) {
    image_fmt_desc_t fmt;
    const uint32_t scanlines = rows_ - top_ + (nv12 ? top_ / 2 : 0);
    if (nv12) {
      image_fmt_nv12_get_desc(width, height, stride_, scanlines, &fmt);
    } else {
      image_fmt_nv12_y_get_desc(width, height, stride_, scanlines, &fmt);
    }
    uint8_t* start =
        bytes_.data() + (kAlignment - reinterpret_cast<uintptr_t>(bytes_.data()) % kAlignment);
    const uint32_t offset = top_ * stride_;
    const buf_desc_t buf{.fd = -1,
                         .ptr = start + offset,
                         .size = static_cast<uint32_t>(bytes_.size() - kAlignment - offset)};
    image_init(&image_, &fmt, &buf);
  }

  image_t* get() { return &image_; }
  uint8_t* plane(uint32_t index) { return image_get_plane_ptr(&image_, index); }
  uint32_t stride() const { return stride_; }

 private:
  uint32_t stride_, top_, rows_;
  std::vector<uint8_t> bytes_;
  image_t image_;
};

// The mean of each 4 x 4 cell.
void downscale(BenchImage& full, BenchImage& quarter, int width, int height) {
  for (int y = 0; y < height / 4; ++y) {
    for (int x = 0; x < width / 4; ++x) {
      int sum = 0;
      for (int dy = 0; dy < 4; ++dy) {
        for (int dx = 0; dx < 4; ++dx)
          sum += full.plane(0)[(4 * y + dy) * full.stride() + 4 * x + dx];
      }
      quarter.plane(0)[y * quarter.stride() + x] = static_cast<uint8_t>((sum + 8) / 16);
    }
  }
}

scene::Frame frame_of(BenchImage& image) {
  return {image.plane(0), image.plane(1), kWidth, kHeight, image.stride()};
}

// The filter's pool, shared by every set of frames as a stream's frames share one: its workers
// run every frame, not one frame in each set's turn. Null if it does not start.
mcnr_thread_pool_t* pool() {
  static struct Pool {
    Pool() : started{mcnr_thread_pool_init(&pool, MCNR_THREAD_POOL_MAX_THREADS, nullptr, 0) == 0} {}
    ~Pool() {
      if (started) mcnr_thread_pool_destroy(&pool);
    }
    mcnr_thread_pool_t pool;
    bool started;
  } shared;
  return shared.started ? &shared.pool : nullptr;
}

constexpr char kNoPool[] = "The thread pool does not start";

struct Filter {
  Filter() {
    mcnr_algo_image_pad_params_t iir_pad, ds_pad;
    mcnr_algo_main_ds_sad_32x32_zsu_get_iir_pad_params(kWidth, kHeight, &iir_pad);
    mcnr_algo_main_ds_sad_32x32_zsu_get_ds_pad_params(kWidth, kHeight, &ds_pad);
    curr = std::make_unique<BenchImage>(true, kWidth, kHeight);
    iir = std::make_unique<BenchImage>(true, kWidth, kHeight, iir_pad);
    out = std::make_unique<BenchImage>(true, kWidth, kHeight);
    out_iir = std::make_unique<BenchImage>(true, kWidth, kHeight, iir_pad);
    curr_ds = std::make_unique<BenchImage>(false, kWidth / 4, kHeight / 4, ds_pad);
    iir_ds = std::make_unique<BenchImage>(false, kWidth / 4, kHeight / 4, ds_pad);

    const scene::Motion motion;
    scene::render(frame_of(*iir), 0, motion);
    scene::add_noise(frame_of(*iir), 6, 1);
    scene::render(frame_of(*curr), 1, motion);
    scene::add_noise(frame_of(*curr), 6, 2);
    downscale(*curr, *curr_ds, kWidth, kHeight);
    downscale(*iir, *iir_ds, kWidth, kHeight);

    std::mt19937 random{1};
    std::uniform_int_distribution jitter{-3, 3};
    for (mv_t& mv : vectors) {
      mv = {static_cast<int8_t>(motion.pan_x + jitter(random)),
            static_cast<int8_t>(motion.pan_y + jitter(random))};
    }
    for (uint8_t& entry : gaussian_lut) entry = 0;
    const uint8_t kTable[] = {64, 59, 48, 34, 21, 11, 5, 2};  // Variance 2.71.
    std::copy(std::begin(kTable), std::end(kTable), gaussian_lut.begin());
    scratch.resize(mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(kWidth, kHeight,
                                                                    MCNR_THREAD_POOL_MAX_THREADS));
  }

  mcnr_algo_main_ds_sad_32x32_params_t params(uint32_t threads) {
    return {.in_curr = curr->get(),
            .in_curr_ds = curr_ds->get(),
            .in_iir = iir->get(),
            .out_iir = out_iir->get(),
            .in_iir_ds = iir_ds->get(),
            .mv_field = &field,
            .num_threads = threads,
            .gaussian_lut = gaussian_lut.data(),
            .gaussian_lut_size = MCNR_GAUSSIAN_LUT_SIZE,
            .luma_blend = 40,
            .chroma_blend = 40,
            .sad_thresh = 20,
            .scratch = scratch.data(),
            .scratch_size = static_cast<uint32_t>(scratch.size()),
            .out = out->get(),
            .curr_frame_sad = &frame_sad,
            .thread_pool = pool()};
  }

  std::unique_ptr<BenchImage> curr, iir, out, out_iir, curr_ds, iir_ds;
  static constexpr uint32_t kFieldWidth = (kWidth + 15) / 32;
  static constexpr uint32_t kFieldHeight = (kHeight + 15) / 32;
  std::vector<mv_t> vectors = std::vector<mv_t>(kFieldWidth * kFieldHeight);
  mv_field_t field{kFieldWidth, kFieldHeight, kFieldWidth, vectors.data()};
  std::array<uint8_t, MCNR_GAUSSIAN_LUT_SIZE> gaussian_lut;
  std::vector<uint8_t> scratch;
  uint32_t frame_sad = 0;
};

// Sets of frames that together are larger than the caches.
constexpr int kFrameSets = 4;

Filter& filter(int index) {
  static std::unique_ptr<Filter> sets[kFrameSets];
  std::unique_ptr<Filter>& set = sets[index % kFrameSets];
  if (!set) set = std::make_unique<Filter>();
  return *set;
}

constexpr char kRefused[] = "The filter refused a frame";

void BM_VectorForm(benchmark::State& state) {
  const BenchBackend backend{state};
  if (backend.skipped()) return;
  if (!pool()) return state.SkipWithError(kNoPool);
  mcnr_algo_main_ds_sad_32x32_params_t params[kFrameSets];
  for (int i = 0; i < kFrameSets; ++i)
    params[i] = filter(i).params(static_cast<uint32_t>(state.range(1)));
  bool refused = false;
  measure_in_copies(state, [&](int i) {
    refused |= mcnr_algo_main_ds_sad_32x32_zsu(&params[i % kFrameSets]) != 0;
  });
  if (refused) state.SkipWithError(kRefused);
  backend.label(state);
}
BENCHMARK(BM_VectorForm)
    ->ArgsProduct({kBackendArgs, {1, 2, 4, 8}})
    ->ArgNames({"backend", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The frame copy of yardstick.h cut into as many slices as the filter has threads, run on the
// filter's own pool with the calling thread as the last worker, as the filter runs. What that many
// threads can move sets the floor under the filter at that count: it reads two frames and writes
// two, so twice this figure.
struct CopySlice {
  const char* from;
  char* to;
  size_t bytes;
};

constexpr char kPoolRefused[] = "The thread pool refused a round";

void copy_slice(void* arg) {
  const auto* slice = static_cast<const CopySlice*>(arg);
  std::memcpy(slice->to, slice->from, slice->bytes);
}

void BM_FrameCopy(benchmark::State& state) {
  if (!pool()) return state.SkipWithError(kNoPool);
  const int threads = static_cast<int>(state.range(0));
  static const std::vector<char> from(kUncachedFrames * kFrameBytes, 1);
  static std::vector<char> to(from.size());
  constexpr size_t kLine = 64;  // Slices start on cache lines, so that no two threads share one.
  const size_t slice_bytes = (kFrameBytes / threads + kLine - 1) / kLine * kLine;
  bool refused = false;
  measure_in_copies(state, [&](int i) {
    const size_t offset = i % kUncachedFrames * kFrameBytes;
    CopySlice slices[MCNR_THREAD_POOL_MAX_THREADS];
    mcnr_thread_pool_arg_desc_t arg_desc{};
    for (int t = 0; t < threads; ++t) {
      const size_t begin = std::min(t * slice_bytes, kFrameBytes);
      const size_t end = std::min(begin + slice_bytes, kFrameBytes);
      slices[t] = {&from[offset + begin], &to[offset + begin], end - begin};
      arg_desc.arg[t] = &slices[t];
    }
    refused |= mcnr_thread_pool_execute(pool(), static_cast<uint32_t>(threads - 1), copy_slice,
                                        &arg_desc, MCNR_THREAD_POOL_NO_BLOCK) != 0;
    copy_slice(&slices[threads - 1]);
    mcnr_thread_pool_wait(pool());
    benchmark::DoNotOptimize(to.data());
  });
  if (refused) state.SkipWithError(kPoolRefused);
}
BENCHMARK(BM_FrameCopy)
    ->ArgsProduct({{1, 2, 4, 8}})
    ->ArgNames({"threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One round of the pool with nothing to do, as the filter starts and ends it: what waking and
// waiting for the workers costs each frame.
void BM_PoolRound(benchmark::State& state) {
  if (!pool()) return state.SkipWithError(kNoPool);
  const auto threads = static_cast<uint32_t>(state.range(0));
  const auto nothing = [](void*) {};
  bool refused = false;
  for ([[maybe_unused]] auto _ : state) {
    refused |= mcnr_thread_pool_execute(pool(), threads - 1, nothing, nullptr,
                                        MCNR_THREAD_POOL_NO_BLOCK) != 0;
    mcnr_thread_pool_wait(pool());
  }
  if (refused) state.SkipWithError(kPoolRefused);
}
BENCHMARK(BM_PoolRound)->Arg(8)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ScalarForm(benchmark::State& state) {
  if (!pool()) return state.SkipWithError(kNoPool);
  const auto params = filter(0).params(1);
  bool refused = false;
  measure_in_copies(state, [&](int) { refused |= mcnr_algo_main_ds_sad_32x32_ref(&params) != 0; });
  if (refused) state.SkipWithError(kRefused);
}
BENCHMARK(BM_ScalarForm)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mcnr::bench
