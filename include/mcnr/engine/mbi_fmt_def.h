// The formats of motion information, and the grid and size that each has for a frame.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// The engine filters with MBI_FMT_OFE_DUNE_8x8 and MBI_FMT_OFE_DUNE_8x8_MV only.
enum {
  MBI_FMT_NULL = 0,
  MBI_FMT_KAD_16x16 = 1,           // Motion estimator, a vector per 16x16 pixels.
  MBI_FMT_KAD_8x8 = 2,             // Motion estimator, a vector per 8x8 pixels.
  MBI_FMT_OFE_DUNE_8x8 = 3,        // Optical flow: the next format, followed by the one after it.
  MBI_FMT_OFE_DUNE_8x8_MV = 4,     // Optical flow, an LCU_record_DUNE per 8x8 pixels.
  MBI_FMT_OFE_DUNE_8x8_STATS = 5,  // Optical flow, 8 bytes of statistics per 8x8 pixels.
  MBI_MAX_FMT = 6,
};

// The displacement in pixels from an 8x8 block to its match in the previous frame.
//
// Records come in units of 16x16 pixels: top left, bottom left, top right, bottom right. The units
// are in raster order, ceil(frame width / 16) to a row, however wide the format's grid is.
typedef union LCU_record_DUNE {
  uint32_t word32;
  uint8_t word8[4];
  struct {
    signed int mv_x : 9;  // The engine reads the low 8 bits: -128 to 127.
    signed int mv_y : 7;
    unsigned int reserved : 15;
    unsigned int confidence : 1;  // Not read.
  } fields;
} LCU_record_DUNE;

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
