// The formats of motion information, and the grid and size that each has for a frame. The
// builders keep no state, so any thread may call them.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// The engine filters with MBI_FMT_OFE_DUNE_8x8 and MBI_FMT_OFE_DUNE_8x8_MV only; nothing reads the
// records of the other formats.
enum {
  MBI_FMT_NULL = 0,
  MBI_FMT_KAD_16x16 = 1,           // Motion estimator, a vector per 16x16 pixels.
  MBI_FMT_KAD_8x8 = 2,             // Motion estimator, a vector per 8x8 pixels.
  MBI_FMT_OFE_DUNE_8x8 = 3,        // Optical flow: the next format, followed by the one after it.
  MBI_FMT_OFE_DUNE_8x8_MV = 4,     // Optical flow, an LCU_record_DUNE per 8x8 pixels.
  MBI_FMT_OFE_DUNE_8x8_STATS = 5,  // Optical flow, 8 bytes of statistics per 8x8 pixels.
  MBI_MAX_FMT = 6,
};

// The displacement in pixels from an 8x8 block to its match in the previous frame. A little-endian
// word of 32 bits.
//
// Records come in line pairs of 16 pixel rows. Within one, units of 16x16 pixels follow from left
// to right, ceil(frame width / 16) of them however wide the format's grid is, each holding the
// vectors of its top-left, bottom-left, top-right and bottom-right 8x8 blocks.
typedef union LCU_record_DUNE {
  uint32_t word32;
  uint8_t word8[4];
  struct {
    signed int mv_x : 9;  // The engine reads the low 8 bits as a signed byte: -128 to 127.
    signed int mv_y : 7;
    unsigned int reserved : 15;
    unsigned int confidence : 1;  // Not read.
  } fields;
} LCU_record_DUNE;

// The grid is 4 * ceil(W / 32) by 4 * ceil(H / 32) vectors for the optical-flow formats, and one
// vector per 8x8 or 16x16 pixels of whole 32- or 64-pixel units for the motion estimator's. Each
// part of a format is a multiple of 256 bytes: in MBI_FMT_OFE_DUNE_8x8 the statistics follow the
// vectors at the size of MBI_FMT_OFE_DUNE_8x8_MV.
//
// Each returns 0, or 1 with nothing written for a null `desc`, an unknown format, or a frame whose
// records would take 4 GiB or more.
MCNR_API int mbi_fmt_get_desc_from_frame_params(int32_t mbi_fmt, uint32_t frame_width,
                                                uint32_t frame_height, mbi_fmt_desc_t* desc);
MCNR_API int mbi_fmt_null_get_desc(mbi_fmt_desc_t* desc);
MCNR_API int mbi_fmt_kad_16x16_get_desc(uint32_t frame_width, uint32_t frame_height,
                                        mbi_fmt_desc_t* desc);
MCNR_API int mbi_fmt_kad_8x8_get_desc(uint32_t frame_width, uint32_t frame_height,
                                      mbi_fmt_desc_t* desc);
MCNR_API int mbi_fmt_ofe_dune_8x8_get_desc(uint32_t frame_width, uint32_t frame_height,
                                           mbi_fmt_desc_t* desc);
MCNR_API int mbi_fmt_ofe_dune_8x8_mv_get_desc(uint32_t frame_width, uint32_t frame_height,
                                              mbi_fmt_desc_t* desc);
MCNR_API int mbi_fmt_ofe_dune_8x8_stats_get_desc(uint32_t frame_width, uint32_t frame_height,
                                                 mbi_fmt_desc_t* desc);

MCNR_END_DECLS
