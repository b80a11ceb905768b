/*
 * Paints a hot-air balloon once, in the constructor, and blends that stored picture into a frame
 * at each draw. The constructor maps sample points of each pixel to the coordinates of a fixed
 * design, asks the design for a colour there, and keeps the mean as Y, Cb and Cr with a coverage.
 * Drawing indexes that array, so both must agree on its row-by-row order.
 */
#include "scene/balloon.h"

#include <cstdlib>
#include <optional>

namespace mcnr::scene {
namespace {

// The design has its origin at the centre of the envelope, whose radius is kRadius.
constexpr int kRadius = 1024;
constexpr int kShoulder = 600;  // Where the sphere turns into a cone.
constexpr int kMouth = 1400;
constexpr int kBasketTop = 1620;
constexpr int kBasketBottom = 1840;
constexpr int kBasketHalfWidth = 130;
constexpr int kRopeWidth = 26;

constexpr Rgb kWicker{150, 100, 52};
constexpr Rgb kRope{48, 36, 28};

// Each pixel is the mean of a square of this many samples each way.
constexpr int kSamples = 3;

// Tries the root's bits from 1024 down, so the result is rounded down and kRadius squared gives
// exactly kRadius.
int square_root(int value) {
  int root = 0;
  for (int bit = kRadius; bit != 0; bit /= 2) {
    if ((root + bit) * (root + bit) <= value) root += bit;
  }
  return root;
}

// At y = 600 the sphere's half width is 829 and shrinks by about 3/4 per unit, so the cone
// continues it without a kink, down to 229 at the mouth.
int envelope_half_width(int y) {
  const int on_sphere = std::min(y, kShoulder);
  return square_root(kRadius * kRadius - on_sphere * on_sphere) - (y - on_sphere) * 3 / 4;
}

struct Design {
  Rgb stripes[2];

  // `across` runs from -kOne at the left edge to kOne at the right.
  Rgb envelope(int across, int y) const {
    // The offset of 11 half gores centres a gore at across = 0 and keeps the angle positive, as
    // the remainders and the stripe index need.
    constexpr int kGoreWidth = 80;
    // Roughly the arc sine: the gores narrow as they turn away.
    const int angle = across + across * across * across / (2 * kOne * kOne) + 11 * kGoreWidth / 2;
    const int from_seam = std::min(angle % kGoreWidth, kGoreWidth - angle % kGoreWidth);
    const int belt = y + across * across / 600;
    const bool on_belt = belt > 180 && belt < 460;
    const int from_sun = (across + 90) * (across + 90) / 1100 + (y + 400) * (y + 400) / 42000;
    return lit(stripes[(angle / kGoreWidth + on_belt) % 2],
               kOne - 8 - from_sun + 2 * std::min(from_seam, 12));
  }

  std::optional<Rgb> at(int x, int y, int half_width) const {
    if (y < kMouth) {
      // This also turns away a half width of 0, by which the next line would divide.
      if (std::abs(x) >= half_width) return {};
      return envelope(x * kOne / half_width, y);
    }
    if (y < kBasketTop) {
      const int rope = kBasketHalfWidth + (kBasketTop - y) * 2 / 5;
      if (std::abs(x) > rope || std::abs(x) < rope - kRopeWidth) return {};
      return kRope;
    }
    if (std::abs(x) > kBasketHalfWidth) return {};
    return lit(kWicker, kOne - x / 2 - y / 44 % 2 * 50);
  }
};

}  // namespace

Balloon::Balloon(int radius, Rgb stripe, Rgb other_stripe)
    : width_{2 * radius}, height_{radius * (kRadius + kBasketBottom) / kRadius} {
  const Design design{{stripe, other_stripe}};
  const auto position = [&](int pixel, int sample) {
    return (pixel * kSamples + sample) * kRadius / (radius * kSamples) - kRadius;
  };
  for (int y = 0; y < height_; ++y) {
    int half_widths[kSamples];
    for (int i = 0; i < kSamples; ++i) half_widths[i] = envelope_half_width(position(y, i));
    for (int x = 0; x < width_; ++x) {
      Rgb mean{};
      int hits = 0;
      for (int i = 0; i < kSamples * kSamples; ++i) {
        const int row = i / kSamples;
        const auto colour =
            design.at(position(x, i % kSamples), position(y, row), half_widths[row]);
        // A running mean over the hits alone, with weights of 256, 128, 85 and so on. Edge pixels
        // thus keep their full colour and only their coverage falls: 5 hits of 9 give 142.
        if (colour) mean = mix(mean, *colour, kOne / ++hits);
      }
      const auto coverage = static_cast<uint16_t>(hits * kOne / (kSamples * kSamples));
      pixels_.push_back({mean.luma(), mean.cb(), mean.cr(), coverage});
    }
  }
}

void Balloon::draw(const Frame& frame, int left, int top) const {
  for (int y = std::max(top, 0); y < std::min(top + height_, frame.height); ++y) {
    uint8_t* const luma = frame.luma + y * frame.stride;
    uint8_t* const chroma = frame.chroma + y / 2 * frame.stride;
    for (int x = std::max(left, 0); x < std::min(left + width_, frame.width); ++x) {
      const Pixel pixel = pixels_[(y - top) * width_ + x - left];
      luma[x] = mix(luma[x], pixel.luma, pixel.coverage);
      if (x % 2 != 0 || y % 2 != 0) continue;
      chroma[x] = mix(chroma[x], pixel.cb, pixel.coverage);
      chroma[x + 1] = mix(chroma[x + 1], pixel.cr, pixel.coverage);
    }
  }
}

}  // namespace mcnr::scene
