// Padded image geometry: the buffer, the picture inside it and the offset between the two.
#include "engine/mcnr_algo_image_pad.h"

#include <mcnr/filter/mcnr_ret.h>

#include <initializer_list>

#include "foundation/os/log.h"

namespace mcnr {
namespace {

// The numbers from which both descriptions are built. The pad_ fields describe the whole buffer
// and the no_pad_ fields the picture inside it; start_offset is the distance in bytes from the
// first to the second.
struct mcnr_algo_image_pad_info_t {
  uint32_t pad_width;
  uint32_t pad_height;
  uint32_t pad_stride;
  uint32_t no_pad_stride;
  uint32_t pad_scanlines;
  uint32_t no_pad_scanlines;
  uint32_t start_offset;
};

using DescBuilder = int (*)(uint32_t width, uint32_t height, uint32_t stride, uint32_t scanlines,
                            image_fmt_desc_t* desc);

// The smallest multiple of `alignment`, which is not 0, that is not below `dim`.
constexpr uint64_t get_aligned_dim(uint64_t dim, uint64_t alignment) {
  // Uses a remainder, not a mask, so the alignment need not be a power of two. For 1924 and 256:
  // 2179 less its remainder 131 gives 2048.
  return (dim + alignment - 1) - ((dim + alignment - 1) % alignment);
}

// Widened before the addition: 5 gives 6, and UINT32_MAX gives 2^32, which the 32-bit check later
// refuses, instead of wrapping to 0.
constexpr uint64_t round_up_even(uint32_t value) { return (uint64_t{value} + 1) & ~uint64_t{1}; }

bool fit_32_bits(std::initializer_list<uint64_t> values) {
  for (const uint64_t value : values) {
    if (value > UINT32_MAX) return false;
  }
  return true;
}

// An NV12 picture's scanlines reach past its chroma's top padding, which lies between the luma
// plane and the chroma picture rows: pt / 2 rows more than a luma-only picture's.
bool get_nv12_generic_pad_info(uint32_t width, uint32_t height, uint32_t stride_alignment,
                               const mcnr_algo_image_pad_params_t& params,
                               mcnr_algo_image_pad_info_t* pad_info, bool nv12_y) {
  // Alignment to 0 would divide by zero.
  if (stride_alignment == 0) return false;
  // Chroma has half the luma's rows, so an even top padding makes pt / 2 a whole number of chroma
  // rows.
  const uint64_t pt = round_up_even(params.padding_top);
  const uint64_t pr = round_up_even(params.padding_right);
  const uint64_t pb = round_up_even(params.padding_bot);
  const uint64_t pad_width = width + pr;
  const uint64_t pad_height = height + pt + pb;
  const uint64_t pad_stride = get_aligned_dim(pad_width, stride_alignment);
  // For height 1080 with 8 rows above and below, pad_height is 1096. The chroma picture starts 4
  // rows into the chroma plane, at row 1100 of the buffer, which is row 1092 counted from the
  // picture's start: 1096 - 8 + 4. A luma-only picture gets 1088.
  const uint64_t no_pad_scanlines = pad_height - pt + (nv12_y ? 0 : pt / 2);
  // There is no left padding, so the offset is whole rows. The product can exceed 64 bits only if
  // a factor exceeds 32, and the check below then fails on pad_height or pad_stride whatever the
  // product shows.
  const uint64_t start_offset = pt * pad_stride;
  if (!fit_32_bits({pad_width, pad_height, pad_stride, no_pad_scanlines, start_offset})) {
    return false;
  }

  *pad_info = {.pad_width = static_cast<uint32_t>(pad_width),
               .pad_height = static_cast<uint32_t>(pad_height),
               .pad_stride = static_cast<uint32_t>(pad_stride),
               .no_pad_stride = static_cast<uint32_t>(pad_stride),
               .pad_scanlines = static_cast<uint32_t>(pad_height),
               .no_pad_scanlines = static_cast<uint32_t>(no_pad_scanlines),
               .start_offset = static_cast<uint32_t>(start_offset)};
  ZR_LOG_MEDIUM("padding_top: %u, padding_right: %u, padding_bot: %u\n", static_cast<uint32_t>(pt),
                static_cast<uint32_t>(pr), static_cast<uint32_t>(pb));
  ZR_LOG_MEDIUM(
      "pad_width: %u, pad_height: %u, pad_stride: %u, no_pad_scanlines: %u, start_offset: %u\n",
      pad_info->pad_width, pad_info->pad_height, pad_info->pad_stride, pad_info->no_pad_scanlines,
      pad_info->start_offset);
  return true;
}

// The contents of `pad_desc` count only on MCNR_OK: a failure after the first build leaves it
// partly written.
int get_pad_desc(uint32_t width, uint32_t height, uint32_t stride_alignment,
                 const mcnr_algo_image_pad_params_t* params, mcnr_algo_image_pad_desc_t* pad_desc,
                 bool nv12_y, DescBuilder build) {
  if (!params || !pad_desc) return MCNR_ERR_NULL_ARG;
  mcnr_algo_image_pad_info_t info;
  if (!get_nv12_generic_pad_info(width, height, stride_alignment, *params, &info, nv12_y)) {
    return MCNR_ERR;
  }
  if (int ret = build(info.pad_width, info.pad_height, info.pad_stride, info.pad_scanlines,
                      &pad_desc->pad_fmt_desc)) {
    return ret;
  }
  // The earlier check took the dimensions singly. A stride of 65536 and 65536 scanlines each fit
  // 32 bits, yet their plane needs 2^32 bytes.
  if (image_fmt_desc_get_total_plane_size(&pad_desc->pad_fmt_desc) == UINT32_MAX) return MCNR_ERR;
  // The picture keeps the buffer's stride, so that a step to the next row also passes over the
  // right padding.
  if (int ret = build(width, height, info.no_pad_stride, info.no_pad_scanlines,
                      &pad_desc->no_pad_fmt_desc)) {
    return ret;
  }
  pad_desc->start_offset = info.start_offset;
  return MCNR_OK;
}

}  // namespace

int mcnr_algo_image_pad_get_nv12_y_pad_desc(uint32_t width, uint32_t height,
                                            uint32_t stride_alignment,
                                            const mcnr_algo_image_pad_params_t* params,
                                            mcnr_algo_image_pad_desc_t* pad_desc) {
  return get_pad_desc(width, height, stride_alignment, params, pad_desc, true,
                      image_fmt_nv12_y_get_desc);
}

// The flag and the builder must agree: with `true` here, the chroma picture would be placed pt / 2
// rows too early.
int mcnr_algo_image_pad_get_nv12_pad_desc(uint32_t width, uint32_t height,
                                          uint32_t stride_alignment,
                                          const mcnr_algo_image_pad_params_t* params,
                                          mcnr_algo_image_pad_desc_t* pad_desc) {
  return get_pad_desc(width, height, stride_alignment, params, pad_desc, false,
                      image_fmt_nv12_get_desc);
}

}  // namespace mcnr
