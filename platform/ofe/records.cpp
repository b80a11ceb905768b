#include "ofe/records.h"

#include <algorithm>
#include <cstring>

namespace ofe {
namespace {

constexpr uint32_t kMvXMask = 0x1ff;
constexpr uint32_t kMvYMask = 0x7f;
constexpr int kMvYShift = 9;

static_assert(sizeof(ofeOpticalFlowStats) == kStatsRecordBytes);

uint32_t vector_record(Vec v) {
  return (static_cast<uint32_t>(v.x) & kMvXMask) | (static_cast<uint32_t>(v.y) & kMvYMask)
                                                       << kMvYShift;
}

ofeOpticalFlowStats stats_record(const BlockResult& block, int sub) {
  return {.nSad = block.sad[sub], .nZeroSad = block.zero_sad[sub], .nCost = block.cost};
}

// The records of one 8x8 block, at `index` in the buffers.
void write_record(const BlockResult& block, int sub_x, int sub_y, int index,
                  const RecordBuffers& out) {
  const uint32_t vector = vector_record(block.vector);
  std::memcpy(out.vectors + index * kVectorRecordBytes, &vector, sizeof vector);
  if (!out.stats) return;
  const ofeOpticalFlowStats stats = stats_record(block, sub_y * kSubsPerSide + sub_x);
  std::memcpy(out.stats + index * kStatsRecordBytes, &stats, sizeof stats);
}

}  // namespace

void write_block_row(const Grid& grid, const BlockResult* row, int by, int bx0, int bx1,
                     const RecordBuffers& out) {
  constexpr int kLinePairsPerBlock = kBlockSide / kUnitSide;
  constexpr int kUnitsPerBlock = kBlockSide / kUnitSide;
  constexpr int kSubsPerUnit = kUnitSide / kSubSide;
  // The last block of a row may reach past the last unit.
  const int first_unit = bx0 * kUnitsPerBlock;
  const int end_unit = std::min(bx1 * kUnitsPerBlock, grid.records_per_line_pair / kRecordsPerUnit);
  for (int pair = 0; pair < kLinePairsPerBlock; ++pair) {
    const int first = (by * kLinePairsPerBlock + pair) * grid.records_per_line_pair;
    const int sub_y = pair * kSubsPerUnit;
    for (int unit = first_unit; unit < end_unit; ++unit) {
      const BlockResult& block = row[unit / kUnitsPerBlock];
      const int sub_x = unit % kUnitsPerBlock * kSubsPerUnit;
      const int index = first + unit * kRecordsPerUnit;
      // Top-left, bottom-left, top-right, bottom-right.
      write_record(block, sub_x, sub_y, index, out);
      write_record(block, sub_x, sub_y + 1, index + 1, out);
      write_record(block, sub_x + 1, sub_y, index + 2, out);
      write_record(block, sub_x + 1, sub_y + 1, index + 3, out);
    }
  }
}

void write_tail(const Grid& grid, const RecordBuffers& out) {
  int end = grid.line_pairs * grid.records_per_line_pair;
  // A line pair shorter than two rows of the grid is read on into the next one: the last pair's
  // reader finds its last unit again here.
  if (grid.records_per_line_pair % (2 * kRecordsPerUnit) != 0) {
    const int last_unit = end - kRecordsPerUnit;
    std::memcpy(out.vectors + end * kVectorRecordBytes,
                out.vectors + last_unit * kVectorRecordBytes, kRecordsPerUnit * kVectorRecordBytes);
    if (out.stats) {
      std::memcpy(out.stats + end * kStatsRecordBytes, out.stats + last_unit * kStatsRecordBytes,
                  kRecordsPerUnit * kStatsRecordBytes);
    }
    end += kRecordsPerUnit;
  }
  std::memset(out.vectors + end * kVectorRecordBytes, 0,
              vector_bytes(grid) - end * kVectorRecordBytes);
  if (out.stats) {
    std::memset(out.stats + end * kStatsRecordBytes, 0,
                stats_bytes(grid) - end * kStatsRecordBytes);
  }
}

}  // namespace ofe
