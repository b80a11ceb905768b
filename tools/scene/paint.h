// What the parts of the scene are painted with.
#pragma once

#include <algorithm>
#include <cstdint>

namespace mcnr::scene {

// Fractions, such as coverage and brightness, count in 256ths.
constexpr int kOne = 256;

// The scene's only source of randomness: each bit of the result depends on all bits of `x`.
constexpr uint32_t hash(uint32_t x) {
  x = (x ^ x >> 16) * 0x85ebca6b;
  x = (x ^ x >> 13) * 0xc2b2ae35;
  return x ^ x >> 16;
}

constexpr uint32_t hash(uint32_t seed, uint32_t index) { return hash(hash(~seed) + index); }

constexpr int mix(int from, int to, int fraction) {
  return (from * (kOne - fraction) + to * fraction + kOne / 2) / kOne;
}

struct Rgb {
  int r, g, b;

  // ITU-R BT.601, limited range.
  constexpr uint8_t luma() const { return 16 + ((66 * r + 129 * g + 25 * b + 128) >> 8); }
  constexpr uint8_t cb() const { return 128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8); }
  constexpr uint8_t cr() const { return 128 + ((112 * r - 94 * g - 18 * b + 128) >> 8); }
};

constexpr Rgb mix(Rgb from, Rgb to, int fraction) {
  return {mix(from.r, to.r, fraction), mix(from.g, to.g, fraction), mix(from.b, to.b, fraction)};
}

constexpr Rgb lit(Rgb colour, int brightness) {
  const auto scale = [&](int value) { return std::min(value * brightness / kOne, 255); };
  return {scale(colour.r), scale(colour.g), scale(colour.b)};
}

}  // namespace mcnr::scene
