#include "scene/scene.h"

#include "scene/balloon.h"
#include "scene/landscape.h"

namespace mcnr::scene {
namespace {

// A larger picture has more balloons, so that about the same share of it moves on its own.
constexpr int kMinBalloons = 3;
constexpr int kPixelsPerBalloon = 150'000;

struct Flight {
  Balloon balloon;
  int step_x;  // Pixels per frame, across the picture.
  int step_y;
};

// Where something of `size` starts on an axis of `extent`, having set out at `fraction` of it. What
// leaves at one end comes back at the other.
int position(int fraction, int64_t travelled, int size, int extent) {
  const int period = extent + size;
  const int64_t end = (extent * fraction / kOne + size / 2 + travelled) % period;
  return (end + period) % period - size;
}

void draw_balloons(const Frame& frame, int64_t index) {
  static const Flight kFlights[] = {
      {{26, {250, 244, 232}, {132, 62, 170}}, -1, -1},
      {{40, {252, 200, 48}, {28, 76, 160}}, -3, 1},
      {{60, {222, 48, 44}, {250, 244, 232}}, 2, -1},
      {{48, {248, 128, 32}, {252, 216, 84}}, 5, 0},
  };
  // Steps of these fractions spread any number of points evenly over a rectangle.
  constexpr int kSpreadX = 193, kSpreadY = 146;

  const int count = kMinBalloons + int(int64_t{frame.width} * frame.height / kPixelsPerBalloon);
  for (int i = 0; i < count; ++i) {
    const auto& [balloon, step_x, step_y] = kFlights[i % std::size(kFlights)];
    const int x = (kOne * 7 / 8 + i * kSpreadX) % kOne, y = (kOne * 3 / 16 + i * kSpreadY) % kOne;
    balloon.draw(frame, position(x, index * step_x, balloon.width(), frame.width),
                 position(y, index * step_y, balloon.height(), frame.height));
  }
}

}  // namespace

void render(const Frame& frame, int index, const Motion& motion) {
  draw_landscape(frame, int64_t{index} * motion.pan_x, int64_t{index} * motion.pan_y);
  if (motion.objects) draw_balloons(frame, index);
}

}  // namespace mcnr::scene
