// The frame pipeline: the checks of one processing call, the mapping of the caller's buffers, the
// choice of motion path and the sequence state that the paths leave behind.
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/buf_desc.h>

#include <array>
#include <optional>
#include <span>

#include "engine/mcnr_dsp.h"
#include "engine/mcnr_dsp_algo.h"
#include "engine/mcnr_dsp_clock.h"
#include "engine/mcnr_dsp_ofe.h"
#include "foundation/image/image_roi_split_geometry.h"
#include "foundation/image/komp_frame_size.h"
#include "foundation/image/plane_size.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

// One call's frames and motion info. After the input rules: without inputs `in` is null, and so
// is `out` unless a frame is held back to be flushed into it; `mbi` is the caller's only for one
// input on a stream that does not search motion itself.
struct ProcessCall {
  image_t* in;
  uint32_t num_in;
  mbi_t* mbi;
  image_t* out;
};

struct InputRule {
  bool (*broken)(const mcnr_ctx& ctx, const ProcessCall& call);
  int result;
  const char* line;
};

// In this order: the first broken rule decides.
constexpr InputRule kInputRules[] = {
    {[](const mcnr_ctx& ctx, const ProcessCall& call) {
       return call.num_in > 1 && !ctx.open_params.gen_mbi;
     },
     MCNR_ERR, "No more than 1 input buffer may be accepted if MBI are not internally generated\n"},
    {[](const mcnr_ctx& ctx, const ProcessCall& call) {
       return call.num_in == 0 && !call.out && ctx.out_delayed == 1;
     },
     MCNR_ERR_NULL_ARG, "Output pointer may not be NULL when sequence is delayed\n"},
    {[](const mcnr_ctx&, const ProcessCall& call) {
       return call.num_in == 1 && (!call.in || !call.out);
     },
     MCNR_ERR_NULL_ARG, "Output/input may not be NULL\n"},
    {[](const mcnr_ctx& ctx, const ProcessCall& call) {
       return call.num_in == 1 && !ctx.open_params.gen_mbi && !call.mbi && ctx.cnt != 0;
     },
     MCNR_ERR_NULL_ARG, "MBI may not be NULL if not internally generated\n"},
    {[](const mcnr_ctx& ctx, const ProcessCall& call) { return call.num_in == 2 && ctx.cnt != 0; },
     MCNR_ERR, "A dual input may only be provided on the first call in a new sequence\n"},
    {[](const mcnr_ctx&, const ProcessCall& call) {
       return call.num_in == 2 && (!call.in || !call.out);
     },
     MCNR_ERR_NULL_ARG, "Output/input may not be NULL\n"},
    {[](const mcnr_ctx&, const ProcessCall& call) { return call.num_in > MCNR_DSP_MAX_INPUTS; },
     MCNR_ERR, "Too many input buffers provided, only up to 2 may be accepted\n"},
};

int check_state(const mcnr_ctx& ctx) {
  if (ctx.state != MCNR_DSP_API_STATE_OPENED) {
    return ZR_FAIL(MCNR_ERR_CALL_SEQ, "Attempting to process from incorrect state\n");
  }
  if (ctx.lpm) {
    return ZR_FAIL(MCNR_ERR_CALL_SEQ, "%s: Unable to process while in low power mode\n",
                   "mcnr_process_main");
  }
  return MCNR_OK;
}

int check_input_rules(const mcnr_ctx& ctx, const ProcessCall& call) {
  for (const InputRule& rule : kInputRules) {
    if (rule.broken(ctx, call)) return ZR_FAIL(rule.result, "%s", rule.line);
  }
  return MCNR_OK;
}

// What the call works with; the caller's motion info is not even looked at when it is not used.
ProcessCall normalise(const mcnr_ctx& ctx, const ProcessCall& call) {
  const bool none = call.num_in == 0;
  const bool uses_mbi = !ctx.open_params.gen_mbi && call.num_in == 1;
  return {.in = none ? nullptr : call.in,
          .num_in = call.num_in,
          .mbi = uses_mbi ? call.mbi : nullptr,
          .out = none && !ctx.out_delayed ? nullptr : call.out};
}

bool matches(const image_t& image, const mcnr_open_params_t& open, int32_t fmt) {
  const image_fmt_desc_t& desc = image.base.fmt_desc;
  return desc.width == open.width && desc.height == open.height && desc.fmt == fmt;
}

// Whether a frame's buffer can be reached: by its address, or by the file descriptor that the call
// maps. The output of a frame without either is first written after the search has run.
bool has_memory(const image_t& image) {
  const buf_desc_t& buffer = *image_get_const_buf_desc(&image);
  return buffer.ptr || buffer.fd >= 0;
}

// A linear frame's two planes hold its picture, which every step reads or writes whole. A
// compressed frame is one opaque plane whose first row holds the compressed frame: what a stream
// that searches motion copies of it, and what the DMA decodes or encodes. Planes without memory
// hold nothing.
bool holds_picture(const image_t& image) {
  if (!has_memory(image)) return false;
  const image_fmt_desc_t& desc = image.base.fmt_desc;
  if (!image_fmt_is_komp(desc.fmt)) {
    return holds_420_picture(desc, IMAGE_FMT_NV12_PLANE_MAX);
  }
  const std::optional<uint32_t> bytes = nv12_komp_frame_size(desc.width, desc.height);
  const image_plane_desc_t& plane = desc.plane_desc[0];
  return desc.num_planes == 1 && bytes && plane_geometry_holds(plane) && row_bytes(plane) >= *bytes;
}

// What the split refuses of a region: a bottom-right corner beyond the picture, and a picture of
// odd width or height, whose chroma pairs its even corners do not meet. The split finds them only
// after the motion search and the filter have run, which a refused call must leave as they were.
int verify_region(const mcnr_open_params_t& open, const ProcessCall& call,
                  const mcnr_process_params_t& params) {
  if (!params.roi_en || !call.out) return MCNR_OK;
  if (open.width % 2 != 0 || open.height % 2 != 0) {
    return ZR_FAIL(MCNR_ERR, "ROI split needs a picture of even width and height, not %ux%u\n",
                   open.width, open.height);
  }
  const mcnr_roi_split_params_t& region = *params.roi_split_params;
  if (!roi_corner_within(region, open.width, open.height)) {
    return ZR_FAIL(MCNR_ERR, "ROI split corner (%u, %u) lies beyond the %ux%u picture\n",
                   region.br_x, region.br_y, open.width, open.height);
  }
  return MCNR_OK;
}

// Formats and sizes, and that a linear frame's planes hold it: strides, alignment and buffer sizes
// are the filtering step's to handle.
int verify_process_inputs(const mcnr_open_params_t& open, const ProcessCall& call) {
  for (uint32_t i = 0; i < call.num_in; ++i) {
    if (!matches(call.in[i], open, open.in_fmt)) {
      return ZR_FAIL(MCNR_ERR_INVALID_INPUT,
                     "Input parameters do not match parameters provided during open for input "
                     "image index %u\n",
                     i);
    }
    if (!holds_picture(call.in[i])) {
      return ZR_FAIL(MCNR_ERR_INVALID_INPUT,
                     "Planes of input image index %u do not hold its %ux%u picture\n", i,
                     open.width, open.height);
    }
  }
  if (call.out && !matches(*call.out, open, open.out_fmt)) {
    return ZR_FAIL(MCNR_ERR_INVALID_OUTPUT,
                   "Output parameters do not match parameters provided during open\n");
  }
  if (call.out && !holds_picture(*call.out)) {
    return ZR_FAIL(MCNR_ERR_INVALID_OUTPUT,
                   "Planes of the output image do not hold its %ux%u picture\n", open.width,
                   open.height);
  }
  if (call.mbi && !mcnr_query_mbi_fmt_supported(call.mbi->base.fmt_desc.fmt)) {
    return ZR_FAIL(MCNR_ERR_INVALID_MBI_FMT, "Invalid MBI format: %d\n",
                   call.mbi->base.fmt_desc.fmt);
  }
  return MCNR_OK;
}

// The buffers of one call that arrive by file descriptor only, mapped for the call and unmapped
// after it. A buffer that its owner has mapped stays mapped: it is the owner's to unmap.
class CallMappings {
 public:
  // Inputs, motion info, output, in that order; a failure undoes this call's mappings. The
  // output is mapped last, so it never needs undoing.
  int map(const ProcessCall& call) {
    for (uint32_t i = 0; call.in && i < call.num_in; ++i) {
      if (int ret = take({&call.in[i].buf_desc, Kind::kInput, i})) {
        ZR_LOG_ERROR("Unable to map input %d, ret: %d\n", static_cast<int>(i), ret);
        return undo();
      }
    }
    if (call.mbi) {
      if (int ret = take({&call.mbi->buf_desc, Kind::kMotion, 0})) {
        ZR_LOG_ERROR("Unable to map mbi, ret: %d\n", ret);
        return undo();
      }
    }
    if (call.out) {
      if (int ret = take({&call.out->buf_desc, Kind::kOutput, 0})) {
        ZR_LOG_ERROR("Unable to map output, ret: %d\n", ret);
        return undo();
      }
    }
    return MCNR_OK;
  }

  // Every buffer is tried; a failure is only logged.
  void unmap() {
    for (const Mapping& mapping : std::span{mappings_}.first(count_)) {
      const int ret = buf_desc_unmap(mapping.desc);
      if (ret == 0) continue;
      switch (mapping.kind) {
        case Kind::kInput:
          ZR_LOG_ERROR("Unable to unmap input %d, ret: %d\n", static_cast<int>(mapping.index), ret);
          break;
        case Kind::kMotion:
          ZR_LOG_ERROR("Unable to unmap mbi, ret: %d\n", ret);
          break;
        case Kind::kOutput:
          ZR_LOG_ERROR("Unable to unmap output, ret: %d\n", ret);
          break;
      }
    }
    count_ = 0;
  }

 private:
  enum class Kind { kInput, kMotion, kOutput };
  struct Mapping {
    buf_desc_t* desc;
    Kind kind;
    uint32_t index;
  };

  int take(const Mapping& mapping) {
    const bool had_address = mapping.desc->ptr != nullptr;
    if (int ret = buf_desc_map(mapping.desc)) return ret;
    if (!had_address && mapping.desc->ptr) mappings_[count_++] = mapping;
    return 0;
  }

  int undo() {
    for (const Mapping& mapping : std::span{mappings_}.first(count_)) buf_desc_unmap(mapping.desc);
    count_ = 0;
    return MCNR_ERR;
  }

  std::array<Mapping, MCNR_DSP_MAX_INPUTS + 2> mappings_{};
  size_t count_ = 0;
};

// A sequence that started with two frames runs pipelined until it ends.
bool is_pipelined(const mcnr_ctx& ctx, const ProcessCall& call) {
  return ctx.open_params.gen_mbi && (call.num_in == 2 || ctx.out_delayed);
}

int run_path(mcnr_ctx_t ctx, const ProcessCall& call, const mcnr_process_params_t& params) {
  if (call.num_in == 0 && !ctx->out_delayed) return MCNR_OK;  // Only ends the sequence.
  if (!ctx->open_params.gen_mbi) {
    if (int ret = algo_process(ctx, call.in, call.mbi, &params, call.out)) {
      return ZR_FAIL(ret, "Failed to run Algo process\n");
    }
    return MCNR_OK;
  }
  if (is_pipelined(*ctx, call)) {
    if (int ret = algo_ofe_parallel_process(ctx, call.in, call.num_in, &params, call.out)) {
      return ZR_FAIL(ret, "Failed to run Algo-OFE process\n");
    }
    return MCNR_OK;
  }
  if (int ret = algo_ofe_sequential_process(ctx, call.in, &params, call.out)) {
    return ZR_FAIL(ret, "Failed to run sequential Algo-OFE process\n");
  }
  return MCNR_OK;
}

// After a successful path only: a failed call leaves the sequence as it was.
void advance_sequence(mcnr_ctx_t ctx, const ProcessCall& call, bool pipelined) {
  if (pipelined) ctx->out_delayed = 1;
  ++ctx->cnt;
  if (call.num_in == 0) mcnr_reset(ctx);
}

int mcnr_process_main(mcnr_ctx_t ctx, image_t* in, uint32_t num_in, mbi_t* mbi_in,
                      const mcnr_process_params_t& params, image_t* out) {
  if (!ctx) return MCNR_ERR_NULL_ARG;
  for (int i = 0; i < 3; ++i) ZR_LOG_LOW("#########################################\n");
  ZR_LOG_LOW("%s: %d\n", __func__, ctx->cnt);

  if (int ret = check_state(*ctx)) return ret;
  if (int ret = check_input_rules(*ctx, {in, num_in, mbi_in, out})) return ret;
  const ProcessCall call = normalise(*ctx, {in, num_in, mbi_in, out});
  if (params.roi_en && !params.roi_split_params) {
    return ZR_FAIL(MCNR_ERR_NULL_ARG,
                   "ROI split parameters may not be NULL when roi_en is asserted\n");
  }
  if (int ret = verify_process_inputs(ctx->open_params, call)) return ret;
  if (int ret = verify_region(ctx->open_params, call, params)) return ret;

  CallMappings mappings;
  if (int ret = mappings.map(call)) return ret;
  const bool pipelined = is_pipelined(*ctx, call);
  const uint64_t start_us = clock_us();
  ctx->call_threads = ctx->pace.alone(start_us) ? 1 : ctx->algo_ctx.zsu_units;
  const int ret = run_path(ctx, call, params);
  ctx->pace.returned(start_us, clock_us(), ctx->call_threads);
  if (ret == MCNR_OK) advance_sequence(ctx, call, pipelined);
  mappings.unmap();
  return ret;
}

}  // namespace
}  // namespace mcnr

int mcnr_process(mcnr_ctx_t ctx, image_t* in, uint32_t num_in, mbi_t* mbi, image_t* out) {
  return mcnr_process_roi_split(ctx, in, num_in, mbi, 0, nullptr, out);
}

int mcnr_process_roi_split(mcnr_ctx_t ctx, image_t* in, uint32_t num_in, mbi_t* mbi, int roi_en,
                           const mcnr_roi_split_params_t* roi_split_params, image_t* out) {
  const mcnr::mcnr_process_params_t params{.roi_en = roi_en, .roi_split_params = roi_split_params};
  return mcnr::mcnr_process_main(ctx, in, num_in, mbi, params, out);
}

// A frame held back is dropped; the worker may still be searching it, so it must end first. Only
// an open stream has held a frame back: the state is asked first, as before the first open the
// rest of the record is not yet set.
void mcnr_reset(mcnr_ctx_t ctx) {
  if (!ctx) return;
  if (ctx->state == MCNR_DSP_API_STATE_OPENED && ctx->out_delayed == 1) {
    mcnr::ofe_thread_wait_until_done(ctx);
  }
  ctx->cnt = 0;
  ctx->out_delayed = 0;
}
