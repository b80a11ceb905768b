#pragma once

#include <cstdint>
#include <vector>

#include "scene/paint.h"
#include "scene/scene.h"

namespace mcnr::scene {

// The picture of a hot-air balloon, striped in two colours.
class Balloon {
 public:
  Balloon(int radius, Rgb stripe, Rgb other_stripe);

  int width() const { return width_; }
  int height() const { return height_; }

  // The balloon may lie partly or wholly outside the frame.
  void draw(const Frame& frame, int left, int top) const;

 private:
  struct Pixel {
    uint8_t luma, cb, cr;
    uint16_t coverage;
  };

  int width_;
  int height_;
  std::vector<Pixel> pixels_;
};

}  // namespace mcnr::scene
