/*
 * Takes one filter instance of the library through its life. start acquires things step by step,
 * and handle_, scratch_set_ and opened_ record how far it got; stop undoes just those steps in
 * reverse, so it may follow a start that failed halfway or an earlier stop. In between, process
 * wraps the caller's frame pointers in frame groups, without copying pixels here, and passes the
 * same params_ and context_ on each call. Those two carry the strength and the region from start
 * to the frames.
 */
#include "denoise/service.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace mcnr::denoise {
namespace {

// The transition line is white; the service chooses its colour, the command line only its width.
constexpr uint8_t kLineLuma = 235;
constexpr uint8_t kLineChroma = 128;

// The buffer is sized by a sample of the text, closing zero included. The cast shows a negative
// code as its 32 bits, so -1 reads (0xffffffff).
Error failure(const char* what, PLXResult result) {
  char code[sizeof "(0x12345678)"];
  std::snprintf(code, sizeof code, "(0x%08" PRIx32 ")", static_cast<uint32_t>(result));
  return std::string{what} + " " + code + "; the library's log tells why";
}

vpp_svc_gen_params_t roi_params(const std::optional<Roi>& roi) {
  if (!roi) return {};
  // parse_roi admits no coordinate or width above 0xffff, so the casts to 16 bits lose nothing.
  // Without a region the zeroed struct leaves roi_en at 0.
  return {.roi_en = 1,
          .roi_x_tl = static_cast<uint16_t>(roi->x0),
          .roi_y_tl = static_cast<uint16_t>(roi->y0),
          .roi_x_br = static_cast<uint16_t>(roi->x1),
          .roi_y_br = static_cast<uint16_t>(roi->y1),
          .transit_reg_wid = static_cast<uint16_t>(roi->line_width),
          .transit_reg_yval = kLineLuma,
          .transit_reg_c1val = kLineChroma,
          .transit_reg_c2val = kLineChroma};
}

// The service's view of an NV12 frame: the luma plane's stride and size, then the chroma plane's.
vpp_svc_buffer_attribute_t attribute(const Nv12Layout& layout, uint32_t index) {
  // Both planes share one stride: NV12 interleaves its two chroma samples, so half as many pairs
  // fill a row as wide as the luma's.
  return {.index = index,
          .plane_stride = {layout.stride, layout.stride},
          .plane_sizebytes = {layout.luma_bytes(), layout.chroma_bytes()}};
}

// The group points at `data` rather than holding the buffers, so the array must outlive the
// library call that uses it.
vpp_svc_frame_group_descriptor_t frame_group(const Nv12Layout& layout, vpp_svc_raw_buffer_t* data,
                                             int frames) {
  vpp_svc_frame_group_descriptor_t group{.width = static_cast<uint16_t>(layout.width),
                                         .height = static_cast<uint16_t>(layout.height),
                                         .pixelformat = PIXEL_FMT_NV12,
                                         .fieldformat = FIELD_FMT_PROGRESSIVE,
                                         .numbuffers = static_cast<uint16_t>(frames),
                                         .pixel_data = data,
                                         .pixel_dataLen = frames};
  for (int i = 0; i < frames; ++i) group.bufferattributes[i] = attribute(layout, i);
  return group;
}

}  // namespace

Filter::~Filter() { stop(); }

Error Filter::allocate_scratch() {
  std::vector<unsigned int> sizes(vpp_svc_get_scratch_bufs_req_mcnr());
  vpp_svc_get_scratch_bufs_len_mcnr(nullptr, sizes.data());
  for (const unsigned int size : sizes) {
    // The vector starts out zeroed, so a size the library did not fill in shows up here as 0.
    if (size == 0) return "the library gave no sizes for its scratch memory";
    if (!scratch_.emplace_back(size)) return "out of memory for the filter's scratch memory";
  }
  return {};
}

// A step that fails returns at once and leaves the earlier ones standing; stop or the destructor
// undoes them. Each flag is set only after its call succeeded, so nothing is undone that was not
// done.
Error Filter::start(const Nv12Layout& layout, const FilterSettings& settings) {
  layout_ = layout;
  // A frame group holds the frame to filter and the one after it; one frame comes out.
  vpp_svc_inout_buf_req_t buffers{};
  vpp_svc_get_inout_bufs_req_mcnr(&buffers);
  if (buffers.input < 2 || buffers.output < 1) return "the library asks for other frame groups";
  if (Error error = allocate_scratch(); !error.empty()) return error;

  if (PLXResult result = vpp_svc_init_mcnr(&handle_, 0)) {
    return failure("the library could not create a filter", result);
  }
  std::vector<vpp_pers_buf_t> records;
  for (const AlignedBytes& buffer : scratch_) {
    records.push_back({.hndl = -1, .va = buffer.data(), .size = uint32_t(buffer.size())});
  }
  if (PLXResult result = vpp_svc_set_scratch_bufs_mcnr(handle_, records.data())) {
    return failure("the library refused its scratch memory", result);
  }
  scratch_set_ = true;

  const vpp_svc_frame_props_t props{.width = static_cast<uint16_t>(layout.width),
                                    .height = static_cast<uint16_t>(layout.height),
                                    .pixelformat = PIXEL_FMT_NV12,
                                    .stride = layout.stride,
                                    .scanlines = static_cast<uint32_t>(layout.height),
                                    .fieldformat = FIELD_FMT_PROGRESSIVE,
                                    .frame_size_bytes = layout.size()};
  if (PLXResult result = vpp_svc_open_mcnr(handle_, &context_, &props)) {
    return failure("the library could not open the stream", result);
  }
  opened_ = true;

  const std::vector<uint32_t>& tunings = settings.tunings;
  if (!tunings.empty()) {
    // The length goes over in bytes, not words: one tunable with one value makes four words, the
    // record count, identifier, value count and value, so 16 bytes.
    const int bytes = static_cast<int>(tunings.size() * sizeof tunings[0]);
    if (PLXResult result =
            vpp_svc_apply_tuning_params_frombuff_mcnr(handle_, tunings.data(), bytes)) {
      return failure("the library refused the tunings", result);
    }
  }
  // The first frame filtered takes the mode, the level and the tunings; the later ones keep them.
  params_ = {.update_flags = 1,
             .mode = settings.level ? NR_MODE_MANUAL : NR_MODE_AUTO,
             .level = static_cast<uint32_t>(settings.level.value_or(0))};
  context_.gen_params = roi_params(settings.roi);
  return {};
}

Error Filter::process(const uint8_t* current, const uint8_t* next, uint8_t* out) {
  const int size = static_cast<int>(layout_.size());
  // The service hands frames it owns, and the library only reads its inputs.
  vpp_svc_raw_buffer_t inputs[] = {{const_cast<uint8_t*>(current), size},
                                   {const_cast<uint8_t*>(next), size}};
  vpp_svc_raw_buffer_t output{out, size};
  // At the end of the clip `next` is null; a count of 1 then keeps the second, null entry of
  // `inputs` out of the group.
  const vpp_svc_frame_group_descriptor_t in = frame_group(layout_, inputs, next ? 2 : 1);
  vpp_svc_frame_group_descriptor_t out_group = frame_group(layout_, &output, 1);

  // Read before the call, which is given the context and may change its state.
  const bool starts = context_.state == VPP_FUNC_STATE_UNINIT && next;
  if (PLXResult result =
          vpp_svc_process_mcnr(handle_, &params_, &context_, nullptr, &in, &out_group)) {
    // The frames are always well formed, so what is refused is the strength.
    if (starts && result == PLX_EINVALID) {
      return failure("the library refused the level or the tunings", result);
    }
    return failure("the library could not filter the frame", result);
  }
  // The flag is dropped only after a call that started the stream has succeeded. A call without
  // `next`, as for a clip of one frame, does not count as a start and leaves it set.
  if (starts) params_.update_flags = 0;
  return {};
}

// A step that fails does not stop the later ones, and the first failure is the one returned.
// Clearing the flags and the handle makes a second call, such as the destructor's, do nothing.
Error Filter::stop() {
  Error error;
  const auto step = [&](const char* what, PLXResult result) {
    if (result && error.empty()) error = failure(what, result);
  };
  if (opened_)
    step("the library could not close the stream", vpp_svc_close_mcnr(handle_, &context_));
  opened_ = false;
  if (scratch_set_) {
    step("the library kept its scratch memory", vpp_svc_unset_scratch_bufs_mcnr(handle_));
  }
  scratch_set_ = false;
  if (handle_) step("the library could not end the filter", vpp_svc_deinit_mcnr(handle_));
  handle_ = nullptr;
  // The scratch memory is freed last, since the library holds its addresses until it has been told
  // to let go.
  scratch_.clear();
  return error;
}

}  // namespace mcnr::denoise
