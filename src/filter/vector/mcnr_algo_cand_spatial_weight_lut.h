// The spatial weights of a block's candidates, by sub-position sy x 8 + sx between the centres of
// the blocks around a pixel, and the flat weights that replace them where the motion field ends.
#pragma once

#include <cstdint>

#include "filter/vector/records.h"

namespace mcnr {

constexpr int kNumSubPositions = kSubPositions * kSubPositions;

// A weight for each sub-position.
struct CandWtsLut {
  uint8_t lut[kNumSubPositions];
};

// The bilinear weights of the top-left, top-right, bottom-left and bottom-right candidate; at every
// sub-position the four add up to 64.
enum { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kNumCorners };

struct CandSpatialWeightLutCM {
  CandWtsLut row[kNumCorners];
};

inline constexpr CandSpatialWeightLutCM CAND_WTS = [] {
  CandSpatialWeightLutCM rows{};
  for (int sy = 0; sy < kSubPositions; ++sy) {
    for (int sx = 0; sx < kSubPositions; ++sx) {
      const int index = sy * kSubPositions + sx;
      const int ry = kSubPositions - sy;
      const int rx = kSubPositions - sx;
      rows.row[kTopLeft].lut[index] = static_cast<uint8_t>(ry * rx);
      rows.row[kTopRight].lut[index] = static_cast<uint8_t>(ry * sx);
      rows.row[kBottomLeft].lut[index] = static_cast<uint8_t>(sy * rx);
      rows.row[kBottomRight].lut[index] = static_cast<uint8_t>(sy * sx);
    }
  }
  return rows;
}();

constexpr CandWtsLut make_flat_lut(uint8_t weight) {
  CandWtsLut flat{};
  for (uint8_t& entry : flat.lut) entry = weight;
  return flat;
}

// For a candidate outside the field, one of two that exist, and the only one.
inline constexpr CandWtsLut CAND_WTS_LUT_0 = make_flat_lut(0);
inline constexpr CandWtsLut CAND_WTS_LUT_32 = make_flat_lut(kOne / 2);
inline constexpr CandWtsLut CAND_WTS_LUT_64 = make_flat_lut(kOne);

// A weight table spread over the columns of one part of a span, by row of cells: column p of a
// part lies at sub-position p / 4 across. Each weight is shifted for its product with twice the
// Gaussian weight, whose upper half is then the blend factor (accumulate_y.h).
constexpr int kPartWtsShift = 9;

struct PartWts {
  alignas(64) uint16_t w[kSubPositions][BLK_SIZE];
};

constexpr PartWts spread_over_part(const CandWtsLut& lut) {
  PartWts part{};
  for (int sy = 0; sy < kSubPositions; ++sy) {
    for (int p = 0; p < BLK_SIZE; ++p) {
      part.w[sy][p] =
          static_cast<uint16_t>(lut.lut[sy * kSubPositions + p / kCellSize] << kPartWtsShift);
    }
  }
  return part;
}

inline constexpr PartWts CAND_WTS_PART[kNumCorners] = {
    spread_over_part(CAND_WTS.row[kTopLeft]), spread_over_part(CAND_WTS.row[kTopRight]),
    spread_over_part(CAND_WTS.row[kBottomLeft]), spread_over_part(CAND_WTS.row[kBottomRight])};
inline constexpr PartWts CAND_WTS_PART_0 = spread_over_part(CAND_WTS_LUT_0);
inline constexpr PartWts CAND_WTS_PART_32 = spread_over_part(CAND_WTS_LUT_32);
inline constexpr PartWts CAND_WTS_PART_64 = spread_over_part(CAND_WTS_LUT_64);

static_assert(CAND_WTS.row[kTopLeft].lut[0] == 64 && CAND_WTS.row[kBottomRight].lut[63] == 49);
static_assert(CAND_WTS.row[kTopLeft].lut[36] == 16 && CAND_WTS.row[kTopRight].lut[36] == 16);

}  // namespace mcnr
