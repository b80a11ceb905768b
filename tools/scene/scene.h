// A generated clip for the demonstration, the tests and the benchmarks: balloons over a landscape.
// Pictures and noise are made with integers alone, so every machine gets the same bytes. Every
// function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mcnr::scene {

// The caller's NV12 planes. Width and height are even, and both planes have the same stride.
struct Frame {
  uint8_t* luma;
  uint8_t* chroma;
  int width;
  int height;
  ptrdiff_t stride;
};

// A frame with memory of its own, and no gaps between its rows or planes.
struct Picture {
  Picture(int picture_width, int picture_height)
      : width{picture_width}, height{picture_height}, bytes(luma_bytes() * 3 / 2) {}

  Frame frame() { return {bytes.data(), bytes.data() + luma_bytes(), width, height, width}; }

  // Counted in size_t: a large picture's bytes overflow an int.
  size_t luma_bytes() const { return size_t(width) * height; }

  int width;
  int height;
  std::vector<uint8_t> bytes;
};

struct Motion {
  // How far the camera moves per frame, in whole pixels and in any direction: the landscape at
  // (x, y) of one frame was at (x + pan_x, y + pan_y) of the frame before.
  int pan_x = 3;
  int pan_y = 1;
  // Whether balloons cross the picture, each at a speed of its own.
  bool objects = true;
};

// Draws frame `index` of the clip. The landscape repeats every 1024 pixels.
void render(const Frame& frame, int index, const Motion& motion = {});

// Adds near-Gaussian noise with a standard deviation of `sigma`, at most 255, to both planes. Give
// each frame a seed of its own.
void add_noise(const Frame& frame, int sigma, uint32_t seed);

// In dB, of two frames of one size. Infinite if their luma is the same.
double luma_psnr(const Frame& a, const Frame& b);

}  // namespace mcnr::scene
