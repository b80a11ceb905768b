// Opening and closing a stream, and its low-power mode.
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/service/vpp_svc_mcnr.h>

#include "service/entry.h"
#include "service/frame_group.h"
#include "service/handle.h"

namespace {

// The engine's format for both sides.
int32_t engine_format(vpp_svc_pixel_fmt_t pixelformat) {
  switch (layout_of(pixelformat)) {
    case FrameLayout::kLinear:
      return IMAGE_FMT_NV12;
    case FrameLayout::kKomp:
      return IMAGE_FMT_NV12_KOMP;
    case FrameLayout::kNone:
      return IMAGE_FMT_NULL;
  }
  return IMAGE_FMT_NULL;
}

}  // namespace

PLXResult vpp_svc_open_mcnr(vpp_func_hndl_t hndl, nr_ctx_t* /*context*/,
                            const vpp_svc_frame_props_t* frame_props) {
  SVC_ENTER();
  vpp_svc_mcnr_hndl_t* instance = to_instance(hndl);
  if (!instance) return SVC_REFUSE_NULL("handle", PLX_EFAILED);
  if (!frame_props) return SVC_REFUSE_NULL("argument", PLX_EFAILED);

  // Recorded first: frames are checked against the size of the last open, failed or not.
  instance->width = frame_props->width;
  instance->height = frame_props->height;
  const int32_t fmt = engine_format(frame_props->pixelformat);
  constexpr int kGenerateMotion = 1;
  ZR_LOG_LOW("%s: configuration (w, h, in_fmt, out_fmt, mbi_en) = (%d, %d, %d, %d, %d)\n", __func__,
             frame_props->width, frame_props->height, fmt, fmt, kGenerateMotion);
  if (fmt == IMAGE_FMT_NULL) {
    SVC_EXIT();
    return PLX_EFAILED;
  }

  // The engine derives its own aligned geometry: the stride and scanlines are not needed.
  const mcnr_open_params_t params{.in_fmt = fmt,
                                  .out_fmt = fmt,
                                  .width = frame_props->width,
                                  .height = frame_props->height,
                                  .gen_mbi = kGenerateMotion};
  PLXResult ret = PLX_SUCCESS;
  if (mcnr_open(instance->core_hndl, &params) != MCNR_OK) {
    ZR_LOG_ERROR("%s: Failed to open\n", __func__);
    ret = PLX_EFAILED;
  } else {
    instance->opened = true;
    instance->running = false;  // A sequence never outlives the stream it ran on.
  }
  SVC_EXIT();
  return ret;
}

PLXResult vpp_svc_close_mcnr(vpp_func_hndl_t hndl, nr_ctx_t* /*context*/) {
  SVC_ENTER();
  vpp_svc_mcnr_hndl_t* instance = to_instance(hndl);
  if (!instance) return SVC_REFUSE_NULL("handle", PLX_EFAILED);
  PLXResult ret = PLX_SUCCESS;
  if (mcnr_close(instance->core_hndl) != MCNR_OK) {
    ZR_LOG_ERROR("%s: Failed to close\n", __func__);
    ret = PLX_EFAILED;
  } else {
    instance->opened = false;
    instance->running = false;
  }
  SVC_EXIT();
  return ret;
}

PLXResult vpp_svc_lpm_mcnr(vpp_func_hndl_t hndl, unsigned int lpm_en) {
  SVC_ENTER();
  vpp_svc_mcnr_hndl_t* instance = to_instance(hndl);
  if (!instance) return SVC_REFUSE_NULL("handle", PLX_EFAILED);
  PLXResult ret = PLX_SUCCESS;
  if (lpm_en != 0) {
    if (mcnr_enter_lpm(instance->core_hndl) != MCNR_OK) {
      ret = ZR_FAIL(PLX_EFAILED, "%s: mcnr_enter_lpm failed\n", __func__);
    }
  } else if (mcnr_exit_lpm(instance->core_hndl) != MCNR_OK) {
    ret = ZR_FAIL(PLX_EFAILED, "%s: mcnr_exit_lpm failed\n", __func__);
  }
  SVC_EXIT();
  return ret;
}
