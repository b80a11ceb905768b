// The checks of the motion-info parser, and the set-up of its kernel.
#include "engine/mbi_parser.h"

#include <mcnr/engine/mbi_fmt_def.h>

#include "engine/mbi_parser_zsu.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

constexpr int kFailure = 1;

static_assert(sizeof(LCU_record_DUNE) == 4, "A record is one 32-bit word");
constexpr uint64_t kRecordBytes = sizeof(LCU_record_DUNE);
constexpr uint32_t kGridMultiple = 4;  // The grid covers whole 32x32 blocks.
constexpr uint64_t kUnitPixels = 16;   // A line pair holds four records per unit of its width.
constexpr uint64_t kRecordsPerUnit = 4;
constexpr uint32_t kRowsPerPair = 2;

bool mbi_parser_is_fmt_valid(int32_t fmt) {
  return fmt == MBI_FMT_OFE_DUNE_8x8 || fmt == MBI_FMT_OFE_DUNE_8x8_MV;
}

// Records from the start of one line pair to the next, for a frame of this width.
uint64_t lcu_recs_to_skip(uint32_t frame_width) {
  return kRecordsPerUnit * div_ceil<uint64_t>(frame_width, kUnitPixels);
}

// The last line pair reads up to record (h / 2 - 1) * skip + 2 * w, no further than w * h when the
// grid is at least as wide as the frame's: the buffer must hold the whole grid.
int check_records(const mbi_t& mbi, const mv_field_t& field, uint32_t frame_width) {
  constexpr const char* kFunc = "mbi_parser_process_DUNE";
  if (kRowsPerPair * uint64_t{field.width} < lcu_recs_to_skip(frame_width)) {
    return ZR_FAIL(kFailure, "%s: MV width %u is too narrow for frame width %u\n", kFunc,
                   field.width, frame_width);
  }
  const uint64_t grid_bytes = kRecordBytes * field.width * field.height;
  if (mbi.buf_desc.size < grid_bytes) {
    return ZR_FAIL(kFailure, "%s: MBI buffer of %u bytes is smaller than its %ux%u grid\n", kFunc,
                   mbi.buf_desc.size, field.width, field.height);
  }
  return 0;
}

void run_kernel(const MbiLinePairs& pairs, uint32_t line_pairs) {
  ZSU_SELECT(mbi_parser_process_DUNE_zsu_range_main)(pairs, 0, line_pairs);
}

// When the frame ends in the first half of a 32-pixel column, the grid's last unit of 16 pixels
// lies beyond the picture and its records are those of the next line pair's left edge. Those
// vectors enter the median of the frame's last 32x32 column, so a right edge that moves otherwise
// than the left one would take its motion: the unit repeats its left neighbour instead, as the
// motion search itself fills the grid beyond the picture.
void repeat_last_unit(mv_field_t& field, uint32_t frame_width) {
  if (kRowsPerPair * uint64_t{field.width} != lcu_recs_to_skip(frame_width) + kRecordsPerUnit) {
    return;
  }
  const uint32_t w = field.width;
  for (uint32_t j = 0; j < field.height; ++j) {
    mv_t* row = field.ptr + size_t{j} * field.elem_stride;
    row[w - 2] = row[w - 4];
    row[w - 1] = row[w - 3];
  }
}

int mbi_parser_process_DUNE(const mbi_t& mbi, mv_field_t& field, uint32_t frame_width) {
  if (field.width % kGridMultiple != 0 || field.height % kGridMultiple != 0) {
    return ZR_FAIL(kFailure, "%s: MV width and height must be multiples of 4\n",
                   "mbi_parser_process_DUNE");
  }
  if (int ret = check_records(mbi, field, frame_width)) return ret;

  const MbiLinePairs pairs{.records = static_cast<const uint8_t*>(mbi_get_ptr(&mbi)),
                           .pair_stride = lcu_recs_to_skip(frame_width) * kRecordBytes,
                           .field = field.ptr,
                           .field_stride = field.elem_stride,
                           .width = field.width};
  run_kernel(pairs, field.height / kRowsPerPair);
  repeat_last_unit(field, frame_width);
  return 0;
}

}  // namespace

int mbi_parser_process(const mbi_t* mbi, mv_field_t* mv_field, uint32_t frame_width) {
  ZR_LOG_LOW("%s\n", __func__);
  if (!mbi || !mv_field) return ZR_FAIL(kFailure, "%s: Null arg\n", __func__);
  const mbi_fmt_desc_t& fmt_desc = mbi->base.fmt_desc;
  if (mv_field->width != fmt_desc.mv_width || mv_field->height != fmt_desc.mv_height) {
    return ZR_FAIL(kFailure, "%s: MV field and MBI width/height mismatch\n", __func__);
  }
  if (!mbi_parser_is_fmt_valid(fmt_desc.fmt)) {
    return ZR_FAIL(kFailure, "%s: Received invalid MBI format\n", __func__);
  }
  return mbi_parser_process_DUNE(*mbi, *mv_field, frame_width);
}

}  // namespace mcnr
