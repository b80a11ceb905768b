// The plan of a stream open: the parameters it accepts, and the one aligned geometry and the
// descriptors that every consumer of the stream's frames shares.
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/filter/mcnr_ret.h>

#include "engine/mcnr_dsp_open.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

// Rounds each dimension to kAlgoSizeAlignment first and builds the max and OFE sizes on that
// result, so neither is smaller than what the filter works on. With a largest width alignment of 8
// and a largest stride alignment of 128, a width of 1921 gives an algo and max width of 1928 and a
// stride of 2048.
Geometry compute_geometry(uint32_t width, uint32_t height) {
  Geometry g;
  g.algo_aligned_width = align_up(width, kAlgoSizeAlignment);
  g.max_aligned_width = align_up(g.algo_aligned_width, largest_width_alignment());
  g.ofe_aligned_width = align_up(g.algo_aligned_width, mcnr_ofe_get_width_alignment());
  g.ofe_aligned_stride = align_up(g.ofe_aligned_width, mcnr_ofe_get_stride_alignment());
  // Rounded from the picture's own width, not the algo width, so it can come out smaller than the
  // OFE width; plan_open compares the two for compressed input.
  g.dma_aligned_width = align_up(width, mcnr_dma_get_width_alignment());
  g.aligned_stride = align_up(g.max_aligned_width, largest_stride_alignment());
  g.algo_aligned_height = align_up(height, kAlgoSizeAlignment);
  g.max_aligned_height = align_up(g.algo_aligned_height, largest_height_alignment());
  g.ofe_aligned_height = align_up(g.algo_aligned_height, mcnr_ofe_get_height_alignment());
  // Rows have no alignment of their own beyond that of the height, unlike the stride, which is
  // rounded once more after the width.
  g.ofe_aligned_scanlines = g.ofe_aligned_height;
  g.dma_aligned_height = align_up(height, mcnr_dma_get_height_alignment());
  g.aligned_scanlines = g.max_aligned_height;
  return g;
}

void log_geometry(const Geometry& g) {
  ZR_LOG_MEDIUM(
      "algo_aligned_width: %u, max_aligned_width: %u, ofe_aligned_width: %u, ofe_aligned_stride: "
      "%u, dma_aligned_width: %u, aligned_stride: %u\n",
      g.algo_aligned_width, g.max_aligned_width, g.ofe_aligned_width, g.ofe_aligned_stride,
      g.dma_aligned_width, g.aligned_stride);
  ZR_LOG_MEDIUM(
      "algo_aligned_height: %u, max_aligned_height: %u, ofe_aligned_height: %u, "
      "ofe_aligned_scanlines: %u, dma_aligned_height: %u, aligned_scanlines: %u\n",
      g.algo_aligned_height, g.max_aligned_height, g.ofe_aligned_height, g.ofe_aligned_scanlines,
      g.dma_aligned_height, g.aligned_scanlines);
}

// The twin of a format: NV12 and NV12 KOMP, NV21 and NV21 KOMP.
bool is_valid_pair(int32_t in_fmt, int32_t out_fmt) {
  // Compression may differ between input and output but the chroma order may not: NV12 in goes
  // with NV12 or NV12 KOMP out, not with NV21.
  return out_fmt == in_fmt || out_fmt == image_fmt_to_komp_inv_(in_fmt);
}

// Reads the flag and the geometry from the plan, so both must be set before the call. The layout
// asked for is the NV12 one even when the stream is NV21.
int get_komp_desc(const OpenPlan& plan, image_fmt_desc_t* desc) {
  if (!plan.komp_en) return image_fmt_null_get_desc(desc);
  return image_fmt_nv12_komp_get_desc(plan.geometry.algo_aligned_width,
                                      plan.geometry.algo_aligned_height, desc);
}

// Sized from the OFE dimensions rather than the picture's, so the motion info covers the whole
// padded frame that is searched.
int get_mbi_desc(const OpenPlan& plan, mbi_fmt_desc_t* desc) {
  if (!plan.ofe_en) return mbi_fmt_null_get_desc(desc);
  return mbi_fmt_get_desc_from_frame_params(MBI_FMT_OFE_DUNE_8x8, plan.geometry.ofe_aligned_width,
                                            plan.geometry.ofe_aligned_height, desc);
}

}  // namespace

// The first failed check decides the result. Both formats are checked before the pair, so
// is_valid_pair sees supported formats only.
int verify_open_params(const mcnr_open_params_t& params) {
  if (!mcnr_query_fmt_supported(params.in_fmt)) {
    return ZR_FAIL(MCNR_ERR_INVALID_FMT, "Unsupported input format: %d\n", params.in_fmt);
  }
  if (!mcnr_query_fmt_supported(params.out_fmt)) {
    return ZR_FAIL(MCNR_ERR_INVALID_FMT, "Unsupported output format: %d\n", params.out_fmt);
  }
  if (!is_valid_pair(params.in_fmt, params.out_fmt)) {
    return ZR_FAIL(MCNR_ERR_INVALID_FMT, "Invalid input/output format pair: %d, %d\n",
                   params.in_fmt, params.out_fmt);
  }
  // Both limits are inclusive: a width equal to the minimum or the maximum is accepted, and so is
  // such a height below.
  if (params.width < mcnr_get_min_width() || params.width > mcnr_get_max_width()) {
    return ZR_FAIL(MCNR_ERR_INVALID_RES, "Unsupported width: %d\n", params.width);
  }
  if (params.height < mcnr_get_min_height() || params.height > mcnr_get_max_height()) {
    return ZR_FAIL(MCNR_ERR_INVALID_RES, "Unsupported height: %d\n", params.height);
  }
  // Asked only when gen_mbi is set; a stream whose caller supplies the motion info opens without
  // this ability.
  if (is_ofe_en(params) && !mcnr_query_gen_internal_mbi()) {
    return ZR_FAIL(MCNR_ERR, "Unable to generate MBI internally\n");
  }
  return MCNR_OK;
}

// The flags, the geometry and the descriptors of the internal objects.
int plan_open(const mcnr_open_params_t& params, OpenPlan* plan) {
  plan->komp_en = is_komp_en(params);
  plan->ofe_en = is_ofe_en(params);
  // Narrower than komp_en: with NV12 in and NV12 KOMP out, komp_en is true but komp_in is false,
  // and the alignment check below does not apply.
  plan->komp_in = image_fmt_is_komp(params.in_fmt);
  ZR_LOG_MEDIUM("ofe_en: %d, komp_en: %d\n", plan->ofe_en, plan->komp_en);
  // The reference is to the plan's own geometry, which get_komp_desc and get_mbi_desc read again
  // further down, so it has to be stored before they run.
  const Geometry& g = plan->geometry = compute_geometry(params.width, params.height);
  log_geometry(g);

  // The optical flow reads a compressed input as it is, so the frame it sees must not exceed the
  // one the DMA lays out.
  if (plan->ofe_en && plan->komp_in &&
      (g.ofe_aligned_width > g.dma_aligned_width || g.ofe_aligned_height > g.dma_aligned_height)) {
    // Whether this is reached depends on the size as well as the alignments: with 32 for OFE and
    // 16 for DMA, a width of 1920 passes as 1920 on both sides, while 1921 gives 1952 against 1936
    // and is refused.
    return ZR_FAIL(MCNR_ERR,
                   "Internal error, unable to handle cases where KOMP alignments are smaller than "
                   "OFE alignments.\n");
  }
  // The frame's size is the algo-aligned one; the wider stride and the extra scanlines are only
  // padding around it. A failure from here on returns with the plan partly filled.
  if (int ret = image_fmt_nv12_get_desc_padded(g.algo_aligned_width, g.algo_aligned_height,
                                               g.aligned_stride, g.aligned_scanlines,
                                               &plan->frame_desc)) {
    return ZR_FAIL(MCNR_ERR, "Failed to get nv12 aligned format descriptor, ret: %d\n", ret);
  }
  if (int ret = get_komp_desc(*plan, &plan->komp_desc)) {
    return ZR_FAIL(
        MCNR_ERR_INVALID_RES,
        "Failed to get nv12 KOMP format descriptor, invalid NV12 KOMP resolution or KOMP "
        "disabled, ret: %d.\n",
        ret);
  }
  if (int ret = get_mbi_desc(*plan, &plan->mbi_desc)) {
    return ZR_FAIL(MCNR_ERR, "Failed to get aligned mbi format descriptor, ret: %d\n", ret);
  }
  return MCNR_OK;
}

}  // namespace mcnr
