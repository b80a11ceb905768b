// The KOMP DMA wrapper: frame properties from format descriptors, one session per stream, and the
// cache maintenance around every conversion.
#include <mcnr/foundation/dma_app.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/foundation/zr_appv1_kompdma.h>
#include <mcnr/platform/nuko.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "foundation/os/log.h"

namespace mcnr {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

constexpr uint32_t kWidthAlignment = 32;
constexpr uint32_t kHeightAlignment = 8;
constexpr uint32_t kStrideAlignment = 256;
constexpr uint32_t kMinWidth = 32;
constexpr uint32_t kMinHeight = 16;
// The frame record holds signed 16-bit sizes.
constexpr uint32_t kGeometryLimit = 32768;

// Linear NV12 holds half as many chroma rows as luma rows, at the same stride.
constexpr uint64_t kLinearRowsNum = 3;
constexpr uint64_t kLinearRowsDenom = 2;

bool multiple_of(uint32_t value, uint32_t unit) { return value % unit == 0; }
bool at_least(uint32_t value, uint32_t unit) { return value >= unit; }
bool below(uint32_t value, uint32_t unit) { return value < unit; }

// One rule of the geometry: "<quantity> must be <relation> <unit>".
struct GeometryRule {
  const char* quantity;
  const char* relation;
  bool (*holds)(uint32_t value, uint32_t unit);
  uint32_t unit;
  uint32_t image_fmt_desc_t::*field;  // Null for the stride of plane 0.
};

constexpr GeometryRule kGeometryRules[] = {
    {"width", "a multiple of", multiple_of, kWidthAlignment, &image_fmt_desc_t::width},
    {"width", "at least", at_least, kMinWidth, &image_fmt_desc_t::width},
    {"height", "a multiple of", multiple_of, kHeightAlignment, &image_fmt_desc_t::height},
    {"height", "at least", at_least, kMinHeight, &image_fmt_desc_t::height},
    {"stride", "a multiple of", multiple_of, kStrideAlignment, nullptr},
    {"width", "below", below, kGeometryLimit, &image_fmt_desc_t::width},
    {"height", "below", below, kGeometryLimit, &image_fmt_desc_t::height},
    {"stride", "below", below, kGeometryLimit, nullptr},
};

uint32_t value_of(const image_fmt_desc_t& desc, const GeometryRule& rule) {
  return rule.field ? desc.*rule.field : desc.plane_desc[0].stride;
}

// Checks a descriptor and fills a record from it; leaves the record as it was on failure.
int init_dma_prop(t_StDmaApp2_FrameProp* st, const image_fmt_desc_t* desc) {
  if (!st || !desc) return ZR_FAIL(kFailed, "%s : Received NULL args", __func__);
  if (desc->fmt != IMAGE_FMT_NV12 && desc->fmt != IMAGE_FMT_NV21) {
    return ZR_FAIL(kFailed, "%s : unsupported image format used", __func__);
  }
  for (const GeometryRule& rule : kGeometryRules) {
    const uint32_t value = value_of(*desc, rule);
    if (!rule.holds(value, rule.unit)) {
      return ZR_FAIL(kFailed, "%s : %s must be %s %u, but received %u", __func__, rule.quantity,
                     rule.relation, rule.unit, value);
    }
  }

  // NV21 moves as NV12: the engines do not look into the chroma pairs.
  st->pVAddr_src[0] = nullptr;
  st->u16Src = 1;
  st->pVAddr_dst[0] = nullptr;
  st->u16Dst = 1;
  st->u16H = static_cast<int16_t>(desc->height);
  st->u16W = static_cast<int16_t>(desc->width);
  st->u16Stride = static_cast<int16_t>(desc->plane_desc[0].stride);
  st->u16Format = eFmt_NV12;
  st->u16FormatisKOMP = 1;
  st->u16UsePixelPadding = 0;
  st->nFramePortion = DMA_FRAME_PORTION_WHOLE;
  st->u16int_l2_width_sel = DMA_L2_WIDTH_FULL;
  return kOk;
}

// A new session, in both directions sized for `prop`.
bool open_session(zr_appv1_kompdma_ctx_t* ctx, const t_StDmaApp2_FrameProp& prop) {
  ctx->hndl = vpDmaApp2_open(&prop, &prop);
  return ctx->hndl != nullptr;
}

int refuse_held_session(const char* function) {
  return ZR_FAIL(kFailed, "%s : the kompdma application is already open", function);
}

int close_session(zr_appv1_kompdma_ctx_t* ctx, const char* function) {
  if (!ctx) return ZR_FAIL(kFailed, "%s : Received NULL args", function);
  if (!ctx->hndl) return kOk;
  // The session is gone whatever its close reports.
  const int ret = nDmaApp2_close(ctx->hndl);
  ctx->hndl = nullptr;
  if (ret != 0) return ZR_FAIL(kFailed, "%s : unable to close the kompdma application", function);
  return kOk;
}

std::optional<uint64_t> komp_frame_bytes(const t_StDmaApp2_FrameProp& prop) {
  uint32_t bytes = 0;
  if (zr_appv1_image_dsp_utils_get_komp_frame_size(IMAGE_FMT_NV12_KOMP, prop.u16W, prop.u16H,
                                                   &bytes) != 0) {
    return std::nullopt;
  }
  return bytes;
}

uint64_t linear_frame_bytes(const t_StDmaApp2_FrameProp& prop) {
  return uint64_t(prop.u16Stride) * uint64_t(prop.u16H) * kLinearRowsNum / kLinearRowsDenom;
}

bool holds(const buf_desc_t& buffer, std::optional<uint64_t> bytes, const char* function) {
  if (bytes && buffer.size >= *bytes) return true;
  ZR_LOG_ERROR("%s : buffer of %u bytes at 0x%x cannot hold the frame", function, buffer.size,
               low32(buffer.ptr));
  return false;
}

void clean_cache(const buf_desc_t& buffer) {
  nuko_mem_cache_clean(reinterpret_cast<nuko_addr_t>(buffer.ptr), buffer.size,
                       NUKO_MEM_CACHE_FLUSH_INVALIDATE, NUKO_MEM_DCACHE);
}

// A conversion's checks, which come before any cache operation or DMA.
bool may_convert(const zr_appv1_kompdma_ctx_t* ctx, const buf_desc_t* src, const buf_desc_t* dst,
                 const char* function) {
  if (!ctx) return ZR_FAIL(false, "%s : Received NULL args", function);
  const void* src_ptr = src ? src->ptr : nullptr;
  const void* dst_ptr = dst ? dst->ptr : nullptr;
  if (!src_ptr || !dst_ptr) {
    return ZR_FAIL(false, "%s : Invalid buffer pointers (0x%x, 0x%x)", function, low32(src_ptr),
                   low32(dst_ptr));
  }
  if (!ctx->hndl) return ZR_FAIL(false, "%s : the kompdma application is not open", function);
  return true;
}

}  // namespace
}  // namespace mcnr

using namespace mcnr;

uint32_t zr_appv1_kompdma_get_width_alignment() { return kWidthAlignment; }
uint32_t zr_appv1_kompdma_get_height_alignment() { return kHeightAlignment; }
uint32_t zr_appv1_kompdma_get_stride_alignment() { return kStrideAlignment; }
uint32_t zr_appv1_kompdma_get_min_width() { return kMinWidth; }
uint32_t zr_appv1_kompdma_get_min_height() { return kMinHeight; }

int zr_appv1_kompdma_init(zr_appv1_kompdma_ctx_t* ctx) {
  if (!ctx) return kFailed;
  *ctx = {};
  return kOk;
}

void zr_appv1_kompdma_destroy(zr_appv1_kompdma_ctx_t* /*ctx*/) {}

int zr_appv1_kompdma_open(zr_appv1_kompdma_ctx_t* ctx, const image_fmt_desc_t* desc) {
  if (!ctx) return ZR_FAIL(kFailed, "%s : Received NULL args", __func__);
  if (ctx->hndl) return refuse_held_session(__func__);
  t_StDmaApp2_FrameProp prop{};
  if (init_dma_prop(&prop, desc) != kOk) return kFailed;
  if (!open_session(ctx, prop)) {
    return ZR_FAIL(kFailed, "%s : unable to open the kompdma application", __func__);
  }
  ctx->stDecode = ctx->stEncode = ctx->lpm.st = prop;
  return kOk;
}

int zr_appv1_kompdma_open_dual_desc(zr_appv1_kompdma_ctx_t* ctx,
                                    const image_fmt_desc_t* desc_decode,
                                    const image_fmt_desc_t* desc_encode) {
  if (!ctx) return ZR_FAIL(kFailed, "%s : Received NULL args", __func__);
  if (ctx->hndl) return refuse_held_session(__func__);
  t_StDmaApp2_FrameProp decode{};
  t_StDmaApp2_FrameProp encode{};
  if (init_dma_prop(&decode, desc_decode) != kOk) return kFailed;
  if (init_dma_prop(&encode, desc_encode) != kOk) return kFailed;

  // One session, and so one L2 area, for the larger of the two geometries.
  t_StDmaApp2_FrameProp larger = decode;
  larger.u16H = std::max(decode.u16H, encode.u16H);
  larger.u16W = std::max(decode.u16W, encode.u16W);
  larger.u16Stride = std::max(decode.u16Stride, encode.u16Stride);
  if (!open_session(ctx, larger)) {
    return ZR_FAIL(kFailed, "%s : unable to open the kompdma application", __func__);
  }
  ctx->stDecode = decode;
  ctx->stEncode = encode;
  ctx->lpm.st = larger;
  return kOk;
}

int zr_appv1_kompdma_decode(zr_appv1_kompdma_ctx_t* ctx, const buf_desc_t* src,
                            const buf_desc_t* dst) {
  if (!may_convert(ctx, src, dst, __func__)) return kFailed;
  t_StDmaApp2_FrameProp& prop = ctx->stDecode;
  if (!holds(*src, komp_frame_bytes(prop), __func__) ||
      !holds(*dst, linear_frame_bytes(prop), __func__)) {
    return kFailed;
  }
  prop.pVAddr_src[0] = src->ptr;
  prop.pVAddr_dst[0] = dst->ptr;
  clean_cache(*src);
  clean_cache(*dst);
  if (nDmaApp2_decode(ctx->hndl, &prop) != 0) {
    return ZR_FAIL(kFailed, "%s : unable to decode frame (0x%x to 0x%x)", __func__, low32(src->ptr),
                   low32(dst->ptr));
  }
  ZR_LOG_LOW("%s : decode frame complete (0x%x to 0x%x)", __func__, low32(src->ptr),
             low32(dst->ptr));
  return kOk;
}

int zr_appv1_kompdma_encode(zr_appv1_kompdma_ctx_t* ctx, const buf_desc_t* src,
                            const buf_desc_t* dst) {
  if (!may_convert(ctx, src, dst, __func__)) return kFailed;
  t_StDmaApp2_FrameProp& prop = ctx->stEncode;
  if (!holds(*src, linear_frame_bytes(prop), __func__) ||
      !holds(*dst, komp_frame_bytes(prop), __func__)) {
    return kFailed;
  }
  prop.pVAddr_src[0] = src->ptr;
  prop.pVAddr_dst[0] = dst->ptr;
  // Only what the engines read needs the processor's writes in memory.
  clean_cache(*src);
  if (nDmaApp2_encode(ctx->hndl, &prop) != 0) {
    return ZR_FAIL(kFailed, "%s : unable to encode frame (0x%x to 0x%x)", __func__, low32(src->ptr),
                   low32(dst->ptr));
  }
  ZR_LOG_LOW("%s : encode frame complete (0x%x to 0x%x)", __func__, low32(src->ptr),
             low32(dst->ptr));
  return kOk;
}

int zr_appv1_kompdma_enter_lpm(zr_appv1_kompdma_ctx_t* ctx) { return close_session(ctx, __func__); }

int zr_appv1_kompdma_exit_lpm(zr_appv1_kompdma_ctx_t* ctx) {
  if (!ctx) return ZR_FAIL(kFailed, "%s : Received NULL args", __func__);
  if (ctx->hndl) return refuse_held_session(__func__);
  if (!open_session(ctx, ctx->lpm.st)) {
    return ZR_FAIL(kFailed, "%s : unable to reopen the kompdma application", __func__);
  }
  return kOk;
}

int zr_appv1_kompdma_close(zr_appv1_kompdma_ctx_t* ctx) { return close_session(ctx, __func__); }
