#include <mcnr/service/vpp_svc_utils.h>

#include <cmath>
#include <limits>

#include "service/utils/log.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Segment {
  uint32_t p;
  uint32_t q;
};

// The segment that holds x, or the first or last one extended. A NaN is greater than no point, so
// it takes the last segment and stays inside the arrays.
Segment segment_of(float x, const float* pt, uint32_t n) {
  uint32_t i = 0;
  while (i < n && !(pt[i] > x)) ++i;
  if (i == n || x >= pt[n - 1]) return {n - 2, n - 1};
  if (i == 0) return {0, 1};
  return {i - 1, i};
}

}  // namespace

float get_interpolated_target(float interp_pt, const float* pt, const float* target, uint32_t n) {
  if (!pt || !target || n == 0) return kNaN;
  if (n == 1) return std::isnan(interp_pt) ? interp_pt : target[0];

  const auto [p, q] = segment_of(interp_pt, pt, n);
  // Each step rounds to single precision, the product before the division.
  const float dx = interp_pt - pt[p];
  const float dt = target[q] - target[p];
  const float dp = pt[q] - pt[p];
  const float rise = dx * dt;
  const float y = target[p] + rise / dp;
  UTILS_LOG(mcnr::kUtilsTraceBit, mcnr::kUtilsTraceLevel,
            "%s target_next=%f, target_prev=%f, pt_next=%f pt_prev=%f, interp_pt=%f\n", __func__,
            double{target[q]}, double{target[p]}, double{pt[q]}, double{pt[p]}, double{interp_pt});
  return y;
}
