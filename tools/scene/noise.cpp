// Adding noise to a frame, and measuring it.
#include <cmath>
#include <limits>

#include "scene/paint.h"
#include "scene/scene.h"

namespace mcnr::scene {
namespace {

// The sum of four random bytes is near enough to Gaussian.
constexpr int kSumMean = 510;
// A random byte has a standard deviation of 73.9, and the sum of four independent ones twice that,
// 147.8.
constexpr int kSumSigmaTenths = 1478;
constexpr int kGainBits = 16;

void add_noise_to_row(uint8_t* row, int width, int gain, uint32_t seed) {
  for (int x = 0; x < width; ++x) {
    const uint32_t bytes = hash(seed + x);
    // Adds the bytes two at a time in 16-bit halves; a half holds at most 510, so nothing carries
    // into the other.
    const uint32_t pairs = (bytes & 0x00ff00ff) + (bytes >> 8 & 0x00ff00ff);
    const int sum = (pairs & 0xffff) + (pairs >> 16);
    const int noise = ((sum - kSumMean) * gain + (1 << (kGainBits - 1))) >> kGainBits;
    row[x] = std::clamp(row[x] + noise, 0, 255);
  }
}

}  // namespace

void add_noise(const Frame& frame, int sigma, uint32_t seed) {
  // Sigma 10 gives a gain of 4434, so a sum 148 above the mean adds 10. Even at sigma 255 the
  // products fit in an int.
  const int gain = (10 * sigma << kGainBits) / kSumSigmaTenths;
  for (int y = 0; y < frame.height; ++y) {
    // Luma rows take even indices and chroma rows odd ones, so each row has a seed of its own.
    add_noise_to_row(frame.luma + y * frame.stride, frame.width, gain, hash(seed, 2 * y));
  }
  for (int y = 0; y < frame.height / 2; ++y) {
    add_noise_to_row(frame.chroma + y * frame.stride, frame.width, gain, hash(seed, 2 * y + 1));
  }
}

double luma_psnr(const Frame& a, const Frame& b) {
  int64_t squared_error = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const int error = a.luma[y * a.stride + x] - b.luma[y * b.stride + x];
      squared_error += error * error;
    }
  }
  // Equal planes would divide by zero below.
  if (squared_error == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * a.width * a.height / squared_error);
}

}  // namespace mcnr::scene
