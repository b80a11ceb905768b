#include "service/frame_group.h"

#include <algorithm>
#include <span>

#include "foundation/os/log.h"

namespace {

// The raw buffers of a group that may be read: what it counts, at most what it can hold.
std::span<const vpp_svc_raw_buffer_t> raw_buffers(const vpp_svc_frame_group_descriptor_t& group,
                                                  int count) {
  if (!group.pixel_data) return {};
  const int held = std::clamp(group.pixel_dataLen, 0, int{VPP_SVC_MAX_BUFFERS});
  return {group.pixel_data, static_cast<size_t>(std::clamp(count, 0, held))};
}

bool holds(const vpp_svc_frame_group_descriptor_t& group, int count) {
  return group.pixel_data && group.pixel_dataLen > 0 &&
         group.pixel_dataLen <= VPP_SVC_MAX_BUFFERS && count <= group.pixel_dataLen;
}

bool lengths_valid(std::span<const vpp_svc_raw_buffer_t> buffers) {
  return std::all_of(buffers.begin(), buffers.end(),
                     [](const vpp_svc_raw_buffer_t& buffer) { return buffer.user_dataLen >= 0; });
}

bool counts_valid(const vpp_svc_frame_group_descriptor_t& in,
                  const vpp_svc_frame_group_descriptor_t& out) {
  if (in.numbuffers == 0 || !holds(in, in.numbuffers) || !holds(out, out.pixel_dataLen)) {
    return false;
  }
  if (!in.pixel_data[0].user_data || !out.pixel_data[0].user_data) return false;
  return lengths_valid(raw_buffers(in, in.numbuffers)) &&
         lengths_valid(raw_buffers(out, out.pixel_dataLen));
}

void log_buffers(const char* caller, const char* side,
                 std::span<const vpp_svc_raw_buffer_t> buffers) {
  for (size_t i = 0; i < buffers.size(); ++i) {
    ZR_LOG_ERROR("%s: %s %d addr 0x%x buf_len %d\n", caller, side, static_cast<int>(i),
                 mcnr::low32(buffers[i].user_data), buffers[i].user_dataLen);
  }
}

// The plane entries of a buffer attribute that a pixel format has; 0 for the formats that have
// none here.
int plane_entries(vpp_svc_pixel_fmt_t pixelformat) {
  switch (layout_of(pixelformat)) {
    case FrameLayout::kLinear:
      return PLANE_ID_NUM;
    case FrameLayout::kKomp:
      return KOMP_PLANE_ID_NUM;
    case FrameLayout::kNone:
      return 0;
  }
  return 0;
}

PLXResult buffer_attribute_init(vpp_svc_pixel_fmt_t pix_fmt, uint32_t index, uint32_t offset,
                                const uint32_t* plane_stride, const uint32_t* plane_sizebytes,
                                vpp_svc_buffer_attribute_t* attr_p) {
  attr_p->index = index;
  attr_p->offset = offset;
  const int planes = plane_entries(pix_fmt);
  if (planes == 0) return PLX_EINVALID;
  std::copy_n(plane_stride, planes, attr_p->plane_stride);
  std::copy_n(plane_sizebytes, planes, attr_p->plane_sizebytes);
  return PLX_SUCCESS;
}

}  // namespace

bool frame_groups_usable(const vpp_svc_frame_group_descriptor_t& in,
                         const vpp_svc_frame_group_descriptor_t& out, const char* caller) {
  if (counts_valid(in, out)) return true;
  ZR_LOG_ERROR("%s: Invalid number of input (bufs=%d) and output (bufs=%d) buffers received\n",
               caller, in.numbuffers, out.pixel_dataLen);
  log_buffers(caller, "input", raw_buffers(in, in.numbuffers));
  log_buffers(caller, "output", raw_buffers(out, out.pixel_dataLen));
  return false;
}

bool has_second_frame(const vpp_svc_frame_group_descriptor_t& in) {
  return in.numbuffers != 1 && in.pixel_data[1].user_data;
}

PLXResult translate_vpp_frm_group_to_image_fmt_desc(
    const vpp_svc_frame_group_descriptor_t* frm_grp_desc, image_fmt_desc_t* im_fmt_desc) {
  if (!frm_grp_desc || !im_fmt_desc) return PLX_EFAILED;
  const vpp_svc_frame_group_descriptor_t& group = *frm_grp_desc;
  int ret = 1;
  switch (layout_of(group.pixelformat)) {
    case FrameLayout::kKomp:
      ret = image_fmt_nv12_komp_get_desc(group.width, group.height, im_fmt_desc);
      break;
    case FrameLayout::kLinear: {
      // The chroma plane follows the luma's plane_sizebytes[0] bytes, which must be whole rows:
      // the image's planes lie back to back in whole rows.
      const uint32_t stride = group.bufferattributes[0].plane_stride[0];
      const uint32_t luma_bytes = group.bufferattributes[0].plane_sizebytes[0];
      if (stride == 0 || luma_bytes % stride != 0) return PLX_EFAILED;
      const uint32_t scanlines = luma_bytes / stride;
      ret = image_fmt_nv12_get_desc(group.width, group.height, stride, scanlines, im_fmt_desc);
      break;
    }
    case FrameLayout::kNone:
      break;
  }
  return ret == 0 ? PLX_SUCCESS : PLX_EFAILED;
}

PLXResult describe_output_as_input(const vpp_svc_frame_group_descriptor_t& in,
                                   vpp_svc_frame_group_descriptor_t& out) {
  out.width = in.width;
  out.height = in.height;
  out.pixelformat = in.pixelformat;
  out.fieldformat = in.fieldformat;
  out.numbuffers = 1;
  constexpr uint32_t kZeros[KOMP_PLANE_ID_NUM] = {};
  for (int i = 0; i < out.pixel_dataLen; ++i) {
    vpp_svc_buffer_attribute_t& attr = out.bufferattributes[i];
    if (PLXResult ret = buffer_attribute_init(in.pixelformat, i, 0, kZeros, kZeros, &attr)) {
      return ret;
    }
    std::copy_n(in.bufferattributes[i].plane_stride, KOMP_PLANE_ID_NUM, attr.plane_stride);
    std::copy_n(in.bufferattributes[i].plane_sizebytes, KOMP_PLANE_ID_NUM, attr.plane_sizebytes);
  }
  return PLX_SUCCESS;
}
