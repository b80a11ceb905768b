// The grid and the size of each motion-info format for a frame.
#include <mcnr/engine/mbi_fmt_def.h>

#include <cstdint>

#include "foundation/os/align.h"
#include "foundation/os/log.h"

namespace {

using mcnr::align_up;
using mcnr::div_ceil;

constexpr int kFailure = 1;

constexpr uint64_t kPartAlignment = 256;  // Every part of a format is a whole number of these.

// Optical flow: a 4x4 group of vectors per 32x32 pixels, each a record per part.
constexpr uint64_t kOfeUnit = 32;
// Four per 32 pixels along each axis, so one vector per 8x8 pixels.
constexpr uint64_t kOfeVectorsPerUnit = 4;
constexpr uint64_t kOfeVectorRecordBytes = 4;
constexpr uint64_t kOfeStatsRecordBytes = 8;
// Bit flags: the size calculation tests each part separately, and kOfeBoth selects the two
// together.
enum OfeParts : unsigned { kOfeVectors = 1, kOfeStats = 2, kOfeBoth = kOfeVectors | kOfeStats };

// The motion estimator: a header, a record per unit, and a second area of an entry per 2x2 units.
constexpr uint64_t kKadHeaderBytes = 16;
constexpr uint64_t kKadRecordBytes = 80;
constexpr uint64_t kKadSecondAreaEntryBytes = 16;
constexpr uint64_t kKadSecondAreaUnits = 2;
// Along each axis, as for optical flow: a 64-pixel unit gives a vector every 16 pixels, a 32-pixel
// unit one every 8.
constexpr uint64_t kKadVectorsPerUnit = 4;
constexpr uint64_t kKadUnit16x16 = 64;
constexpr uint64_t kKadUnit8x8 = 32;

// Fills `desc`, or leaves it alone when the size does not fit its field.
int set_desc(mbi_fmt_desc_t* desc, int32_t fmt, uint64_t mv_width, uint64_t mv_height,
             uint64_t mbi_size) {
  // The size is compared while still 64 bits wide, since the cast below would silently drop the
  // upper bits. The grid needs no such test: even the widest 32-bit frame gives at most 4 * 2^27 =
  // 2^29 vectors a side.
  if (mbi_size > UINT32_MAX) return kFailure;
  *desc = {.fmt = fmt,
           .mv_width = static_cast<uint32_t>(mv_width),
           .mv_height = static_cast<uint32_t>(mv_height),
           .mbi_size = static_cast<uint32_t>(mbi_size)};
  return 0;
}

// Example for 1920x1080 with 16x16 blocks: 30 x 17 units make 510 records. Header and records take
// 16 + 80 * 510 = 40816 bytes, rounded up to 40960; the second area takes 16 * 15 * 9 = 2160,
// rounded up to 2304. The total is 43264 bytes and the grid 120x68. The caller must have checked
// desc for null.
int mbi_fmt_kad_get_desc(uint32_t frame_width, uint32_t frame_height, int block_size_16x16,
                         int32_t fmt, mbi_fmt_desc_t* desc) {
  const uint64_t unit = block_size_16x16 ? kKadUnit16x16 : kKadUnit8x8;
  const uint64_t lcu_w = div_ceil<uint64_t>(frame_width, unit);
  const uint64_t lcu_h = div_ceil<uint64_t>(frame_height, unit);
  const uint64_t recs = lcu_w * lcu_h;
  const uint64_t second_area = kKadSecondAreaEntryBytes * div_ceil(lcu_w, kKadSecondAreaUnits) *
                               div_ceil(lcu_h, kKadSecondAreaUnits);
  // The two areas are rounded up separately, so that the second also starts on a multiple of
  // kPartAlignment; rounding just the sum could give a smaller size.
  const uint64_t size = align_up(kKadHeaderBytes + kKadRecordBytes * recs, kPartAlignment) +
                        align_up(second_area, kPartAlignment);
  ZR_LOG_LOW("Returning MBI size %u, record size: %u, recs per frame: %u\n",
             static_cast<unsigned>(size), static_cast<unsigned>(kKadRecordBytes),
             static_cast<unsigned>(recs));
  return set_desc(desc, fmt, kKadVectorsPerUnit * lcu_w, kKadVectorsPerUnit * lcu_h, size);
}

// Example for 1920x1080: 60 x 34 units give a grid of 240x136, or 32640 records. Vectors take
// 130560 bytes and statistics 261120, both already multiples of 256, so the combined format needs
// 391680.
int mbi_fmt_ofe_dune_8x8_get_desc_common(uint32_t frame_width, uint32_t frame_height,
                                         mbi_fmt_desc_t* desc, unsigned which, int32_t fmt) {
  if (!desc) return kFailure;
  // Rounding up to whole units keeps both grid sides multiples of 4, which the motion-info parser
  // demands.
  const uint64_t mv_width = kOfeVectorsPerUnit * div_ceil<uint64_t>(frame_width, kOfeUnit);
  const uint64_t mv_height = kOfeVectorsPerUnit * div_ceil<uint64_t>(frame_height, kOfeUnit);
  const uint64_t recs = mv_width * mv_height;
  // A part that was not asked for adds no bytes, but the grid is the same for all three formats.
  const uint64_t vectors =
      which & kOfeVectors ? align_up(kOfeVectorRecordBytes * recs, kPartAlignment) : 0;
  const uint64_t stats =
      which & kOfeStats ? align_up(kOfeStatsRecordBytes * recs, kPartAlignment) : 0;
  ZR_LOG_LOW("Returning DUNE MBI size %d, recs per frame: %d\n", static_cast<int>(vectors + stats),
             static_cast<int>(recs));
  return set_desc(desc, fmt, mv_width, mv_height, vectors + stats);
}

}  // namespace

int mbi_fmt_null_get_desc(mbi_fmt_desc_t* desc) {
  if (!desc) return kFailure;
  // A size of 0 fits a buffer of any size, and mbi_base_copy_to treats it as nothing to do.
  return set_desc(desc, MBI_FMT_NULL, 0, 0, 0);
}

int mbi_fmt_kad_16x16_get_desc(uint32_t frame_width, uint32_t frame_height, mbi_fmt_desc_t* desc) {
  if (!desc) return kFailure;
  return mbi_fmt_kad_get_desc(frame_width, frame_height, 1, MBI_FMT_KAD_16x16, desc);
}

int mbi_fmt_kad_8x8_get_desc(uint32_t frame_width, uint32_t frame_height, mbi_fmt_desc_t* desc) {
  if (!desc) return kFailure;
  return mbi_fmt_kad_get_desc(frame_width, frame_height, 0, MBI_FMT_KAD_8x8, desc);
}

int mbi_fmt_ofe_dune_8x8_get_desc(uint32_t frame_width, uint32_t frame_height,
                                  mbi_fmt_desc_t* desc) {
  // Null is left to the common function to reject, here and in the two variants below.
  return mbi_fmt_ofe_dune_8x8_get_desc_common(frame_width, frame_height, desc, kOfeBoth,
                                              MBI_FMT_OFE_DUNE_8x8);
}

int mbi_fmt_ofe_dune_8x8_mv_get_desc(uint32_t frame_width, uint32_t frame_height,
                                     mbi_fmt_desc_t* desc) {
  return mbi_fmt_ofe_dune_8x8_get_desc_common(frame_width, frame_height, desc, kOfeVectors,
                                              MBI_FMT_OFE_DUNE_8x8_MV);
}

int mbi_fmt_ofe_dune_8x8_stats_get_desc(uint32_t frame_width, uint32_t frame_height,
                                        mbi_fmt_desc_t* desc) {
  return mbi_fmt_ofe_dune_8x8_get_desc_common(frame_width, frame_height, desc, kOfeStats,
                                              MBI_FMT_OFE_DUNE_8x8_STATS);
}

int mbi_fmt_get_desc_from_frame_params(int32_t mbi_fmt, uint32_t frame_width, uint32_t frame_height,
                                       mbi_fmt_desc_t* desc) {
  using Builder = int (*)(uint32_t, uint32_t, mbi_fmt_desc_t*);
  // Indexed by the format's value, so the order must follow the MBI_FMT constants. A new format
  // needs its builder at the matching place; an entry left out at the end would be a null pointer.
  // The lambda just gives the null format the common signature.
  static constexpr Builder kBuilders[MBI_MAX_FMT] = {
      [](uint32_t, uint32_t, mbi_fmt_desc_t* d) { return mbi_fmt_null_get_desc(d); },
      mbi_fmt_kad_16x16_get_desc,
      mbi_fmt_kad_8x8_get_desc,
      mbi_fmt_ofe_dune_8x8_get_desc,
      mbi_fmt_ofe_dune_8x8_mv_get_desc,
      mbi_fmt_ofe_dune_8x8_stats_get_desc,
  };
  // The format is signed, so negative values must be refused as well before it becomes an index.
  if (mbi_fmt < 0 || mbi_fmt >= MBI_MAX_FMT) return kFailure;
  return kBuilders[mbi_fmt](frame_width, frame_height, desc);
}
