// The driver's scratch buffer: its size, and the layout that open carves in it.
//
// From the buffer's first byte: the two quarter-size images, the two recursive frames, the two
// motion-field storages, one stack per pool worker and the filter's scratch. Every region is a
// multiple of MCNR_ALGO_ALIGNMENT bytes, so each starts on such a boundary in an aligned buffer.
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/zr_os.h>

#include "engine/mcnr_algo_image_pad.h"
#include "foundation/os/align.h"
#include "foundation/os/log.h"
#include "foundation/os/scope_guard.h"

namespace {

constexpr uint32_t kAlignment = MCNR_ALGO_ALIGNMENT;
constexpr uint32_t kDsScale = 4;
constexpr uint32_t kNumWorkImages = 2;

// The largest fields that motion info within the limits gives: 64 rows of 128 vectors at 32x32,
// 256 rows of 256 at 8x8 (rows of whole 128-vector strides).
constexpr uint32_t kMvStorageSize = 8192 * sizeof(mv_t);
constexpr uint32_t kMv8x8StorageSize = 65536 * sizeof(mv_t);
constexpr uint32_t kWorkerStackSize = 32768;

static_assert(kMvStorageSize % kAlignment == 0 && kMv8x8StorageSize % kAlignment == 0 &&
                  kWorkerStackSize % kAlignment == 0,
              "Regions keep the alignment");

// One kind of padded work image: the filter's padding for it, and how the engine lays it out.
struct WorkImageKind {
  uint32_t scale;  // Of the frame's width and height.
  void (*get_pad_params)(uint32_t width, uint32_t height, mcnr_algo_image_pad_params_t* params);
  int (*get_pad_desc)(uint32_t width, uint32_t height, uint32_t stride_alignment,
                      const mcnr_algo_image_pad_params_t* params,
                      mcnr_algo_image_pad_desc_t* pad_desc);
  void (*init_pad_buf)(buf_desc_t* buf, const mcnr_algo_image_pad_params_t* params,
                       const mcnr_algo_image_pad_desc_t* pad_desc);
  const char* desc_failure;
  const char* image_failure;
};

constexpr WorkImageKind kDsKind{.scale = kDsScale,
                                .get_pad_params = mcnr_algo_main_ds_sad_32x32_get_ds_pad_params,
                                .get_pad_desc = mcnr::mcnr_algo_image_pad_get_nv12_y_pad_desc,
                                .init_pad_buf = mcnr_algo_main_ds_sad_32x32_init_ds_pad_buf,
                                .desc_failure = "Failed to get downscaled x4 format descriptor",
                                .image_failure = "Failed to get downscaled x4 image"};

constexpr WorkImageKind kIirKind{.scale = 1,
                                 .get_pad_params = mcnr_algo_main_ds_sad_32x32_get_iir_pad_params,
                                 .get_pad_desc = mcnr::mcnr_algo_image_pad_get_nv12_pad_desc,
                                 .init_pad_buf = mcnr_algo_main_ds_sad_32x32_init_iir_pad_buf,
                                 .desc_failure = "Failed to get iir format descriptor",
                                 .image_failure = "Failed to get initialize iir image"};

// The geometry of the work images of one kind for a frame size.
struct WorkImageLayout {
  mcnr_algo_image_pad_params_t pad;
  mcnr_algo_image_pad_desc_t desc;
  uint32_t region_size;  // Of each image, padding included.
};

int get_layout(const WorkImageKind& kind, uint32_t width, uint32_t height,
               WorkImageLayout* layout) {
  kind.get_pad_params(width, height, &layout->pad);
  if (int ret = kind.get_pad_desc(width / kind.scale, height / kind.scale, kAlignment, &layout->pad,
                                  &layout->desc)) {
    return ZR_FAIL(MCNR_ERR, "%s, ret: %d\n", kind.desc_failure, ret);
  }
  layout->region_size = image_fmt_desc_get_total_plane_size(&layout->desc.pad_fmt_desc);
  return MCNR_OK;
}

uint32_t get_filter_scratch_size(uint32_t width, uint32_t height, uint32_t units) {
  return mcnr::align_up(mcnr_algo_main_ds_sad_32x32_get_scratch_size(width, height, units),
                        kAlignment);
}

uint32_t count_units() { return zr_zsu_get_num_units(NUKO_ZSU_MODE_128B); }

// For the largest resolution, whatever the stream, so that one buffer serves every open. The unit
// count has 8 bits, which keeps the sum far from 32 bits.
int get_scratch_size_for_units(uint32_t units, uint32_t* size) {
  constexpr uint32_t kMaxRes = MCNR_ALGO_MAX_WIDTH;
  static_assert(MCNR_ALGO_MAX_HEIGHT == kMaxRes, "The bound is square");
  WorkImageLayout ds;
  if (int ret = get_layout(kDsKind, kMaxRes, kMaxRes, &ds)) return ret;
  WorkImageLayout iir;
  if (int ret = get_layout(kIirKind, kMaxRes, kMaxRes, &iir)) return ret;

  *size = kNumWorkImages * (ds.region_size + iir.region_size) + kMvStorageSize + kMv8x8StorageSize +
          units * kWorkerStackSize + get_filter_scratch_size(kMaxRes, kMaxRes, units);
  return MCNR_OK;
}

bool is_res_valid(uint32_t width, uint32_t height) {
  return width % MCNR_ALGO_RES_ALIGNMENT == 0 && height % MCNR_ALGO_RES_ALIGNMENT == 0 &&
         width >= MCNR_ALGO_MIN_WIDTH && width <= MCNR_ALGO_MAX_WIDTH &&
         height >= MCNR_ALGO_MIN_HEIGHT && height <= MCNR_ALGO_MAX_HEIGHT;
}

// The layout is carved for the units that init counted, which the size must be for: the machine
// may offer a different number now.
int check_scratch(const mcnr_algo_ctx_t& ctx, const buf_desc_t* scratch) {
  uint32_t required = 0;
  if (int ret = get_scratch_size_for_units(ctx.zsu_units, &required)) {
    return ZR_FAIL(ret, "Unable to get scratch buffer size, ret: %d\n", ret);
  }
  if (!scratch || scratch->size < required || !scratch->ptr ||
      !mcnr::is_aligned(scratch->ptr, kAlignment)) {
    return ZR_FAIL(MCNR_ERR_INVALID_SCRATCH, "MCNR algo received invalid scratch\n");
  }
  return MCNR_OK;
}

// Zeroes the whole region, the padding above the picture included, and builds the picture inside
// it.
int build_work_image(const WorkImageKind& kind, const WorkImageLayout& layout, uint8_t* region,
                     image_t* image) {
  buf_desc_t whole;
  buf_desc_init(&whole, -1, region, layout.region_size, 0, 0);
  kind.init_pad_buf(&whole, &layout.pad, &layout.desc);

  const uint32_t start = layout.desc.start_offset;
  buf_desc_t picture;
  buf_desc_init(&picture, -1, region + start, layout.region_size - start, 0, 0);
  if (int ret = image_init(image, &layout.desc.no_pad_fmt_desc, &picture)) {
    return ZR_FAIL(MCNR_ERR, "%s, ret: %d\n", kind.image_failure, ret);
  }
  return MCNR_OK;
}

void destroy_images(image_t (&images)[kNumWorkImages]) {
  for (image_t& image : images) image_destroy(&image);
}

// Builds both images of a kind from `*cursor`, and advances it past them.
int build_work_images(const WorkImageKind& kind, uint32_t width, uint32_t height,
                      image_t (&images)[kNumWorkImages], uint8_t** cursor) {
  WorkImageLayout layout;
  if (int ret = get_layout(kind, width, height, &layout)) return ret;
  for (image_t& image : images) {
    if (int ret = build_work_image(kind, layout, *cursor, &image)) return ret;
    *cursor += layout.region_size;
  }
  return MCNR_OK;
}

// The fields take their sizes from each frame's motion info.
uint8_t* place_mv_fields(mcnr_algo_ctx_t* ctx, uint8_t* cursor) {
  mv_field_init(&ctx->mv, 0, 0, 0, reinterpret_cast<mv_t*>(cursor));
  mv_field_init(&ctx->mv_8x8, 0, 0, 0, reinterpret_cast<mv_t*>(cursor + kMvStorageSize));
  return cursor + kMvStorageSize + kMv8x8StorageSize;
}

int start_pool(mcnr_algo_ctx_t* ctx, uint8_t* stacks) {
  if (int ret = mcnr_thread_pool_init(&ctx->thread_pool, ctx->zsu_units, stacks,
                                      size_t{ctx->zsu_units} * kWorkerStackSize)) {
    return ZR_FAIL(ret, "Unable to initialize thread pool\n");
  }
  return MCNR_OK;
}

}  // namespace

int mcnr_algo_get_scratch_size(uint32_t* size) {
  if (!size) return MCNR_ERR_NULL_ARG;
  return get_scratch_size_for_units(count_units(), size);
}

int mcnr_algo_open(mcnr_algo_ctx_t* ctx, uint32_t width, uint32_t height,
                   const buf_desc_t* scratch) {
  if (!ctx) return MCNR_ERR_NULL_ARG;
  if (int ret = check_scratch(*ctx, scratch)) return ret;
  if (!is_res_valid(width, height)) {
    return ZR_FAIL(MCNR_ERR_INVALID_RES, "MCNR algo received invalid resolution\n");
  }

  uint8_t* cursor = static_cast<uint8_t*>(scratch->ptr);
  mcnr::ScopeGuard undo_ds{[&] { destroy_images(ctx->ds_4x); }};
  if (int ret = build_work_images(kDsKind, width, height, ctx->ds_4x, &cursor)) return ret;
  mcnr::ScopeGuard undo_iir{[&] { destroy_images(ctx->iir_frame); }};
  if (int ret = build_work_images(kIirKind, width, height, ctx->iir_frame, &cursor)) return ret;
  cursor = place_mv_fields(ctx, cursor);

  if (int ret = start_pool(ctx, cursor)) return ret;
  cursor += size_t{ctx->zsu_units} * kWorkerStackSize;

  ctx->core_algo_scratch = cursor;
  ctx->core_algo_scratch_size = get_filter_scratch_size(width, height, ctx->zsu_units);
  ctx->width = width;
  ctx->height = height;
  undo_iir.dismiss();
  undo_ds.dismiss();
  return MCNR_OK;
}

void mcnr_algo_close(mcnr_algo_ctx_t* ctx) {
  if (!ctx) return;
  destroy_images(ctx->ds_4x);
  destroy_images(ctx->iir_frame);
  mcnr_thread_pool_destroy(&ctx->thread_pool);
}
