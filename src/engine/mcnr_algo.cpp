// The driver's life outside a stream: made with the machine's vector units and the default
// strength, and destroyed; and the black frame that open paints internal frames with.
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/filter/mcnr_ret.h>
#include <mcnr/foundation/zr_opt_mem.h>
#include <mcnr/foundation/zr_os.h>

#include "foundation/os/log.h"
#include "foundation/os/scope_guard.h"

namespace {

constexpr int kBlackLuma = 0;
constexpr int kBlackChroma = 128;

// The manager ends with the defaults' strength; the copy of the set is dropped, since the engine
// keeps the current set itself.
int set_default_ctrls(mcnr_algo_ctx_t* ctx) {
  mcnr_algo_ctrls_t defaults;
  mcnr_algo_ctrls_t current;
  if (int ret = mcnr_algo_get_default_ctrls(ctx, &defaults)) return ret;
  return mcnr_algo_set_ctrls(ctx, &current, &defaults);
}

void fill_plane(const image_t* image, uint32_t index, int value) {
  zr_opt_memset(image_get_plane_ptr(image, index), value, image_get_plane_size(image, index));
}

}  // namespace

int mcnr_algo_init(mcnr_algo_ctx_t* ctx) {
  if (!ctx) return MCNR_ERR_NULL_ARG;
  ctx->zsu_units = zr_zsu_get_num_units(NUKO_ZSU_MODE_128B);
  if (ctx->zsu_units == 0) {
    return ZR_FAIL(MCNR_ERR, "At least one ZSU unit must be present to run MCNR, but got %d\n.", 0);
  }

  if (int ret = mcnr_algo_main_ctrl_mgr_init(&ctx->ctrl_mgr)) {
    return ZR_FAIL(ret, "Unable to initialize control manager, ret: %d\n", ret);
  }
  mcnr::ScopeGuard undo_ctrl_mgr{[&] { mcnr_algo_main_ctrl_mgr_destroy(&ctx->ctrl_mgr); }};

  if (int ret = set_default_ctrls(ctx)) {
    return ZR_FAIL(ret, "Unable to set default algo controls, ret: %d\n", ret);
  }
  undo_ctrl_mgr.dismiss();
  return MCNR_OK;
}

void mcnr_algo_destroy(mcnr_algo_ctx_t* ctx) {
  if (ctx) mcnr_algo_main_ctrl_mgr_destroy(&ctx->ctrl_mgr);
}

void mcnr_algo_input_image_init(const image_t* input) {
  if (!input) return;
  const uint32_t num_planes = input->base.fmt_desc.num_planes;
  if (num_planes > IMAGE_FMT_NV12_PLANE_Y) fill_plane(input, IMAGE_FMT_NV12_PLANE_Y, kBlackLuma);
  if (num_planes > IMAGE_FMT_NV12_PLANE_UV) {
    fill_plane(input, IMAGE_FMT_NV12_PLANE_UV, kBlackChroma);
  }
}
