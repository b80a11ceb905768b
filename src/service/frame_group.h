// The service's frame groups: what makes them readable, and their layout as the library's.
#pragma once

#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/platform/plx.h>
#include <mcnr/service/vpp_svc_types.h>

// How the service's pixel formats are laid out. NV21 frames are handled as NV12 ones: the filter
// treats both chroma samples alike, and every frame of a stream is described the same way.
enum class FrameLayout { kNone, kLinear, kKomp };

inline FrameLayout layout_of(vpp_svc_pixel_fmt_t pixelformat) {
  switch (pixelformat) {
    case PIXEL_FMT_NV12:
    case PIXEL_FMT_NV21:
      return FrameLayout::kLinear;
    case PIXEL_FMT_NV12_KOMP:
    case PIXEL_FMT_NV21_KOMP:
      return FrameLayout::kKomp;
    default:
      return FrameLayout::kNone;
  }
}

// Whether the buffers of both groups can be read as a call reads them: 1 to VPP_SVC_MAX_BUFFERS
// raw buffers each, at least one frame and no more frames than buffers in the input, first
// buffers with an address, no negative length. Otherwise logs the counts and the buffers.
bool frame_groups_usable(const vpp_svc_frame_group_descriptor_t& in,
                         const vpp_svc_frame_group_descriptor_t& out, const char* caller);

// A group brings the frame after its first when it counts more than one and the second buffer has
// an address.
bool has_second_frame(const vpp_svc_frame_group_descriptor_t& in);

// The layout of the group's frames: a KOMP frame follows from its size, a linear one from the
// first attribute's luma stride and size, its chroma plane right after the luma. PLX_EFAILED for
// other formats, a zero stride, luma bytes that are not whole rows of the stride, and what the
// format builders refuse.
PLXResult translate_vpp_frm_group_to_image_fmt_desc(
    const vpp_svc_frame_group_descriptor_t* frm_grp_desc, image_fmt_desc_t* im_fmt_desc);

// Describes the output as the input: its size and formats, one frame, and per raw buffer the
// input's plane strides and sizes. PLX_EINVALID for a pixel format that has no planes here.
PLXResult describe_output_as_input(const vpp_svc_frame_group_descriptor_t& in,
                                   vpp_svc_frame_group_descriptor_t& out);
