// Frame processing: a frame group in, the frame before it filtered out.
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/image.h>
#include <mcnr/foundation/zr_opt_mem.h>
#include <mcnr/service/vpp_svc_mcnr.h>

#include "service/entry.h"
#include "service/frame_group.h"
#include "service/handle.h"

namespace {

constexpr const char* kProcess = "vpp_svc_process_mcnr";
constexpr uint32_t kMaxInputs = 2;

using FrameGroup = vpp_svc_frame_group_descriptor_t;

// The images of one call, on the stack. Each is released once built, the output first.
struct Images {
  image_t in[kMaxInputs];
  bool in_built[kMaxInputs] = {};
  image_t out;
  bool out_built = false;

  Images() = default;
  Images(const Images&) = delete;
  Images& operator=(const Images&) = delete;
  ~Images() {
    if (out_built) image_destroy(&out);
    for (uint32_t k = 0; k < kMaxInputs; ++k) {
      if (in_built[k]) image_destroy(&in[k]);
    }
  }
};

// The frames the engine gets from one group.
struct Inputs {
  const vpp_svc_raw_buffer_t* frames[kMaxInputs];
  uint32_t num;
};

bool build_image(const image_fmt_desc_t& fmt, const vpp_svc_raw_buffer_t& raw, image_t* image,
                 bool* buf_desc_failed) {
  buf_desc_t desc;
  *buf_desc_failed =
      buf_desc_init(&desc, -1, raw.user_data, static_cast<uint32_t>(raw.user_dataLen), 0, 0) != 0;
  return !*buf_desc_failed && image_init(image, &fmt, &desc) == 0;
}

PLXResult build_inputs(const FrameGroup& in, const Inputs& inputs, Images& images) {
  image_fmt_desc_t fmt;
  if (translate_vpp_frm_group_to_image_fmt_desc(&in, &fmt)) {
    return ZR_FAIL(PLX_EINVALID, "%s: unable to generate input image_fmt_desc\n", kProcess);
  }
  for (uint32_t k = 0; k < inputs.num; ++k) {
    bool buf_desc_failed;
    if (!build_image(fmt, *inputs.frames[k], &images.in[k], &buf_desc_failed)) {
      return buf_desc_failed
                 ? ZR_FAIL(PLX_EINVALID, "%s: unable to generate input buf_desc %d\n", kProcess, k)
                 : ZR_FAIL(PLX_EINVALID, "%s: unable to generate input image %d\n", kProcess, k);
    }
    images.in_built[k] = true;
  }
  return PLX_SUCCESS;
}

// The output has the input's layout: its description was rewritten from the input's.
PLXResult build_output(const FrameGroup& out, Images& images) {
  image_fmt_desc_t fmt;
  if (translate_vpp_frm_group_to_image_fmt_desc(&out, &fmt)) {
    return ZR_FAIL(PLX_EINVALID, "%s: unable to generate output image_fmt_desc\n", kProcess);
  }
  bool buf_desc_failed;
  if (!build_image(fmt, out.pixel_data[0], &images.out, &buf_desc_failed)) {
    return buf_desc_failed
               ? ZR_FAIL(PLX_EINVALID, "%s: unable to generate output buf_desc\n", kProcess)
               : ZR_FAIL(PLX_EINVALID, "%s: unable to generate output image\n", kProcess);
  }
  images.out_built = true;
  return PLX_SUCCESS;
}

mcnr_roi_split_params_t roi_of(const vpp_svc_gen_params_t& gen) {
  return {.tl_x = gen.roi_x_tl,
          .tl_y = gen.roi_y_tl,
          .br_x = gen.roi_x_br,
          .br_y = gen.roi_y_br,
          .trans_line_width = gen.transit_reg_wid,
          .trans_line_cy = gen.transit_reg_yval,
          .trans_line_cu = gen.transit_reg_c1val,
          .trans_line_cv = gen.transit_reg_c2val};
}

PLXResult filter(vpp_svc_mcnr_hndl_t* hndl, const nr_ctx_t& context, const FrameGroup& in,
                 FrameGroup& out, const Inputs& inputs) {
  Images images;
  if (PLXResult ret = build_inputs(in, inputs, images)) return ret;
  if (PLXResult ret = build_output(out, images)) return ret;
  // The stream searches its own motion, so the engine does not read the motion info.
  mbi_t mbi{};
  const mcnr_roi_split_params_t roi = roi_of(context.gen_params);
  if (mcnr_process_roi_split(hndl->core_hndl, images.in, inputs.num, &mbi,
                             context.gen_params.roi_en, &roi, &images.out) != MCNR_OK) {
    return ZR_FAIL(PLX_EFAILED, "%s: core process failed\n", kProcess);
  }
  return PLX_SUCCESS;
}

// Two frames start a sequence, one carries it on, none ends it with the frame held back.
Inputs choose_inputs(const FrameGroup& in, bool second, nr_ctx_t& context,
                     vpp_svc_mcnr_hndl_t& hndl) {
  if (context.state == VPP_FUNC_STATE_UNINIT) {
    context.state = VPP_FUNC_STATE_RUNNING;
    hndl.running = true;
    return {{&in.pixel_data[0], &in.pixel_data[1]}, 2};
  }
  if (second) return {{&in.pixel_data[1]}, 1};
  ZR_LOG_LOW("%s: state will go to reset\n", kProcess);
  context.state = VPP_FUNC_STATE_UNINIT;
  return {{}, 0};
}

// Before a sequence has started a lone frame goes out as it came.
PLXResult pass_through(const FrameGroup& in, FrameGroup& out) {
  const vpp_svc_raw_buffer_t& src = in.pixel_data[0];
  const vpp_svc_raw_buffer_t& dst = out.pixel_data[0];
  if (src.user_dataLen > dst.user_dataLen) {
    return ZR_FAIL(PLX_EFAILED, "%s: 1 buffer received but core mcnr is uninitialized\n", kProcess);
  }
  zr_opt_memcpy(dst.user_data, src.user_data, static_cast<size_t>(src.user_dataLen));
  return PLX_SUCCESS;
}

bool size_matches(const vpp_svc_mcnr_hndl_t& hndl, const FrameGroup& in) {
  if (in.width == hndl.width && in.height == hndl.height) return true;
  ZR_LOG_ERROR("%s: incoming buffer attributes do not match configuration at open\n", kProcess);
  ZR_LOG_ERROR("%s:    configuration (h, w) = (%d, %d)\n", kProcess, hndl.height, hndl.width);
  ZR_LOG_ERROR("%s:    bufferdata_in (h, w) = (%d, %d)\n", kProcess, in.height, in.width);
  return false;
}

PLXResult process(vpp_svc_mcnr_hndl_t* hndl, const vpp_svc_nr_params_t* params, nr_ctx_t* context,
                  const FrameGroup* in, FrameGroup* out) {
  if (!params || !context || !in || !out) {
    return ZR_FAIL(PLX_EFAILED, "%s: NULL parameters, context or frame group\n", kProcess);
  }
  if (!frame_groups_usable(*in, *out, kProcess)) return PLX_EFAILED;
  if (!size_matches(*hndl, *in)) return PLX_EFAILED;
  // A state that says running where the engine holds no sequence (the stream was opened again,
  // or a failed call without a context ended it) would feed the engine a sequence's later frames
  // alone: the sequence starts again instead.
  if (!hndl->running) context->state = VPP_FUNC_STATE_UNINIT;
  const bool second = has_second_frame(*in);
  if (context->state == VPP_FUNC_STATE_UNINIT && !second) return pass_through(*in, *out);

  if (PLXResult ret = describe_output_as_input(*in, *out)) return ret;
  const Inputs inputs = choose_inputs(*in, second, *context, *hndl);
  ZR_LOG_LOW("%s: input_bufs to be consumed : %d\n", kProcess, inputs.num);
  if (params->update_flags != 0 &&
      set_vpp_ctrl_to_mcnr_algo_ctrl(hndl, params->mode, params->level) != PLX_SUCCESS) {
    return ZR_FAIL(PLX_EINVALID, "%s: invalid control setting, status=%d\n", kProcess,
                   PLX_EINVALID);
  }
  return filter(hndl, *context, *in, *out, inputs);
}

// A sequence that ended, or failed, starts again with the next call.
void finish(vpp_svc_mcnr_hndl_t* hndl, nr_ctx_t* context, PLXResult ret) {
  const bool ended = context && context->state == VPP_FUNC_STATE_UNINIT;
  if (ret == PLX_SUCCESS && !ended) return;
  mcnr_reset(hndl->core_hndl);
  hndl->running = false;
  if (context) context->state = VPP_FUNC_STATE_UNINIT;
  if (ret != PLX_SUCCESS)
    ZR_LOG_LOW("%s: Error during processing, forcing state reset\n", kProcess);
}

}  // namespace

PLXResult vpp_svc_process_mcnr(vpp_func_hndl_t hndl, const vpp_svc_nr_params_t* params_p,
                               nr_ctx_t* context, pipeline_block_t* /*mcnr_block_p*/,
                               const vpp_svc_frame_group_descriptor_t* bufferdata_in_p,
                               vpp_svc_frame_group_descriptor_t* bufferdata_out_p) {
  SVC_ENTER();
  vpp_svc_mcnr_hndl_t* instance = to_instance(hndl);
  if (!instance) return SVC_REFUSE_NULL("handle", PLX_EFAILED);
  const PLXResult ret = process(instance, params_p, context, bufferdata_in_p, bufferdata_out_p);
  finish(instance, context, ret);
  SVC_EXIT();
  return ret;
}
