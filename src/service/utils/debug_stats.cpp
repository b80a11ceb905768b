// A running minimum, maximum and mean of measurements.
#include <mcnr/service/vpp_svc_utils.h>

#include "service/utils/log.h"

namespace {

constexpr uint32_t kTotalUnit = 1000;

}  // namespace

void initDebug(debug_t* st_debug) {
  if (st_debug) *st_debug = {.min = UINT32_MAX, .mean = 0, .max = 0, .total = 0, .cnt = 0};
}

void addDebugVal(debug_t* st_debug, uint32_t val) {
  if (!st_debug) return;
  st_debug->cnt += 1;
  if (val < st_debug->min) st_debug->min = val;
  if (val > st_debug->max) st_debug->max = val;
  st_debug->total += val / kTotalUnit;
}

void logDebug(const char* msg, debug_t* st_debug) {
  if (!msg || !st_debug) return;
  debug_t& stats = *st_debug;
  stats.mean = stats.cnt ? stats.total / stats.cnt * kTotalUnit : 0;
  UTILS_LOG(mcnr::kUtilsTraceBit, mcnr::kUtilsTraceLevel, "%s\n", msg);
  UTILS_LOG(mcnr::kUtilsTraceBit, mcnr::kUtilsTraceLevel, "cnt=%u, min=%u, mean=%u, max=%u\n",
            stats.cnt, stats.min, stats.mean, stats.max);
}
