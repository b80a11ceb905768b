// What the tests of the frame pipeline, the motion paths and the filtering step share: frames
// played through an open stream on each of its three motion paths.
#pragma once

#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/algo_fixtures.h"
#include "engine/dsp_fixtures.h"

namespace mcnr::test {

// Motion info from the caller: the algorithm-only path filters with it, the others search their
// own.
enum class Path { kAlgo, kSequential, kPipelined };

inline int gen_mbi_of(Path path) { return path == Path::kAlgo ? 0 : 1; }

// Motion info of still 8x8 blocks for a frame size, as a caller hands it over.
class StillMotion {
 public:
  StillMotion(uint32_t width, uint32_t height) : info_{width, height} {
    for (uint32_t j = 0; j < info_.height(); ++j) {
      for (uint32_t i = 0; i < info_.width(); ++i) info_.set(i, j, {0, 0});
    }
  }
  mbi_t* mbi() { return &info_.mbi; }

 private:
  MotionInfo info_;
};

// Images side by side, as a call takes its inputs, over the buffers of the given ones.
class Inputs {
 public:
  explicit Inputs(const std::vector<const image_t*>& images) : images_(images.size()) {
    for (size_t i = 0; i < images.size(); ++i) {
      EXPECT_EQ(image_init(&images_[i], &images[i]->base.fmt_desc, images[i]->base.buf_desc), 0);
    }
  }
  image_t* data() { return images_.data(); }
  uint32_t size() const { return images_.size(); }

 private:
  std::vector<image_t> images_;
};

// Plays `frames` through an open stream as one sequence on `path` (a pipelined one ends with the
// flush), and calls `delivered` after every call that delivered a frame into `out`.
inline void play(mcnr_ctx_t ctx, Path path, const std::vector<const image_t*>& frames, image_t* out,
                 const std::function<void()>& delivered,
                 const mcnr_roi_split_params_t* roi = nullptr) {
  StillMotion motion{ctx->open_params.width, ctx->open_params.height};
  const auto call = [&](const std::vector<const image_t*>& in) {
    Inputs inputs{in};
    mbi_t* mbi = path == Path::kAlgo ? motion.mbi() : nullptr;
    ASSERT_EQ(
        mcnr_process_roi_split(ctx, inputs.data(), inputs.size(), mbi, roi != nullptr, roi, out),
        MCNR_OK);
    delivered();
  };
  if (path != Path::kPipelined) {
    for (const image_t* frame : frames) call({frame});
    return;
  }
  call({frames[0], frames[1]});
  for (size_t i = 2; i < frames.size(); ++i) call({frames[i]});
  call({});
}

// The frames of a noisy pan, frame `first` on.
inline std::vector<std::unique_ptr<DspFrame>> pan(const FrameLayout& layout, int count,
                                                  int first = 0,
                                                  Balloons balloons = Balloons::kCrossing) {
  std::vector<std::unique_ptr<DspFrame>> frames;
  for (int i = 0; i < count; ++i) {
    frames.push_back(std::make_unique<DspFrame>(layout));
    frames.back()->render(first + i, kPanSigma, balloons);
  }
  return frames;
}

inline std::vector<const image_t*> images_of(const std::vector<std::unique_ptr<DspFrame>>& frames) {
  std::vector<const image_t*> images;
  images.reserve(frames.size());
  for (const auto& frame : frames) images.push_back(&frame->image);
  return images;
}

// The frames a stream delivers for `frames`, each as DspFrame::pixels gives it.
inline std::vector<std::vector<uint8_t>> outputs_of(
    mcnr_ctx_t ctx, Path path, const std::vector<std::unique_ptr<DspFrame>>& frames, DspFrame& out,
    const mcnr_roi_split_params_t* roi = nullptr) {
  std::vector<std::vector<uint8_t>> outputs;
  play(
      ctx, path, images_of(frames), &out.image, [&] { outputs.push_back(out.pixels()); }, roi);
  return outputs;
}

// DspFrame::pixels of an NV21 frame as those of the NV12 frame of the same picture, and back.
inline std::vector<uint8_t> swap_chroma(std::vector<uint8_t> pixels, uint32_t width,
                                        uint32_t height) {
  for (size_t i = size_t{width} * height; i + 1 < pixels.size(); i += 2) {
    std::swap(pixels[i], pixels[i + 1]);
  }
  return pixels;
}

}  // namespace mcnr::test
