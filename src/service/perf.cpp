// What a stream needs of the DSP: a linear model of the frame area, calibrated at two sizes.
#include <mcnr/service/vpp_svc_mcnr.h>
#include <mcnr/service/vpp_svc_utils.h>

#include <cstdint>

#include "foundation/os/log.h"

namespace {

constexpr uint32_t kCalibrationPoints = 2;
// 1280x720 and 1920x1080.
constexpr float kAreas[kCalibrationPoints] = {921600.0f, 2073600.0f};
constexpr float kMips[kCalibrationPoints] = {270.0f, 564.0f};
// In 10^9 bytes per second.
constexpr float kBandwidths[kCalibrationPoints] = {1.0f, 2.0f};
constexpr float kBandwidthUnit = 1000000000.0f;
constexpr uint32_t kPercentUsage = 100;

}  // namespace

PLXResult vpp_svc_get_perf_requirements_mcnr(const usecase_info_t* usecase_info_p,
                                             perf_requirements_t* perf_requirements_p) {
  if (!usecase_info_p || !perf_requirements_p) return PLX_EFAILED;
  const uint32_t area = uint32_t{usecase_info_p->width} * usecase_info_p->height;
  const float a = static_cast<float>(area);
  const float bandwidth = get_interpolated_target(a, kAreas, kBandwidths, kCalibrationPoints);
  const float mips = get_interpolated_target(a, kAreas, kMips, kCalibrationPoints);

  perf_requirements_t& perf = *perf_requirements_p;
  perf.mips = static_cast<uint32_t>(mips);
  perf.max_bw_Bps = static_cast<uint64_t>(bandwidth * kBandwidthUnit);
  perf.percent_usage = kPercentUsage;
  perf.dma_en = 0;
  ZR_LOG_LOW("%s: mips=%u, max_bw_Bps=%llu, percent_usage=%u\n", __func__, perf.mips,
             mcnr::llu(perf.max_bw_Bps), perf.percent_usage);
  return PLX_SUCCESS;
}
