// The sizes and alignments of frames, in both layouts.
#include <mcnr/platform/kompdma.h>

#include <optional>
#include <span>

#include "enum_value.h"
#include "formats.h"
#include "komp_layout.h"

namespace kompdma {
namespace {

constexpr Plane kNv12Planes[] = {Plane::kLuma, Plane::kChroma};
constexpr Plane kLumaPlane[] = {Plane::kLuma};
constexpr Plane kChromaPlane[] = {Plane::kChroma};

// Linear NV12 holds chroma pairs, so widths and heights are even.
constexpr uint16_t kLinearAlignment = 2;

// The planes of a format that both layouts hold; empty for any other.
std::span<const Plane> planes_of(int format) {
  switch (format) {
    case eDmaFmt_NV12:
      return kNv12Planes;
    case eDmaFmt_NV12_Y:
      return kLumaPlane;
    case eDmaFmt_NV12_UV:
      return kChromaPlane;
    default:
      return {};
  }
}

uint64_t komp_plane_bytes(Plane plane, const t_StDmaWrapper_FrameProp& frame) {
  return plane_bytes(tile_grid(frame.u16W, frame.u16H), plane);
}

// Rows of `stride` bytes; a chroma plane has a row for every two luma rows, the last one for one.
// Returns nothing when the rows do not fit the stride.
std::optional<uint64_t> linear_plane_bytes(Plane plane, const t_StDmaWrapper_FrameProp& frame,
                                           const FormatTraits& traits) {
  const bool luma = plane == Plane::kLuma;
  const uint32_t row_bytes =
      luma ? luma_row_bytes(frame.u16W, traits) : chroma_row_bytes(frame.u16W, traits);
  const uint32_t rows = luma ? frame.u16H : chroma_rows(frame.u16H);
  if (row_bytes > frame.u16Stride) return std::nullopt;
  return uint64_t{frame.u16Stride} * rows;
}

std::optional<uint64_t> layout_plane_bytes(Plane plane, const t_StDmaWrapper_FrameProp& frame,
                                           const FormatTraits& traits, bool komp) {
  if (komp) return komp_plane_bytes(plane, frame);
  return linear_plane_bytes(plane, frame, traits);
}

}  // namespace
}  // namespace kompdma

using namespace kompdma;

int nDmaWrapper_GetFmtAlignment(t_eDmaFmt format, int komp, t_StDmaWrapper_RoiAlignInfo* align) {
  if (!align || planes_of(platform::enum_value(format)).empty()) return -1;
  if (komp) {
    *align = {.u16W = kWidthAlignment, .u16H = kHeightAlignment};
  } else {
    *align = {.u16W = kLinearAlignment, .u16H = kLinearAlignment};
  }
  return 0;
}

uint32_t nDmaWrapper_GetFramesize(t_eDmaFmt format, const t_StDmaWrapper_FrameProp* frame,
                                  int komp) {
  const int code = platform::enum_value(format);
  const std::span<const Plane> planes = planes_of(code);
  if (!frame || planes.empty() || frame->u16W == 0 || frame->u16H == 0) return 0;

  const FormatTraits& traits = *traits_of(code);  // Valid, as it has planes.
  uint64_t total = 0;
  for (const Plane plane : planes) {
    const std::optional<uint64_t> bytes = layout_plane_bytes(plane, *frame, traits, komp != 0);
    if (!bytes) return 0;
    total += *bytes;
  }
  return total > UINT32_MAX ? 0 : static_cast<uint32_t>(total);
}
