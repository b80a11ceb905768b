// The filter controls' defaults, and the range checks that a control set passes before it becomes
// current.
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/filter/mcnr_ret.h>

#include <cstdint>
#include <cstring>

#include "foundation/os/log.h"

namespace {

using Ctrls = mcnr_algo_ctrls_t;

// A designated initializer silently zeroes a field it leaves out, and the check tables below name
// their fields one by one. A field added to the set would therefore default to 0 and go unchecked;
// the changed size stops the build first.
static_assert(sizeof(Ctrls) == 24 * sizeof(uint32_t), "The control set is 24 words");

// These values must pass the checks below, because mcnr_algo_init sends them through
// mcnr_algo_set_ctrls and fails if they are refused. A changed default has to keep its chain
// rising: the noise SADs go 23, 27, 33, 48, and the Gaussian variances 121, 214, 260, 367, 400.
// The initializers also have to stay in the order of the struct's declaration.
constexpr Ctrls kDefaultCtrls{.mode = MCNR_ALGO_CTRLS_MODE_AUTO,
                              .gauss_var = 271,
                              .luma_blend = 56,
                              .chroma_blend = 30,
                              .sad_noise_threshold = 4,
                              .high_noise_sad = 48,
                              .medhi_noise_sad = 33,
                              .medlo_noise_sad = 27,
                              .low_noise_sad = 23,
                              .gauss_var_auto_max = 400,
                              .gauss_var_auto_min = 121,
                              .gauss_var_lo = 214,
                              .gauss_var_medlo = 260,
                              .gauss_var_medhi = 367,
                              .luma_blend_auto_max = 63,
                              .luma_blend_auto_min = 47,
                              .luma_blend_lo = 53,
                              .luma_blend_medlo = 55,
                              .luma_blend_medhi = 61,
                              .chroma_blend_auto_max = 40,
                              .chroma_blend_auto_min = 19,
                              .chroma_blend_lo = 26,
                              .chroma_blend_medlo = 30,
                              .chroma_blend_medhi = 37};

// A control, or a bound of one: a field of the proposed set, or a constant. Each reads as a signed
// 32-bit number, so that a stored 2^31 or more counts as negative and fails a lower bound of 0.
using Reader = int32_t (*)(const Ctrls& ctrls);

// Each field gets its own instance, a plain function whose address a constexpr table can hold.
template <auto kField>
int32_t field(const Ctrls& ctrls) {
  return static_cast<int32_t>(ctrls.*kField);
}

// Ignores the set, but shares its signature with field, so that a bound can be a constant or
// another control without the checking loop telling them apart.
template <int32_t kValue>
int32_t value(const Ctrls& /*ctrls*/) {
  return kValue;
}

constexpr int32_t kMaxSad = 255;
constexpr int32_t kMaxBlend = 64;
// The largest number a Reader can return, so this bound never rejects anything. What limits a
// variance here is the lower bound of 1, which refuses 0 and also a stored 2^31 or more, read as
// negative.
constexpr int32_t kMaxVar = INT32_MAX;

// One row of a check table. Both bounds are inclusive and are read from the same proposed set as
// the control, not from the set in force, so controls that depend on each other have to be changed
// together in one call.
struct Check {
  const char* name;
  Reader ctrl;
  Reader min;
  Reader max;
};

// In the order of their messages.
constexpr Check kAnyModeChecks[] = {
    {"Algo mode", field<&Ctrls::mode>, value<MCNR_ALGO_CTRLS_MODE_AUTO>,
     value<MCNR_ALGO_CTRLS_MODE_MANUAL>},
    {"Gaussian variance", field<&Ctrls::gauss_var>, value<1>, value<kMaxVar>},
    {"Luma blend", field<&Ctrls::luma_blend>, value<0>, value<kMaxBlend>},
    {"Chroma blend", field<&Ctrls::chroma_blend>, value<0>, value<kMaxBlend>},
};

// Each chain rises from its level-0 value to its level-4 value, which the checks of the levels
// between take as their bounds.
constexpr Check kAutoModeChecks[] = {
    {"Sad threshold", field<&Ctrls::sad_noise_threshold>, value<0>, value<kMaxSad>},
    {"Low noise SAD", field<&Ctrls::low_noise_sad>, value<0>, value<kMaxSad>},
    {"Medlo noise SAD", field<&Ctrls::medlo_noise_sad>, field<&Ctrls::low_noise_sad>,
     value<kMaxSad>},
    {"Medhi noise SAD", field<&Ctrls::medhi_noise_sad>, field<&Ctrls::medlo_noise_sad>,
     value<kMaxSad>},
    {"High noise SAD", field<&Ctrls::high_noise_sad>, field<&Ctrls::medhi_noise_sad>,
     value<kMaxSad>},
    {"Gaussian variance auto min", field<&Ctrls::gauss_var_auto_min>, value<1>, value<kMaxVar>},
    {"Gaussian variance auto max", field<&Ctrls::gauss_var_auto_max>,
     field<&Ctrls::gauss_var_auto_min>, value<kMaxVar>},
    {"Gaussian variance low", field<&Ctrls::gauss_var_lo>, field<&Ctrls::gauss_var_auto_min>,
     field<&Ctrls::gauss_var_auto_max>},
    {"Gaussian variance medlo", field<&Ctrls::gauss_var_medlo>, field<&Ctrls::gauss_var_lo>,
     field<&Ctrls::gauss_var_auto_max>},
    {"Gaussian variance medhi", field<&Ctrls::gauss_var_medhi>, field<&Ctrls::gauss_var_medlo>,
     field<&Ctrls::gauss_var_auto_max>},
    {"Luma Blend auto min", field<&Ctrls::luma_blend_auto_min>, value<0>, value<kMaxBlend>},
    {"Luma Blend auto max", field<&Ctrls::luma_blend_auto_max>, field<&Ctrls::luma_blend_auto_min>,
     value<kMaxBlend>},
    {"Luma Blend low", field<&Ctrls::luma_blend_lo>, field<&Ctrls::luma_blend_auto_min>,
     field<&Ctrls::luma_blend_auto_max>},
    {"Luma Blend medlo", field<&Ctrls::luma_blend_medlo>, field<&Ctrls::luma_blend_lo>,
     field<&Ctrls::luma_blend_auto_max>},
    {"Luma Blend medhi", field<&Ctrls::luma_blend_medhi>, field<&Ctrls::luma_blend_medlo>,
     field<&Ctrls::luma_blend_auto_max>},
    {"Chroma Blend auto min", field<&Ctrls::chroma_blend_auto_min>, value<0>, value<kMaxBlend>},
    {"Chroma Blend auto max", field<&Ctrls::chroma_blend_auto_max>,
     field<&Ctrls::chroma_blend_auto_min>, value<kMaxBlend>},
    {"Chroma Blend low", field<&Ctrls::chroma_blend_lo>, field<&Ctrls::chroma_blend_auto_min>,
     field<&Ctrls::chroma_blend_auto_max>},
    {"Chroma Blend medlo", field<&Ctrls::chroma_blend_medlo>, field<&Ctrls::chroma_blend_lo>,
     field<&Ctrls::chroma_blend_auto_max>},
    {"Chroma Blend medhi", field<&Ctrls::chroma_blend_medhi>, field<&Ctrls::chroma_blend_medlo>,
     field<&Ctrls::chroma_blend_auto_max>},
};

// With min above max nothing passes. An auto min of 50 with an auto max of 40 fails the check of
// the max, and then also that of the low level, whose range has become [50, 40]. One wrong bound
// can thus log several lines.
inline bool is_ctrl_in_range_inclusive(int32_t ctrl, int32_t min, int32_t max) {
  return min <= ctrl && ctrl <= max;
}

// Returns true for a control in range, despite the name, and logs only when it is not.
inline bool log_err_ctrl_not_in_range_inclusive(int32_t ctrl, int32_t min, int32_t max,
                                                const char* ctrl_id) {
  if (is_ctrl_in_range_inclusive(ctrl, min, max)) return true;
  return ZR_FAIL(false, "%s must be in the range [%d, %d] but got %d\n", ctrl_id, min, max, ctrl);
}

// Runs every check, so that each broken range has its line.
template <size_t N>
bool passes(const Check (&checks)[N], const Ctrls& ctrls) {
  bool valid = true;
  for (const Check& check : checks) {
    // The &= always evaluates its right side, whereas && would skip the remaining checks, and
    // their messages, after the first failure.
    valid &= log_err_ctrl_not_in_range_inclusive(check.ctrl(ctrls), check.min(ctrls),
                                                 check.max(ctrls), check.name);
  }
  return valid;
}

// The manual mode's strength is all the control manager reads then, so only it is checked.
inline bool ctrls_valid(const Ctrls& ctrls) {
  // The single strength values are checked in automatic mode too, so a bad gauss_var refuses an
  // automatic set as well. A mode outside its range has already failed here, and it skips the
  // automatic checks.
  bool valid = passes(kAnyModeChecks, ctrls);
  if (ctrls.mode == MCNR_ALGO_CTRLS_MODE_AUTO) valid &= passes(kAutoModeChecks, ctrls);
  return valid;
}

}  // namespace

// The context is tested for null but not read, so mcnr_algo_init can call this while the context
// is still being set up.
int mcnr_algo_get_default_ctrls(mcnr_algo_ctx_t* ctx, mcnr_algo_ctrls_t* ctrls) {
  if (!ctx || !ctrls) return MCNR_ERR_NULL_ARG;
  *ctrls = kDefaultCtrls;
  return MCNR_OK;
}

// On success `ctrls` receives a copy of the accepted set. It is written last, so after a refused
// set or a failed update it still holds what the caller had there.
int mcnr_algo_set_ctrls(mcnr_algo_ctx_t* ctx, mcnr_algo_ctrls_t* ctrls,
                        const mcnr_algo_ctrls_t* ctrls_new) {
  if (!ctx || !ctrls || !ctrls_new) return MCNR_ERR_NULL_ARG;
  if (!ctrls_valid(*ctrls_new)) return ZR_FAIL(MCNR_ERR, "Received invalid ctrls\n");
  // The manager comes before the copy, so that the caller's record does not show a set that the
  // manager turned down. Its error code is passed on unchanged.
  if (int ret = mcnr_algo_main_ctrl_mgr_update_ctrls(&ctx->ctrl_mgr, ctrls_new)) {
    return ZR_FAIL(ret, "Failed to update controls\n");
  }
  // memmove: the two may be one record.
  std::memmove(ctrls, ctrls_new, sizeof *ctrls);
  return MCNR_OK;
}
