// Pixel formats and the descriptors that lay an image out in memory.
//
// A format descriptor holds a format code, the picture size and, for each plane, its size in
// samples, its bytes per sample, its row stride and the rows it reserves. The builders fill one for
// each format, from a caller's stride and row count or as the tightly packed layout (`_tp`).
//
// Every builder returns 0 on success and 1 on failure, logs nothing, and checks everything before
// it writes: a failed builder leaves the descriptor as it was. A builder writes the fields it names
// and the first `num_planes` plane descriptors; the other plane descriptors keep their contents.
// Nothing here keeps state, so any thread may call these on a descriptor of its own.
#pragma once

#include <mcnr/platform/api.h>
#include <mcnr/platform/plx.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// Format codes, the values of `image_fmt_desc_t::fmt`.
enum {
  IMAGE_FMT_NULL = 0,            // No format and no planes.
  IMAGE_FMT_NV12 = 1,            // 8-bit 4:2:0: luma, then chroma pairs U, V at half size.
  IMAGE_FMT_NV12_Y = 2,          // The luma plane of NV12 alone.
  IMAGE_FMT_NV12_UV = 3,         // The chroma plane of NV12 alone.
  IMAGE_FMT_NV21 = 4,            // As NV12, with the pairs V, U.
  IMAGE_FMT_NV21_Y = 5,          // The luma plane of NV21 alone.
  IMAGE_FMT_NV21_VU = 6,         // The chroma plane of NV21 alone.
  IMAGE_FMT_NV12_KOMP = 7,       // An NV12 frame in the compressed tiled layout: one opaque plane.
  IMAGE_FMT_NV21_KOMP = 8,       // The same for NV21.
  IMAGE_FMT_YUV444_PLANAR = 9,   // Three full-size planes Y, U, V.
  IMAGE_FMT_YUV444_PACKED = 10,  // One plane of Y, U, V triples.
  IMAGE_FMT_RGB8_PLANAR = 11,    // Three full-size planes R, G, B.
  IMAGE_FMT_RGB888 = 12,         // One plane of R, G, B triples.
  IMAGE_FMT_BGR8_PLANAR = 13,    // Three full-size planes B, G, R.
  IMAGE_FMT_BGR888 = 14,         // One plane of B, G, R triples.
  IMAGE_MAX_FMT = 15,            // The number of codes. Codes from here up, and below 0, are none.
};

// The most planes that a descriptor holds.
enum { IMAGE_MAX_PLANES = 4 };

// Plane indices of each family. NV21 uses the NV12 names: its plane 1 holds V, U pairs.
enum {
  IMAGE_FMT_NV12_PLANE_Y = 0,
  IMAGE_FMT_NV12_PLANE_UV = 1,
  IMAGE_FMT_NV12_PLANE_MAX = 2,
  IMAGE_FMT_NV12_Y_PLANE = 0,
  IMAGE_FMT_NV12_UV_PLANE = 0,
  IMAGE_FMT_YUV444_PLANAR_PLANE_Y = 0,
  IMAGE_FMT_YUV444_PLANAR_PLANE_U = 1,
  IMAGE_FMT_YUV444_PLANAR_PLANE_V = 2,
  IMAGE_FMT_YUV444_PLANAR_PLANE_MAX = 3,
  IMAGE_FMT_YUV444_PACKED_PLANE_YUV = 0,
  IMAGE_FMT_YUV444_PACKED_PLANE_MAX = 1,
  IMAGE_FMT_RGB8_PLANAR_PLANE_R = 0,
  IMAGE_FMT_RGB8_PLANAR_PLANE_G = 1,
  IMAGE_FMT_RGB8_PLANAR_PLANE_B = 2,
  IMAGE_FMT_RGB8_PLANAR_PLANE_MAX = 3,
  IMAGE_FMT_RGB888_PLANE_RGB = 0,
  IMAGE_FMT_RGB888_PLANE_MAX = 1,
  IMAGE_FMT_BGR8_PLANAR_PLANE_B = 0,
  IMAGE_FMT_BGR8_PLANAR_PLANE_G = 1,
  IMAGE_FMT_BGR8_PLANAR_PLANE_R = 2,
  IMAGE_FMT_BGR8_PLANAR_PLANE_MAX = 3,
  IMAGE_FMT_BGR888_PLANE_BGR = 0,
  IMAGE_FMT_BGR888_PLANE_MAX = 1,
};

// Bytes per sample, as the fraction num / denom. `denom` is never 0. A sample is what a plane's
// `width` counts: a luma byte (1/1), an interleaved chroma pair (2/1) or a packed triple (3/1).
typedef struct image_bpp_t {
  uint32_t num;
  uint32_t denom;
} image_bpp_t;

typedef struct image_plane_desc_t {
  uint32_t width;          // Samples in a visible row.
  uint32_t height;         // Visible rows.
  image_bpp_t bpp;         // Bytes per sample.
  uint32_t stride;         // Bytes from one row to the next.
  uint32_t num_scanlines;  // Rows reserved in memory; at least `height` in what a builder makes.
} image_plane_desc_t;

// A compressed frame is one opaque plane of one row: width and stride are its size S in bytes,
// bpp 1/1 and one scanline, while `width` and `height` of the descriptor are the picture's.
typedef struct image_fmt_desc_t {
  int32_t fmt;
  uint32_t width;
  uint32_t height;
  image_plane_desc_t plane_desc[IMAGE_MAX_PLANES];
  uint32_t num_planes;  // Only the first `num_planes` plane descriptors mean anything.
} image_fmt_desc_t;

// Derived sizes

// Bytes in a visible row: width x num / denom in 32 bits, the division truncating. Every plane a
// builder makes has a byte width that fits.
MCNR_API uint32_t image_plane_desc_get_byte_width(const image_plane_desc_t* desc);

// Bytes that the planes occupy back to back: the sum of stride x num_scanlines over the planes, 0
// without planes. UINT32_MAX when the sum does not fit 32 bits, which no buffer can hold.
MCNR_API uint32_t image_fmt_desc_get_total_plane_size(const image_fmt_desc_t* desc);

// stride x num_scanlines; UINT32_MAX when that does not fit 32 bits.
static inline uint32_t image_plane_desc_get_size(const image_plane_desc_t* desc) {
  const uint64_t size = (uint64_t)desc->stride * desc->num_scanlines;
  return size > UINT32_MAX ? UINT32_MAX : (uint32_t)size;
}

// Setters: each writes the fields it names and nothing else.

static inline void image_fmt_desc_set_fmt(image_fmt_desc_t* desc, int32_t fmt) { desc->fmt = fmt; }
static inline void image_fmt_desc_set_width(image_fmt_desc_t* desc, uint32_t width) {
  desc->width = width;
}
static inline void image_fmt_desc_set_height(image_fmt_desc_t* desc, uint32_t height) {
  desc->height = height;
}
static inline void image_fmt_desc_set_num_planes(image_fmt_desc_t* desc, uint32_t num_planes) {
  desc->num_planes = num_planes;
}
static inline void image_plane_desc_set_width(image_plane_desc_t* desc, uint32_t width) {
  desc->width = width;
}
static inline void image_plane_desc_set_height(image_plane_desc_t* desc, uint32_t height) {
  desc->height = height;
}
static inline void image_plane_desc_set_bpp(image_plane_desc_t* desc, image_bpp_t bpp) {
  desc->bpp = bpp;
}
static inline void image_plane_desc_set_stride(image_plane_desc_t* desc, uint32_t stride) {
  desc->stride = stride;
}
static inline void image_plane_desc_set_scanlines(image_plane_desc_t* desc, uint32_t scanlines) {
  desc->num_scanlines = scanlines;
}
static inline void image_plane_desc_set(image_plane_desc_t* desc, uint32_t width, uint32_t height,
                                        image_bpp_t bpp, uint32_t stride, uint32_t scanlines) {
  desc->width = width;
  desc->height = height;
  desc->bpp = bpp;
  desc->stride = stride;
  desc->num_scanlines = scanlines;
}

// A tightly packed plane: the stride is the byte width and the rows reserved are the visible rows.
static inline void image_plane_desc_set_tp(image_plane_desc_t* desc, uint32_t width,
                                           uint32_t height, image_bpp_t bpp) {
  image_plane_desc_set(desc, width, height, bpp, 0, height);
  desc->stride = image_plane_desc_get_byte_width(desc);
}

// Format codes

// Whether a code is one of the two compressed formats.
static inline int image_fmt_is_komp(int32_t fmt) {
  return fmt == IMAGE_FMT_NV12_KOMP || fmt == IMAGE_FMT_NV21_KOMP;
}
static inline int image_fmt_is_komp_(int32_t fmt) { return image_fmt_is_komp(fmt); }

// Swaps NV12 with NV12_KOMP and NV21 with NV21_KOMP; returns every other value unchanged.
MCNR_API int32_t image_fmt_to_komp_inv_(int32_t fmt);

// Builders
//
// Arguments: width and height of the picture (w, h), the caller's stride in bytes and scanlines
// (rows reserved) where the layout is not tightly packed, and the descriptor. Each fails on a null
// descriptor and on what its line says. A luma plane is w x h samples at 1/1, a chroma plane of the
// two-plane formats w/2 x h/2 pairs at 2/1.

// IMAGE_FMT_NULL: width, height and num_planes 0.
MCNR_API int image_fmt_null_get_desc(image_fmt_desc_t* desc);

// NV12: luma with the stride and scanlines, chroma with the same stride and h/2 rows reserved.
// Fails for an odd w or h, a stride below w or scanlines below h.
MCNR_API int image_fmt_nv12_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                     uint32_t scanlines, image_fmt_desc_t* desc);
// As image_fmt_nv12_get_desc, with scanlines/2 chroma rows reserved.
MCNR_API int image_fmt_nv12_get_desc_padded(uint32_t width, uint32_t height, uint32_t stride,
                                            uint32_t scanlines, image_fmt_desc_t* desc);
// Strides w and w, scanlines h and h/2. Fails for an odd w or h.
MCNR_API int image_fmt_nv12_get_desc_tp(uint32_t width, uint32_t height, image_fmt_desc_t* desc);

// NV12_Y: the luma plane alone, of any size. Fails for a stride below w or scanlines below h.
MCNR_API int image_fmt_nv12_y_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                       uint32_t scanlines, image_fmt_desc_t* desc);
MCNR_API int image_fmt_nv12_y_get_desc_tp(uint32_t width, uint32_t height, image_fmt_desc_t* desc);

// NV12_UV: one plane of w x h chroma pairs. Fails for a stride below 2 x w or scanlines below h;
// the tightly packed form fails when 2 x w does not fit 32 bits.
MCNR_API int image_fmt_nv12_uv_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                        uint32_t scanlines, image_fmt_desc_t* desc);
MCNR_API int image_fmt_nv12_uv_get_desc_tp(uint32_t width, uint32_t height, image_fmt_desc_t* desc);

// The NV21 family: as the NV12 builders of the same suffix.
MCNR_API int image_fmt_nv21_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                     uint32_t scanlines, image_fmt_desc_t* desc);
MCNR_API int image_fmt_nv21_get_desc_padded(uint32_t width, uint32_t height, uint32_t stride,
                                            uint32_t scanlines, image_fmt_desc_t* desc);
MCNR_API int image_fmt_nv21_get_desc_tp(uint32_t width, uint32_t height, image_fmt_desc_t* desc);
MCNR_API int image_fmt_nv21_y_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                       uint32_t scanlines, image_fmt_desc_t* desc);
MCNR_API int image_fmt_nv21_y_get_desc_tp(uint32_t width, uint32_t height, image_fmt_desc_t* desc);
MCNR_API int image_fmt_nv21_vu_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                        uint32_t scanlines, image_fmt_desc_t* desc);
MCNR_API int image_fmt_nv21_vu_get_desc_tp(uint32_t width, uint32_t height, image_fmt_desc_t* desc);

// Compressed frames: one opaque plane whose width and stride are the frame size that
// zr_appv1_image_dsp_utils_get_komp_frame_size reports. Fails for an odd w or h and when the size
// cannot be had. NV21 frames are sized as NV12 frames.
MCNR_API int image_fmt_nv12_komp_get_desc(uint32_t width, uint32_t height, image_fmt_desc_t* desc);
MCNR_API int image_fmt_nv21_komp_get_desc(uint32_t width, uint32_t height, image_fmt_desc_t* desc);

// Three planes of w x h samples at 1/1 with the stride and scanlines; when `compress_last_plane`
// is non-zero the third plane reserves only h rows. Fails for a stride below w or scanlines below
// h.
MCNR_API int image_fmt_yuv444_planar_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                              uint32_t scanlines, int compress_last_plane,
                                              image_fmt_desc_t* desc);
MCNR_API int image_fmt_rgb8_planar_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                            uint32_t scanlines, int compress_last_plane,
                                            image_fmt_desc_t* desc);
MCNR_API int image_fmt_bgr8_planar_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                            uint32_t scanlines, int compress_last_plane,
                                            image_fmt_desc_t* desc);
MCNR_API int image_fmt_yuv444_planar_get_desc_tp(uint32_t width, uint32_t height,
                                                 image_fmt_desc_t* desc);
MCNR_API int image_fmt_rgb8_planar_get_desc_tp(uint32_t width, uint32_t height,
                                               image_fmt_desc_t* desc);
MCNR_API int image_fmt_bgr8_planar_get_desc_tp(uint32_t width, uint32_t height,
                                               image_fmt_desc_t* desc);

// One plane of w x h packed triples at 3/1. Fails for a stride below 3 x w or scanlines below h;
// the tightly packed forms fail when 3 x w does not fit 32 bits.
MCNR_API int image_fmt_yuv444_packed_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                              uint32_t scanlines, image_fmt_desc_t* desc);
MCNR_API int image_fmt_rgb888_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                       uint32_t scanlines, image_fmt_desc_t* desc);
MCNR_API int image_fmt_bgr888_get_desc(uint32_t width, uint32_t height, uint32_t stride,
                                       uint32_t scanlines, image_fmt_desc_t* desc);
MCNR_API int image_fmt_yuv444_packed_get_desc_tp(uint32_t width, uint32_t height,
                                                 image_fmt_desc_t* desc);
MCNR_API int image_fmt_rgb888_get_desc_tp(uint32_t width, uint32_t height, image_fmt_desc_t* desc);
MCNR_API int image_fmt_bgr888_get_desc_tp(uint32_t width, uint32_t height, image_fmt_desc_t* desc);

// Dispatchers

// The builder of `fmt`, which fails outside IMAGE_FMT_NULL .. IMAGE_MAX_FMT - 1. IMAGE_FMT_NULL
// gives the empty descriptor whatever the sizes. NV12 and NV21 reserve h/2 chroma rows when
// `compress_last_plane` is non-zero and scanlines/2 when it is 0; the three-plane formats pass it
// on; the compressed formats ignore stride, scanlines and `compress_last_plane`.
MCNR_API int image_fmt_get_desc(int32_t fmt, uint32_t width, uint32_t height, uint32_t stride,
                                uint32_t scanlines, int compress_last_plane,
                                image_fmt_desc_t* desc);

// The tightly packed builder of `fmt`; for the compressed formats, their one builder.
MCNR_API int image_fmt_get_desc_tp(int32_t fmt, uint32_t width, uint32_t height,
                                   image_fmt_desc_t* desc);

// Compressed frame size

// Stores through `size` the bytes of one compressed frame of width x height, as the platform's
// DMA library lays it out. Accepts IMAGE_FMT_NV12_KOMP and IMAGE_FMT_NV21_KOMP, both sized as NV12.
// Returns 0, or 1 with nothing stored for a null `size` (checked first), another format, or a
// frame that the library cannot size (its rounded width or height beyond 16 bits among them).
MCNR_API PLXResult zr_appv1_image_dsp_utils_get_komp_frame_size(int32_t fmt, uint32_t width,
                                                                uint32_t height, uint32_t* size);

MCNR_END_DECLS
