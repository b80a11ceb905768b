// The size of a compressed frame, as the platform's DMA library lays it out.
#include "foundation/image/komp_frame_size.h"

#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/platform/kompdma.h>

#include "foundation/os/align.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

constexpr int kKompLayout = 1;

// The width and height alignment of a plane in the KOMP layout; nothing when the library has none.
std::optional<t_StDmaWrapper_RoiAlignInfo> komp_alignment(t_eDmaFmt plane) {
  t_StDmaWrapper_RoiAlignInfo align{};
  const int ret = nDmaWrapper_GetFmtAlignment(plane, kKompLayout, &align);
  if (ret != 0 || align.u16W == 0 || align.u16H == 0) return std::nullopt;
  return align;
}

// `value` rounded up to a multiple of `unit`, unless that leaves the 16 bits of the frame record.
std::optional<uint16_t> align_up_16(uint32_t value, uint16_t unit) {
  const uint64_t rounded = align_up(uint64_t{value}, unit);
  if (rounded > UINT16_MAX) return std::nullopt;
  return static_cast<uint16_t>(rounded);
}

}  // namespace

// The luma plane and the chroma plane, sized on the frame rounded to their alignments. The chroma
// record carries the luma height, from which the library derives the chroma rows.
std::optional<uint32_t> nv12_komp_frame_size(uint32_t width, uint32_t height) {
  const std::optional<t_StDmaWrapper_RoiAlignInfo> luma_align = komp_alignment(eDmaFmt_NV12_Y);
  if (!luma_align) return std::nullopt;
  const std::optional<uint16_t> w = align_up_16(width, luma_align->u16W);
  const std::optional<uint16_t> h = align_up_16(height, luma_align->u16H);
  if (!w || !h) return std::nullopt;
  t_StDmaWrapper_FrameProp frame{.aAddr = 0, .u16H = *h, .u16W = *w, .u16Stride = *w};
  const uint64_t luma = nDmaWrapper_GetFramesize(eDmaFmt_NV12_Y, &frame, kKompLayout);

  const std::optional<t_StDmaWrapper_RoiAlignInfo> chroma_align = komp_alignment(eDmaFmt_NV12_UV);
  if (!chroma_align) return std::nullopt;
  const std::optional<uint16_t> chroma_h = align_up_16(frame.u16H, chroma_align->u16H);
  if (!chroma_h) return std::nullopt;
  frame.u16H = *chroma_h;
  const uint64_t chroma = nDmaWrapper_GetFramesize(eDmaFmt_NV12_UV, &frame, kKompLayout);

  if (luma == 0 || chroma == 0 || luma + chroma > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(luma + chroma);
}

}  // namespace mcnr

PLXResult zr_appv1_image_dsp_utils_get_komp_frame_size(int32_t fmt, uint32_t width, uint32_t height,
                                                       uint32_t* size) {
  constexpr PLXResult kFailed = 1;
  if (!size) return ZR_FAIL(kFailed, "Null output pointer.\n");
  if (!image_fmt_is_komp(fmt)) return ZR_FAIL(kFailed, "Unsupported format %d encountered.\n", fmt);

  const std::optional<uint32_t> bytes = mcnr::nv12_komp_frame_size(width, height);
  if (!bytes) return ZR_FAIL(kFailed, "Cannot size a compressed frame of %ux%u.\n", width, height);
  *size = *bytes;
  return PLX_SUCCESS;
}
