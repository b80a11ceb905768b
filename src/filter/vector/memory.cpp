// The memory that the vector form asks of its caller.

#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_zsu.h>
#include <mcnr/foundation/zr_opt_mem.h>

#include <algorithm>

#include "filter/vector/records.h"

using namespace mcnr;

namespace {

// The quarter-size rows and columns beyond the picture that a vector in reach displaces a window
// to: from the cell of the last pixel displaced by the reach, one cell of neighbours, less the
// cells that the picture has. The windows read less (window.h): no row outside the picture, and up
// to 20 bytes before a row and 33 after it. On the right the reach gives 33 columns or 34, which
// holds them; above, one row would hold the bytes before the first row, and below nothing is read.
// The rows stay at the reach, as the engine lays out its quarter-size images and sizes the scratch
// that it asks of its caller by them.
constexpr uint32_t kDsPaddingTop = 13;
constexpr uint32_t kDsReachBottom = 50;
constexpr uint32_t kDsReachRight = 130;

// In 64 bits, so that a size near the 32-bit limit does not wrap with the reach.
uint32_t get_ds_padding(uint32_t size, uint32_t reach) {
  const uint64_t full = size;
  return static_cast<uint32_t>(((full + reach) >> 2) + 1 - (full >> 2));
}

}  // namespace

void mcnr_algo_main_ds_sad_32x32_zsu_get_ds_pad_params(uint32_t width, uint32_t height,
                                                       mcnr_algo_image_pad_params_t* pad_params) {
  if (!pad_params) return;
  *pad_params = {.padding_top = kDsPaddingTop,
                 .padding_right = get_ds_padding(width, kDsReachRight),
                 .padding_bot = get_ds_padding(height, kDsReachBottom)};
}

void mcnr_algo_main_ds_sad_32x32_zsu_get_iir_pad_params(uint32_t /*width*/, uint32_t /*height*/,
                                                        mcnr_algo_image_pad_params_t* pad_params) {
  if (!pad_params) return;
  *pad_params = {.padding_top = kIirPaddingTop,
                 .padding_right = kIirPaddingRight,
                 .padding_bot = kIirPaddingBottom};
}

void mcnr_algo_main_ds_sad_32x32_zsu_init_ds_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* /*pad_params*/,
    const mcnr_algo_image_pad_desc_t* pad_desc) {
  if (pad_desc) zr_opt_memset(buf->ptr, 0, buf->size);
}

void mcnr_algo_main_ds_sad_32x32_zsu_init_iir_pad_buf(
    buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params,
    const mcnr_algo_image_pad_desc_t* pad_desc) {
  mcnr_algo_main_ds_sad_32x32_zsu_init_ds_pad_buf(buf, pad_params, pad_desc);
}

uint32_t mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(uint32_t /*width*/, uint32_t /*height*/,
                                                          uint32_t max_num_threads) {
  // Saturating: a size that wrapped would let a small buffer pass for many threads.
  const uint64_t size = uint64_t{max_num_threads} * sizeof(Scratch) + alignof(Scratch);
  return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}
