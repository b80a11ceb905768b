// The memory that the vector form asks of its caller.

#include <mcnr/foundation/zr_opt_mem.h>

#include <algorithm>

#include "filter/vector/records.h"

using namespace mcnr;

namespace {

// The padding is sized for vectors up to these. Longer ones are valid too: the kernels keep their
// reads inside it whatever the vector.
constexpr uint32_t kReachRows = 48;
constexpr uint32_t kReachColumns = 128;

// The cells beyond a quarter-size picture that a neighbourhood touches when its pixel lies `reach`
// beyond the full-size one.
uint32_t cells_beyond(uint32_t size, uint32_t reach) {
  return (size % kCellSize + reach + kCellSize / 2) / kCellSize + 1;
}

}  // namespace

void mcnr_algo_main_ds_sad_32x32_zsu_get_ds_pad_params(uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* pad_params) {
  if (!pad_params) return;
  *pad_params = {.padding_top = cells_beyond(0, kReachRows),
                 .padding_right = cells_beyond(width, kReachColumns),
                 .padding_bot = cells_beyond(height, kReachRows)};
}

void mcnr_algo_main_ds_sad_32x32_zsu_get_iir_pad_params(uint32_t /*width*/, uint32_t /*height*/, mcnr_algo_image_pad_params_t* pad_params) {
  if (!pad_params) return;
  *pad_params = {.padding_top = kReachRows, .padding_right = kReachColumns, .padding_bot = kReachRows};
}

void mcnr_algo_main_ds_sad_32x32_zsu_init_ds_pad_buf(buf_desc_t* buf, const mcnr_algo_image_pad_params_t* /*pad_params*/, const mcnr_algo_image_pad_desc_t* pad_desc) {
  if (pad_desc) zr_opt_memset(buf->ptr, 0, buf->size);
}

void mcnr_algo_main_ds_sad_32x32_zsu_init_iir_pad_buf(buf_desc_t* buf, const mcnr_algo_image_pad_params_t* pad_params, const mcnr_algo_image_pad_desc_t* pad_desc) {
  mcnr_algo_main_ds_sad_32x32_zsu_init_ds_pad_buf(buf, pad_params, pad_desc);
}

uint32_t mcnr_algo_main_ds_sad_32x32_zsu_get_scratch_size(uint32_t /*width*/, uint32_t /*height*/, uint32_t max_num_threads) {
  // Saturating: a size that wrapped would let a small buffer pass for many threads.
  return std::min<uint64_t>(uint64_t{max_num_threads} * sizeof(Scratch) + alignof(Scratch), UINT32_MAX);
}
