// Vector records to motion vectors, a register of each field row at a time.
//
// Record 2c of a line pair is column c of its top row, record 2c + 1 that of its bottom row: a
// 64-bit lane holds one column of both rows. Each record's vector is made in the low half of its
// word; two rounds of taking every other half word then leave the top row's vectors in one
// register and the bottom row's in another, in memory order.
#include <cstring>

#include "engine/mbi_parser_zsu.h"
#include "zsu/vector.h"

namespace mcnr::ZSU_BACKEND {
namespace {

using namespace zsu;

constexpr int kRecordBytes = 4;
constexpr int kStepColumns = kBytes / sizeof(mv_t);  // Vectors of each row per step.
constexpr int kStepRecordBytes = 2 * kStepColumns * kRecordBytes;

// Bits 0-7 of a record are x; bits 9-15 are y, which the arithmetic shift sign-extends.
constexpr uint32_t kXMask = 0xff;
constexpr uint32_t kYMask = 0xff00;
constexpr int kYToTop = 16;
constexpr int kYToByte1 = 17;

// The vector of each record, as the lower half word of the record's word.
ZSU_INLINE u16v extract(const uint8_t* records) {
  const auto words = load<u32v>(records);
  const auto y = as<u32v>(as<i32v>(words << kYToTop) >> kYToByte1) & kYMask;
  return as<u16v>((words & kXMask) | y);
}

// kStepColumns vectors of both rows of a line pair.
ZSU_INLINE void compute_mv_line_pair(const uint8_t* records, uint8_t* top, uint8_t* bottom) {
  const u16v first = even_lanes(extract(records), extract(records + kBytes));
  const u16v second = even_lanes(extract(records + 2 * kBytes), extract(records + 3 * kBytes));
  store(top, even_lanes(first, second));
  store(bottom, odd_lanes(first, second));
}

// The last columns of a line pair, from and to copies, so that nothing is read or written beyond
// the records and the rows.
void compute_tail(const uint8_t* records, uint32_t columns, uint8_t* top, uint8_t* bottom) {
  uint8_t staged[kStepRecordBytes] = {};
  std::memcpy(staged, records, size_t{columns} * 2 * kRecordBytes);
  uint8_t rows[2][kBytes];
  compute_mv_line_pair(staged, rows[0], rows[1]);
  std::memcpy(top, rows[0], columns * sizeof(mv_t));
  std::memcpy(bottom, rows[1], columns * sizeof(mv_t));
}

void mbi_parser_process_DUNE_zsu_line_pair(const uint8_t* records, uint32_t width, uint8_t* top,
                                           uint8_t* bottom) {
  uint32_t done = 0;
  for (; width - done >= kStepColumns; done += kStepColumns) {
    compute_mv_line_pair(records, top, bottom);
    records += kStepRecordBytes;
    top += kBytes;
    bottom += kBytes;
  }
  if (done < width) compute_tail(records, width - done, top, bottom);
}

}  // namespace

void mbi_parser_process_DUNE_zsu_range_main(const MbiLinePairs& pairs, uint32_t start,
                                            uint32_t end) {
  const size_t row_bytes = pairs.field_stride * sizeof(mv_t);
  auto* const field = reinterpret_cast<uint8_t*>(pairs.field);
  for (uint32_t b = start; b < end; ++b) {
    const uint8_t* records = pairs.records + b * pairs.pair_stride;
    // The host's prefetcher follows the next line pair once it has been started.
    if (b + 1 < end) prefetch(records + pairs.pair_stride);
    uint8_t* const top = field + 2 * b * row_bytes;
    mbi_parser_process_DUNE_zsu_line_pair(records, pairs.width, top, top + row_bytes);
  }
}

}  // namespace mcnr::ZSU_BACKEND
