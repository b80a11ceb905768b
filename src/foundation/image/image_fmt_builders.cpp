// Each format's builders, and the dispatchers over the format code.
#include <mcnr/foundation/image_fmt_def.h>

#include "foundation/image/image_fmt_build.h"

using mcnr::build_fmt_desc;
using mcnr::build_fmt_desc_tp;

namespace {

// The caller's stride and scanlines, with the last plane reserving only its visible rows.
int build(int32_t fmt, uint32_t w, uint32_t h, uint32_t stride, uint32_t scanlines,
          image_fmt_desc_t* desc) {
  // The flag matters here only to NV12 and NV21, as one-plane layouts ignore it: height 480 with
  // 512 scanlines gives 240 chroma rows.
  return build_fmt_desc({fmt, w, h, stride, scanlines, true}, desc);
}

// The same, with the last plane reserving its share of the scanlines.
int build_padded(int32_t fmt, uint32_t w, uint32_t h, uint32_t stride, uint32_t scanlines,
                 image_fmt_desc_t* desc) {
  // Height 480 with 512 scanlines gives 256 chroma rows here, 16 more than are visible.
  return build_fmt_desc({fmt, w, h, stride, scanlines, false}, desc);
}

// Any nonzero compress_last_plane cuts the third plane's reserved rows down to the visible height;
// zero keeps all three planes alike.
int build_planar(int32_t fmt, uint32_t w, uint32_t h, uint32_t stride, uint32_t scanlines,
                 int compress_last_plane, image_fmt_desc_t* desc) {
  return build_fmt_desc({fmt, w, h, stride, scanlines, compress_last_plane != 0}, desc);
}

}  // namespace

// The result has zero size and no planes, so the one way to fail is a null d.
int image_fmt_null_get_desc(image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_NULL, 0, 0, d);
}

// Returns 1 for an odd w or h, for s below w or for sl below h, and then d is untouched.
int image_fmt_nv12_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl, image_fmt_desc_t* d) {
  return build(IMAGE_FMT_NV12, w, h, s, sl, d);
}
// An odd sl rounds down when halved: h 480 with sl 481 reserves 240 chroma rows, which still
// covers the visible ones.
int image_fmt_nv12_get_desc_padded(uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                                   image_fmt_desc_t* d) {
  return build_padded(IMAGE_FMT_NV12, w, h, s, sl, d);
}
// For 640 x 480 the stride is 640, with 480 luma rows and 240 chroma rows of 320 pairs.
int image_fmt_nv12_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_NV12, w, h, d);
}
// Odd sizes are accepted here, since only the layouts with subsampled chroma or a compressed frame
// need even ones.
int image_fmt_nv12_y_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                              image_fmt_desc_t* d) {
  return build(IMAGE_FMT_NV12_Y, w, h, s, sl, d);
}
int image_fmt_nv12_y_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_NV12_Y, w, h, d);
}
// Here w and h count chroma pairs, not luma pixels. A pair takes two bytes, so s must be at least
// 2 * w: the chroma of a 640 pixel wide picture has w 320 and s 640 or more.
int image_fmt_nv12_uv_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                               image_fmt_desc_t* d) {
  return build(IMAGE_FMT_NV12_UV, w, h, s, sl, d);
}
// The stride becomes 2 * w and must fit 32 bits, so a w above 2147483647 returns 1.
int image_fmt_nv12_uv_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_NV12_UV, w, h, d);
}

// Follows the same layout rule as NV12; the descriptors differ only in the format code, which is
// what tells a reader the order of the chroma bytes.
int image_fmt_nv21_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl, image_fmt_desc_t* d) {
  return build(IMAGE_FMT_NV21, w, h, s, sl, d);
}
int image_fmt_nv21_get_desc_padded(uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                                   image_fmt_desc_t* d) {
  return build_padded(IMAGE_FMT_NV21, w, h, s, sl, d);
}
int image_fmt_nv21_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_NV21, w, h, d);
}
int image_fmt_nv21_y_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                              image_fmt_desc_t* d) {
  return build(IMAGE_FMT_NV21_Y, w, h, s, sl, d);
}
int image_fmt_nv21_y_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_NV21_Y, w, h, d);
}
int image_fmt_nv21_vu_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                               image_fmt_desc_t* d) {
  return build(IMAGE_FMT_NV21_VU, w, h, s, sl, d);
}
int image_fmt_nv21_vu_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_NV21_VU, w, h, d);
}

// Takes no stride or scanlines because the plane is a single row whose width and stride both equal
// the compressed frame's byte count. The descriptor still keeps w and h as the picture size. Odd
// sizes, or a size that cannot be computed, return 1.
int image_fmt_nv12_komp_get_desc(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_NV12_KOMP, w, h, d);
}
int image_fmt_nv21_komp_get_desc(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_NV21_KOMP, w, h, d);
}

// All three planes share s and sl, with s at least w. With h 480, sl 512 and a nonzero c, the
// planes reserve 512, 512 and 480 rows.
int image_fmt_yuv444_planar_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl, int c,
                                     image_fmt_desc_t* d) {
  return build_planar(IMAGE_FMT_YUV444_PLANAR, w, h, s, sl, c, d);
}
int image_fmt_rgb8_planar_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl, int c,
                                   image_fmt_desc_t* d) {
  return build_planar(IMAGE_FMT_RGB8_PLANAR, w, h, s, sl, c, d);
}
int image_fmt_bgr8_planar_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl, int c,
                                   image_fmt_desc_t* d) {
  return build_planar(IMAGE_FMT_BGR8_PLANAR, w, h, s, sl, c, d);
}
// Needs no c: scanlines equal h, so the third plane reserves the same rows either way.
int image_fmt_yuv444_planar_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_YUV444_PLANAR, w, h, d);
}
int image_fmt_rgb8_planar_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_RGB8_PLANAR, w, h, d);
}
int image_fmt_bgr8_planar_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_BGR8_PLANAR, w, h, d);
}

// A sample holds three bytes, so s is at least 3 * w, or 1920 for a width of 640.
int image_fmt_yuv444_packed_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                                     image_fmt_desc_t* d) {
  return build(IMAGE_FMT_YUV444_PACKED, w, h, s, sl, d);
}
int image_fmt_rgb888_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                              image_fmt_desc_t* d) {
  return build(IMAGE_FMT_RGB888, w, h, s, sl, d);
}
int image_fmt_bgr888_get_desc(uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                              image_fmt_desc_t* d) {
  return build(IMAGE_FMT_BGR888, w, h, s, sl, d);
}
// The largest w that passes the stride check is 1431655765, as three times that is exactly
// UINT32_MAX.
int image_fmt_yuv444_packed_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_YUV444_PACKED, w, h, d);
}
int image_fmt_rgb888_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_RGB888, w, h, d);
}
int image_fmt_bgr888_get_desc_tp(uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(IMAGE_FMT_BGR888, w, h, d);
}

// The flag reaches NV12 and NV21 as well: zero gives the padded layout, nonzero the one from their
// plain builders. Compressed formats ignore s and sl.
int image_fmt_get_desc(int32_t fmt, uint32_t w, uint32_t h, uint32_t s, uint32_t sl,
                       int compress_last_plane, image_fmt_desc_t* d) {
  return build_planar(fmt, w, h, s, sl, compress_last_plane, d);
}

// A code outside the format range returns 1 before it can index the rule table.
int image_fmt_get_desc_tp(int32_t fmt, uint32_t w, uint32_t h, image_fmt_desc_t* d) {
  return build_fmt_desc_tp(fmt, w, h, d);
}
