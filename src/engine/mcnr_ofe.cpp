// The optical-flow adapter: registration, open, passes and their undoing.
#include "engine/mcnr_ofe.h"

#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/platform/nuko.h>
#include <mcnr/platform/syl.h>

#include <atomic>
#include <cstdlib>

#include "foundation/os/log.h"

namespace mcnr {
namespace {

constexpr uint32_t kMinBufs = 2;  // Of each kind: the engine's two frames, vectors and statistics.
// Sent to the library as both the actual and the operational rate; the open call takes no rate
// from the stream.
constexpr uint32_t kFps = 30;
constexpr uint32_t kAllDsps = 0xFFFFFFFF;

// One search for every stream, out to (96, 48).
constexpr ofeAdvConfigOpticalFlow kAdvConfig{.nMvDist = 1,
                                             .nMvWeights = {3, 1, 2, 2, 2, 4, 8},
                                             .nMedianFiltType = 0,
                                             .nThresholdMedFilt = 900,
                                             .nSmoothnessPenaltyThresh = 1500,
                                             .nSearchRangeX = 96,
                                             .nSearchRangeY = 48,
                                             .bEnableEic = false,
                                             .sEicInfo = {}};

// Parity is the sole mark of a motion-info buffer's kind: index 0 is checked against `mvec_len`,
// index 1 against `stat_len`. The order passed at registration therefore decides how each buffer
// is judged at open.
bool is_vector_index(uint32_t index) { return index % 2 == 0; }

// The address stored here is the key `mcnr_ofe_process` later searches by, so a buffer has to be
// mapped before registration and keep that address until it is deregistered.
void fill_mem(ofeMem* mem, const buf_desc_t& desc, uint8_t type) {
  *mem = {.eType = type,
          .nSize = desc.size,
          .nFD = desc.fd,
          .nOffset = desc.offset,
          .pAddress = desc.ptr};
}

// Failure shows only as a null `session`, which the caller must test. The context itself becomes
// the callback's user data, so it must not move while the session exists.
void mcnr_internal_ofe_init(mcnr_ofe_ctx_t* ctx) {
  const ofeConfigSession config{.eType = OFE_SESSION_CV,
                                .nPriority = OFE_PRIO_NRT_LOW,
                                .bSecure = ctx->secure_sess != 0,
                                .nDspAccessMask = kAllDsps};
  ctx->session = ofeCreateSession(ofeSessionCb, ctx, &config);
  if (!ctx->session) ZR_LOG_ERROR("%s : ofeCreateSession failed", __func__);
}

void mcnr_internal_ofe_term(mcnr_ofe_ctx_t* ctx) {
  if (ofeDeleteSession(ctx->session) != OFE_SUCCESS) {
    ZR_LOG_ERROR("%s : ofeDeleteSession failed", __func__);
  }
  // Cleared even when the deletion failed, so the context ends without a session either way.
  ctx->session = nullptr;
}

// Works on a partly allocated set, since `free` accepts null. The pointers are nulled because
// registration takes three null arrays as the sign of an empty context, and the counts are zeroed
// so that no loop runs over freed records.
void free_arrays(mcnr_ofe_ctx_t* ctx) {
  std::free(ctx->pmem_mbi);
  std::free(ctx->pimage_frm);
  std::free(ctx->pmem_frm);
  ctx->pmem_mbi = nullptr;
  ctx->pimage_frm = nullptr;
  ctx->pmem_frm = nullptr;
  ctx->num_frm = 0;
  ctx->num_mbi = 0;
}

// Undoes a registration whose first `frm_done` frame and `mbi_done` motion-info records the
// library accepted (they are registered in order, so these are the ones).
int rollback_registration(mcnr_ofe_ctx_t* ctx, uint32_t frm_done, uint32_t mbi_done) {
  // The counts exclude the record that was refused. If frame 1 is refused, the call is (1, 0) and
  // only frame 0 is deregistered.
  for (uint32_t j = 0; j < mbi_done; ++j) ofeMemDeregister(ctx->session, &ctx->pmem_mbi[j]);
  for (uint32_t i = 0; i < frm_done; ++i) ofeMemDeregister(ctx->session, &ctx->pmem_frm[i]);
  free_arrays(ctx);
  // The session goes last, because each deregistration above needs it.
  mcnr_internal_ofe_term(ctx);
  return MCNR_ERR;
}

// `function` is the caller's name for the log line; `__func__` here would name this helper
// instead.
void deinit_optical_flow(mcnr_ofe_ctx_t* ctx, const char* function) {
  if (ofeDeInitOpticalFlow(ctx->handle) != OFE_SUCCESS) {
    ZR_LOG_ERROR("%s : ofeDeInitOpticalFlow failed", function);
  }
  ctx->handle = nullptr;
}

// Whether the registered buffers hold what the library needs; logs the first that does not.
bool buffers_fit(const mcnr_ofe_ctx_t* ctx) {
  // Compares with the lengths that `mcnr_ofe_open` has just stored in the context, so it is
  // meaningful only after the library has reported its output sizes.
  for (uint32_t i = 0; i < ctx->num_frm; ++i) {
    if (ctx->pmem_frm[i].nSize < ctx->frm_len) {
      return ZR_FAIL(false, "%s : Registered frame buffers don't meet resolution requirement",
                     "mcnr_ofe_open");
    }
  }
  for (uint32_t j = 0; j < ctx->num_mbi; ++j) {
    if (is_vector_index(j) && ctx->pmem_mbi[j].nSize < ctx->mvec_len) {
      return ZR_FAIL(false, "%s : Registered mvec buffers don't meet size requirement",
                     "mcnr_ofe_open");
    }
    if (!is_vector_index(j) && ctx->pmem_mbi[j].nSize < ctx->stat_len) {
      return ZR_FAIL(false, "%s : Registered stat buffers don't meet size requirement",
                     "mcnr_ofe_open");
    }
  }
  return true;
}

// Takes back the first `images_done` image registrations, then the handle they belong to. Its
// callers arrive with the session start either not yet tried or refused, so there is no stop here.
// The buffer registrations and the session stay for another open.
int rollback_open(mcnr_ofe_ctx_t* ctx, uint32_t images_done) {
  for (uint32_t i = 0; i < images_done; ++i) {
    ofeDeregisterOpticalFlowImageBuf(ctx->handle, &ctx->pimage_frm[i]);
  }
  deinit_optical_flow(ctx, "mcnr_ofe_open");
  return MCNR_ERR;
}

// The highest index of the `count` records whose address is `address`, or `count` for none.
template <class Record, class Address>
uint32_t find_by_address(const Record* records, uint32_t count, const void* address,
                         Address record_address) {
  // Starting from `count` makes "not found" an index no record has. The loop runs to the end, so a
  // later duplicate replaces an earlier one: with addresses A, B, A, a search for A gives 2 and a
  // search for C gives 3.
  uint32_t found = count;
  for (uint32_t i = 0; i < count; ++i) {
    if (record_address(records[i]) == address) found = i;
  }
  return found;
}

// Flushes the data cache over the whole buffer, so that pixels written through the cache are in
// memory before the library reads the frame.
void clean_cache(const buf_desc_t* buf) {
  nuko_mem_cache_clean(reinterpret_cast<nuko_addr_t>(buf->ptr), buf->size, NUKO_MEM_CACHE_FLUSH,
                       NUKO_MEM_DCACHE);
}

}  // namespace

uint32_t mcnr_ofe_get_max_width() { return OFE_MAX_WIDTH; }
uint32_t mcnr_ofe_get_max_height() { return OFE_MAX_HEIGHT; }
uint32_t mcnr_ofe_get_width_alignment() { return OFE_SIZE_ALIGNMENT; }
uint32_t mcnr_ofe_get_stride_alignment() { return OFE_STRIDE_ALIGNMENT; }
uint32_t mcnr_ofe_get_height_alignment() { return OFE_SIZE_ALIGNMENT; }
int mcnr_ofe_supported() { return 1; }

int mcnr_ofe_init(mcnr_ofe_ctx_t* ctx, int secure) {
  *ctx = {};
  // Reduced to 0 or 1 before it is stored, because the field has 8 bits: a plain copy of 256 would
  // become 0 and ask for a non-secure session.
  ctx->secure_sess = secure != 0 ? 1 : 0;
  return MCNR_OK;
}

// Nothing to release: init acquires nothing, and the session and arrays belong to the register and
// deregister pair.
void mcnr_ofe_destroy(mcnr_ofe_ctx_t* /*ctx*/) {}

int mcnr_ofe_register_bufs(mcnr_ofe_ctx_t* ctx, const buf_desc_t* ofe_frm, uint32_t num_frm,
                           const buf_desc_t* mbi, uint32_t num_mbi) {
  if (num_frm < kMinBufs || num_mbi < kMinBufs) {
    return ZR_FAIL(MCNR_ERR, "%s : Buffer requirements not met (num_frm >= %d, num_mbi >= %d)",
                   __func__, kMinBufs, kMinBufs);
  }
  // Any remaining array means an earlier registration still stands; overwriting the pointers would
  // lose its records and session.
  if (ctx->pimage_frm || ctx->pmem_frm || ctx->pmem_mbi) {
    return ZR_FAIL(MCNR_ERR, "%s : Context is wrong state, deregister buffers first", __func__);
  }
  mcnr_internal_ofe_init(ctx);
  if (!ctx->session) return MCNR_ERR;

  ctx->num_frm = num_frm;
  ctx->num_mbi = num_mbi;
  ctx->pmem_frm = static_cast<ofeMem*>(std::calloc(num_frm, sizeof(ofeMem)));
  // Zeroed memory leaves each image's `pBuffer` null until open fills it, and the address lookup
  // in `mcnr_ofe_process` relies on that to skip unfilled records.
  ctx->pimage_frm = static_cast<ofeImage*>(std::calloc(num_frm, sizeof(ofeImage)));
  ctx->pmem_mbi = static_cast<ofeMem*>(std::calloc(num_mbi, sizeof(ofeMem)));
  // No buffer has been registered yet, so both counts are 0 and only the arrays and the session
  // are undone.
  if (!ctx->pmem_frm || !ctx->pimage_frm || !ctx->pmem_mbi) return rollback_registration(ctx, 0, 0);

  const bool secure = ctx->secure_sess != 0;
  for (uint32_t i = 0; i < num_frm; ++i) {
    // In a secure session frames are registered as pixel memory and the motion-info buffers below
    // as non-pixel memory; otherwise both kinds are non-secure.
    fill_mem(&ctx->pmem_frm[i], ofe_frm[i], secure ? OFE_MEM_SECURE_PIXEL : OFE_MEM_NON_SECURE);
    if (ofeMemRegister(ctx->session, &ctx->pmem_frm[i]) != OFE_SUCCESS) {
      ZR_LOG_ERROR("%s : ofeRegisterBuffer frm %d failed", __func__, i);
      return rollback_registration(ctx, i, 0);
    }
  }
  for (uint32_t j = 0; j < num_mbi; ++j) {
    fill_mem(&ctx->pmem_mbi[j], mbi[j], secure ? OFE_MEM_SECURE_NON_PIXEL : OFE_MEM_NON_SECURE);
    if (ofeMemRegister(ctx->session, &ctx->pmem_mbi[j]) != OFE_SUCCESS) {
      ZR_LOG_ERROR("%s : ofeRegisterBuffer mbi %d failed", __func__, j);
      // All frames were accepted by now, so all of them are undone along with the first `j`
      // motion-info buffers.
      return rollback_registration(ctx, num_frm, j);
    }
  }
  return MCNR_OK;
}

// Optical flow must be closed first: the image records freed here are the ones registered with its
// handle. A refused deregistration is logged and the loop goes on, so one bad buffer does not keep
// the others registered.
void mcnr_ofe_deregister_bufs(mcnr_ofe_ctx_t* ctx) {
  for (uint32_t j = 0; j < ctx->num_mbi; ++j) {
    if (ofeMemDeregister(ctx->session, &ctx->pmem_mbi[j]) != OFE_SUCCESS) {
      ZR_LOG_ERROR("%s : ofeDeregisterBuffer mvec %d failed", __func__, j);
    }
  }
  for (uint32_t i = 0; i < ctx->num_frm; ++i) {
    if (ofeMemDeregister(ctx->session, &ctx->pmem_frm[i]) != OFE_SUCCESS) {
      ZR_LOG_ERROR("%s : ofeDeregisterBuffer frame %d failed", __func__, i);
    }
  }
  free_arrays(ctx);
  mcnr_internal_ofe_term(ctx);
}

int mcnr_ofe_open(mcnr_ofe_ctx_t* ctx, const image_fmt_desc_t* ofe_fmt_desc) {
  // Both formats are gray, so the search sees luma alone, whatever chroma the frame carries.
  const ofeColorFormat format =
      image_fmt_is_komp(ofe_fmt_desc->fmt) ? OFE_COLORFORMAT_GRAY_KOMP : OFE_COLORFORMAT_GRAY_8BIT;
  ofeImageInfo luma{};
  if (ofeQueryImageInfo(format, ofe_fmt_desc->width, ofe_fmt_desc->height, &luma) != OFE_SUCCESS) {
    return ZR_FAIL(MCNR_ERR, "%s : ofeQueryImageInfo failed", __func__);
  }

  const ofeConfigOpticalFlow config{.nActualFps = kFps,
                                    .nOperationalFps = kFps,
                                    .sImageInfo = luma,
                                    .bStatsEnable = true,
                                    .eMode = OFE_OPTICALFLOW_SEVEN_PASS};
  // The library's sizes are bounded by its largest frame, so the sum cannot wrap.
  ctx->frm_len = 0;
  for (const uint32_t size : luma.nAlignedSize) ctx->frm_len += size;
  // Each image points at its frame's memory record instead of copying it, so the `pmem_frm` array
  // must stay in place while images are registered.
  for (uint32_t i = 0; i < ctx->num_frm; ++i) {
    ctx->pimage_frm[i] = {.pBuffer = &ctx->pmem_frm[i], .sImageInfo = luma};
  }

  ofeOpticalFlowOutBuffReq req{};
  ctx->handle = ofeInitOpticalFlow(ctx->session, &config, &kAdvConfig, &req, nullptr, nullptr);
  if (!ctx->handle) return ZR_FAIL(MCNR_ERR, "%s : ofeInitOpticalFlow failed", __func__);
  ctx->mvec_len = req.nMotionVectorBytes;
  ctx->stat_len = req.nStatsBytes;
  // The output sizes are set once per open; each pass fills in just the two buffer pointers.
  ctx->of_output.nMVSize = ctx->mvec_len;
  ctx->of_output.nStatsSize = ctx->stat_len;

  // Checked before any image is registered, so the handle is all there is to undo.
  if (!buffers_fit(ctx)) {
    deinit_optical_flow(ctx, __func__);
    return MCNR_ERR;
  }
  for (uint32_t i = 0; i < ctx->num_frm; ++i) {
    if (ofeRegisterOpticalFlowImageBuf(ctx->handle, &ctx->pimage_frm[i]) != OFE_SUCCESS) {
      ZR_LOG_ERROR("%s : ofeRegisterOpticalFlowImageBuf frm %d failed", __func__, i);
      return rollback_open(ctx, i);
    }
  }
  // A session that an earlier close failed to stop is stopped before it is started again. If the
  // stop fails once more, the flag stays set for a later open and the start is still tried.
  if (ctx->stop_pending && ofeStopSession(ctx->session) == OFE_SUCCESS) ctx->stop_pending = 0;
  if (ofeStartSession(ctx->session) != OFE_SUCCESS) {
    ZR_LOG_ERROR("%s : ofeStartSession failed", __func__);
    return rollback_open(ctx, ctx->num_frm);
  }
  ZR_LOG_LOW("%s : complete ... %d %d (%d %d) (%d %d)", __func__, luma.nWidth, luma.nHeight,
             luma.nWidthStride[0], luma.nAlignedSize[0], luma.nWidthStride[1],
             luma.nAlignedSize[1]);
  return MCNR_OK;
}

// Undoes open in reverse: session stop, images, then the handle that the image calls need.
void mcnr_ofe_close(mcnr_ofe_ctx_t* ctx, bool started) {
  if (started && ofeStopSession(ctx->session) != OFE_SUCCESS) {
    ctx->stop_pending = 1;
    ZR_LOG_ERROR("%s : ofeStopSession failed", __func__);
  }
  for (uint32_t i = 0; i < ctx->num_frm; ++i) {
    if (ofeDeregisterOpticalFlowImageBuf(ctx->handle, &ctx->pimage_frm[i]) != OFE_SUCCESS) {
      ZR_LOG_ERROR("%s : ofeDeregisterOpticalFlowImageBuf frm[0] failed", __func__);
    }
  }
  deinit_optical_flow(ctx, __func__);
}

// The context does not record the stop, so the caller has to remember it and pass `started` false
// if it closes before `mcnr_ofe_exit_lpm`.
int mcnr_ofe_enter_lpm(mcnr_ofe_ctx_t* ctx) {
  if (ofeStopSession(ctx->session) != OFE_SUCCESS) {
    return ZR_FAIL(MCNR_ERR, "%s : ofeStopSession failed", __func__);
  }
  return MCNR_OK;
}

int mcnr_ofe_exit_lpm(mcnr_ofe_ctx_t* ctx) {
  if (ofeStartSession(ctx->session) != OFE_SUCCESS) {
    return ZR_FAIL(MCNR_ERR, "%s : ofeStartSession failed", __func__);
  }
  return MCNR_OK;
}

int mcnr_ofe_process(mcnr_ofe_ctx_t* ctx, const buf_desc_t* frm_cur, const buf_desc_t* frm_prev,
                     const mbi_t* mv_mbi, const mbi_t* stats_mbi, int32_t dir, int first_frame) {
  // The cycle count logged at the end covers the cache work and the lookups as well as the search.
  const uint64_t start = SYL_perf_get_pcycles();
  clean_cache(frm_cur);
  clean_cache(frm_prev);

  const auto image_address = [](const ofeImage& image) -> const void* {
    return image.pBuffer ? image.pBuffer->pAddress : nullptr;
  };
  const auto mem_address = [](const ofeMem& mem) -> const void* { return mem.pAddress; };
  const uint32_t cur = find_by_address(ctx->pimage_frm, ctx->num_frm, frm_cur->ptr, image_address);
  const uint32_t prev =
      find_by_address(ctx->pimage_frm, ctx->num_frm, frm_prev->ptr, image_address);
  const uint32_t vectors =
      find_by_address(ctx->pmem_mbi, ctx->num_mbi, mv_mbi->buf_desc.ptr, mem_address);
  const uint32_t stats =
      find_by_address(ctx->pmem_mbi, ctx->num_mbi, stats_mbi->buf_desc.ptr, mem_address);
  // An index equal to its array's count means the address was never registered; the pass is
  // refused before the output pointers change.
  if (cur == ctx->num_frm || prev == ctx->num_frm || vectors == ctx->num_mbi ||
      stats == ctx->num_mbi) {
    return ZR_FAIL(MCNR_ERR, "%s : OF buffers look incorrect", __func__);
  }

  ctx->of_output.pMotionVector = &ctx->pmem_mbi[vectors];
  ctx->of_output.pStats = &ctx->pmem_mbi[stats];
  // With the current frame in record 1 and the previous in record 0, MCNR_OFE_DIR_FWD passes
  // records (1, 0) and any other direction (0, 1).
  ofeImage* first = &ctx->pimage_frm[dir == MCNR_OFE_DIR_FWD ? cur : prev];
  ofeImage* second = &ctx->pimage_frm[dir == MCNR_OFE_DIR_FWD ? prev : cur];
  constexpr uint32_t kPairs = 1;
  const ofeStatus status = ofeOpticalFlow_Sync(ctx->handle, first, second, first_frame != 0 ? 1 : 0,
                                               kPairs, &ctx->of_output);
  if (status != OFE_SUCCESS) {
    return ZR_FAIL(MCNR_ERR, "%s : ofeOpticalFlow_Sync failed %d", __func__,
                   static_cast<int>(status));
  }
  ZR_LOG_LOW("%s : OFE me cycles: %lld\n", __func__, lld(SYL_perf_get_pcycles() - start));
  return MCNR_OK;
}

// Records the error and returns, without touching the session. Relaxed order is enough because the
// flag publishes no other data. Within the adapter, only `mcnr_ofe_init` resets it.
void ofeSessionCb(ofeSession /*hSession*/, ofeEvent /*eEvent*/, void* pSessionUserData) {
  auto* ctx = static_cast<mcnr_ofe_ctx_t*>(pSessionUserData);
  // The library may call from a thread of its own while the engine's thread reads the context.
  std::atomic_ref{ctx->session_err}.store(1, std::memory_order_relaxed);
  ZR_LOG_ERROR("%s : Session Error", __func__);
}

}  // namespace mcnr
