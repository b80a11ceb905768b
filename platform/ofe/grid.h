// The blocks of a frame and the records that describe them.
#pragma once

#include <cstdint>
#include <type_traits>

namespace ofe {

// `value` rounded up to a multiple of `multiple`. Inlined always: kernels of every instruction set
// call it, and must not share a copy.
template <class T>
[[gnu::always_inline]] constexpr T align_up(T value, std::type_identity_t<T> multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

constexpr int kBlockSide = 32;  // One vector is chosen for each block of 32x32 pixels.
constexpr int kSubSide = 8;     // Records are for blocks of 8x8.
constexpr int kSubsPerSide = kBlockSide / kSubSide;
constexpr int kSubs = kSubsPerSide * kSubsPerSide;
constexpr int kUnitSide = 16;  // Records come four to each unit of 16x16 pixels.
constexpr int kRecordsPerUnit = 4;
constexpr uint32_t kRecordBufferAlignment = 256;
constexpr uint32_t kVectorRecordBytes = 4;
constexpr uint32_t kStatsRecordBytes = 8;

struct Grid {
  int width;  // Of the frame, in pixels.
  int height;
  int blocks_x;
  int blocks_y;
  int records_per_line_pair;
  int line_pairs;
  int records;  // Every 8x8 block of the whole 32x32 blocks.
};

constexpr Grid grid_of(int width, int height) {
  const int blocks_x = (width + kBlockSide - 1) / kBlockSide;
  const int blocks_y = (height + kBlockSide - 1) / kBlockSide;
  const int units_x = (width + kUnitSide - 1) / kUnitSide;
  return {.width = width,
          .height = height,
          .blocks_x = blocks_x,
          .blocks_y = blocks_y,
          .records_per_line_pair = kRecordsPerUnit * units_x,
          .line_pairs = blocks_y * kBlockSide / kUnitSide,
          .records = blocks_x * blocks_y * kSubs};
}

constexpr uint32_t vector_bytes(const Grid& grid) {
  return align_up(grid.records * kVectorRecordBytes, kRecordBufferAlignment);
}

constexpr uint32_t stats_bytes(const Grid& grid) {
  return align_up(grid.records * kStatsRecordBytes, kRecordBufferAlignment);
}

}  // namespace ofe
