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

template <class Record>
void store_record(uint8_t* records, int index, Record record) {
  std::memcpy(records + index * sizeof(Record), &record, sizeof(Record));
}

}  // namespace

void write_block_row(const Grid& grid, const BlockResult* row, int by, int bx0, int bx1,
                     const RecordBuffers& out) {
  constexpr int kLinePairsPerBlock = kBlockSide / kUnitSide;
  constexpr int kUnitsPerBlock = kBlockSide / kUnitSide;
  constexpr int kSubsPerUnit = kUnitSide / kSubSide;
  constexpr int kBlockRecords = kUnitsPerBlock * kRecordsPerUnit;  // Of a block in a line pair.
  static_assert(sizeof(uint32_t) == kVectorRecordBytes);
  const int units = grid.records_per_line_pair / kRecordsPerUnit;
  for (int pair = 0; pair < kLinePairsPerBlock; ++pair) {
    const int first = (by * kLinePairsPerBlock + pair) * grid.records_per_line_pair;
    for (int bx = bx0; bx < bx1; ++bx) {
      const BlockResult& block = row[bx];
      // The last block of a row may reach past the last unit: it has one or two.
      const int count = std::min(kUnitsPerBlock, units - bx * kUnitsPerBlock) * kRecordsPerUnit;
      const int index = first + bx * kBlockRecords;
      // Each record is stored where it goes: assembled in a local array first, records were
      // read back at a width that the processor could not forward from the stores, and waited.
      const uint32_t vector = vector_record(block.vector);
      for (int r = 0; r < count; ++r) store_record(out.vectors, index + r, vector);
      if (!out.stats) continue;
      for (int r = 0; r < count; ++r) {
        // Each unit's top-left, bottom-left, top-right and bottom-right 8x8 block.
        const int unit = r / kRecordsPerUnit;
        const int corner = r % kRecordsPerUnit;
        const int sub_x = unit * kSubsPerUnit + corner / kSubsPerUnit;
        const int sub_y = pair * kSubsPerUnit + corner % kSubsPerUnit;
        store_record(out.stats, index + r, stats_record(block, sub_y * kSubsPerSide + sub_x));
      }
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
