// The power service of a host. There are no clocks or voltages to set, so a vote has no effect;
// each is still checked, so that a program learns here of a request that a DSP would refuse.
#include <mcnr/platform/syl.h>

#include "enum_value.h"

namespace {

constexpr int kAccepted = 0;
constexpr int kRefused = -1;
constexpr uint16_t kMaxPercent = 100;

// A bus usage counts only when the bus is voted for.
bool valid_usage(bool set_bus_bw, uint16_t percent) {
  return !set_bus_bw || percent <= kMaxPercent;
}

bool valid_bus(const SYL_power_bus_bw_t& bus) {
  return valid_usage(bus.set_bus_bw, bus.busbwUsagePercentage);
}

bool valid_mips_bw(const SYL_power_mips_bw_t& vote) {
  return valid_usage(vote.set_bus_bw, vote.busbwUsagePercentage) &&
         (!vote.set_latency || vote.latency >= 0);
}

bool valid_dcvs(const SYL_power_dcvs_t& vote) {
  return vote.dcvs_option == SYL_DCVS_ADJUST_UP_DOWN || vote.dcvs_option == SYL_DCVS_ADJUST_ONLY_UP;
}

bool valid_corner(uint8_t corner) { return corner <= SYL_DCVS_VCORNER_TURBO_PLUS; }

// The options are single bits, of which a vote chooses one.
bool valid_dcvs_v2(const SYL_power_dcvs_v2_t& vote) {
  const unsigned option = vote.dcvs_option;
  if (option == 0 || option > SYL_DCVS_V2_DUTY_CYCLE_MODE || (option & (option - 1)) != 0) {
    return false;
  }
  if (!vote.set_dcvs_params) return true;
  const SYL_dcvs_params_t& params = vote.dcvs_params;
  return valid_corner(params.target_corner) && valid_corner(params.min_corner) &&
         valid_corner(params.max_corner);
}

bool valid_pixss(const SYL_power_pixss_t& vote) {
  return vote.freqMatch == SYL_FREQ_AT_LEAST && valid_bus(vote.dma_ext) &&
         valid_bus(vote.hcp_ext) && valid_bus(vote.dma_int) && valid_bus(vote.hcp_int);
}

bool valid(const SYL_power_request_t& request) {
  switch (platform::enum_value(request.type)) {
    case SYL_power_set_mips_bw:
      return valid_mips_bw(request.mips_bw);
    case SYL_power_set_ZSU:
      return true;
    case SYL_power_set_apptype:
      return request.apptype == SYL_POWER_COMPUTE_CLIENT_CLASS;
    case SYL_power_set_DCVS:
      return valid_dcvs(request.dcvs);
    case SYL_power_set_DCVS_v2:
      return valid_dcvs_v2(request.dcvs_v2);
    case SYL_power_set_pixss:
      return valid_pixss(request.pixss);
  }
  return false;
}

}  // namespace

int SYL_power_set(void* /*client*/, const SYL_power_request_t* request) {
  return request && valid(*request) ? kAccepted : kRefused;
}

int SYL_power_request(int dsp_mhz, int bus_mhz, int latency_us) {
  return dsp_mhz >= 0 && bus_mhz >= 0 && latency_us >= -1 ? kAccepted : kRefused;
}
