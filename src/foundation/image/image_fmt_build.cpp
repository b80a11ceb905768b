#include "foundation/image/image_fmt_build.h"

#include <optional>

#include "foundation/image/komp_frame_size.h"

namespace mcnr {
namespace {

// How the planes of a format follow from the request.
enum class Layout {
  kNone,        // No planes.
  kLumaChroma,  // Luma, then chroma pairs at half width and half height; even sizes only.
  kOnePlane,    // One plane of width x height samples.
  kThreePlane,  // Three identical planes.
  kCompressed,  // One opaque row of the compressed frame's bytes; even sizes only.
};

struct FmtRule {
  Layout layout;
  image_bpp_t bpp;  // Of the first plane.
};

constexpr image_bpp_t kByte{1, 1};
constexpr image_bpp_t kPair{2, 1};
constexpr image_bpp_t kTriple{3, 1};

constexpr FmtRule kRules[IMAGE_MAX_FMT] = {
    {Layout::kNone, kByte},        // NULL
    {Layout::kLumaChroma, kByte},  // NV12
    {Layout::kOnePlane, kByte},    // NV12_Y
    {Layout::kOnePlane, kPair},    // NV12_UV
    {Layout::kLumaChroma, kByte},  // NV21
    {Layout::kOnePlane, kByte},    // NV21_Y
    {Layout::kOnePlane, kPair},    // NV21_VU
    {Layout::kCompressed, kByte},  // NV12_KOMP
    {Layout::kCompressed, kByte},  // NV21_KOMP
    {Layout::kThreePlane, kByte},  // YUV444_PLANAR
    {Layout::kOnePlane, kTriple},  // YUV444_PACKED
    {Layout::kThreePlane, kByte},  // RGB8_PLANAR
    {Layout::kOnePlane, kTriple},  // RGB888
    {Layout::kThreePlane, kByte},  // BGR8_PLANAR
    {Layout::kOnePlane, kTriple},  // BGR888
};

constexpr uint32_t kChromaSubsampling = 2;

bool is_odd(uint32_t value) { return value % 2 != 0; }

// The bytes of a row of the first plane, counted without wrapping.
uint64_t row_bytes(const FmtRule& rule, uint32_t width) {
  return uint64_t{width} * rule.bpp.num / rule.bpp.denom;
}

bool holds_rows(const FmtRequest& request, const FmtRule& rule) {
  return request.stride >= row_bytes(rule, request.width) && request.scanlines >= request.height;
}

// The planes, unless the request breaks a rule of its layout.
std::optional<image_fmt_desc_t> layout_planes(const FmtRequest& request, const FmtRule& rule) {
  const uint32_t w = request.width;
  const uint32_t h = request.height;
  image_fmt_desc_t out{.fmt = request.fmt, .width = w, .height = h};
  image_plane_desc_t* planes = out.plane_desc;
  switch (rule.layout) {
    case Layout::kNone:
      out.width = out.height = 0;
      return out;
    case Layout::kLumaChroma: {
      if (is_odd(w) || is_odd(h) || !holds_rows(request, rule)) return std::nullopt;
      const uint32_t chroma_rows = request.compress_last_plane
                                       ? h / kChromaSubsampling
                                       : request.scanlines / kChromaSubsampling;
      image_plane_desc_set(&planes[0], w, h, kByte, request.stride, request.scanlines);
      image_plane_desc_set(&planes[1], w / kChromaSubsampling, h / kChromaSubsampling, kPair,
                           request.stride, chroma_rows);
      out.num_planes = 2;
      return out;
    }
    case Layout::kOnePlane:
      if (!holds_rows(request, rule)) return std::nullopt;
      image_plane_desc_set(&planes[0], w, h, rule.bpp, request.stride, request.scanlines);
      out.num_planes = 1;
      return out;
    case Layout::kThreePlane:
      if (!holds_rows(request, rule)) return std::nullopt;
      for (int i = 0; i < 3; ++i) {
        image_plane_desc_set(&planes[i], w, h, kByte, request.stride, request.scanlines);
      }
      if (request.compress_last_plane) planes[2].num_scanlines = h;
      out.num_planes = 3;
      return out;
    case Layout::kCompressed: {
      if (is_odd(w) || is_odd(h)) return std::nullopt;
      const std::optional<uint32_t> size = nv12_komp_frame_size(w, h);
      if (!size) return std::nullopt;
      image_plane_desc_set(&planes[0], *size, 1, kByte, *size, 1);
      out.num_planes = 1;
      return out;
    }
  }
  return std::nullopt;
}

bool is_fmt(int32_t fmt) { return fmt >= IMAGE_FMT_NULL && fmt < IMAGE_MAX_FMT; }

// Writes the fields that a builder sets, and leaves the unused plane descriptors alone.
void store(const image_fmt_desc_t& built, image_fmt_desc_t* desc) {
  desc->fmt = built.fmt;
  desc->width = built.width;
  desc->height = built.height;
  desc->num_planes = built.num_planes;
  for (uint32_t i = 0; i < built.num_planes; ++i) desc->plane_desc[i] = built.plane_desc[i];
}

}  // namespace

int build_fmt_desc(const FmtRequest& request, image_fmt_desc_t* desc) {
  if (!desc || !is_fmt(request.fmt)) return 1;
  const std::optional<image_fmt_desc_t> built = layout_planes(request, kRules[request.fmt]);
  if (!built) return 1;
  store(*built, desc);
  return 0;
}

// The tightly packed layout is the caller's layout with the first plane's row bytes as stride and
// the visible rows as scanlines: the chroma plane of NV12 has the luma plane's row bytes too.
int build_fmt_desc_tp(int32_t fmt, uint32_t width, uint32_t height, image_fmt_desc_t* desc) {
  if (!is_fmt(fmt)) return 1;
  const uint64_t stride = row_bytes(kRules[fmt], width);
  if (stride > UINT32_MAX) return 1;
  return build_fmt_desc({fmt, width, height, static_cast<uint32_t>(stride), height, true}, desc);
}

}  // namespace mcnr
