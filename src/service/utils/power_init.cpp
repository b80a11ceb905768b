// The power set-up of a program: application type, vector units, DCVS and one rate, bandwidth and
// latency vote from a list of attributes; and its withdrawal.
#include <mcnr/service/vpp_svc_utils.h>

#include "service/utils/power.h"

namespace {

using namespace mcnr;

constexpr uint64_t kBytesPerMb = 1000000;

// The attributes that the vote takes, with their defaults. 0 means derived from the others.
struct Attributes {
  int32_t dsp_mhz = 800;
  int32_t bus_mhz = 250;
  int32_t latency_us = 1000;
  int32_t total_mcps = 0;
  int32_t mcps_per_thread = 0;
  int32_t peak_bus_mbps = 0;
  int32_t bus_usage_percent = 0;
};

int32_t Attributes::*field_of(uint32_t id) {
  switch (id) {
    case MINIMUM_DSP_MHZ:
      return &Attributes::dsp_mhz;
    case MINIMUM_BUS_MHZ:
      return &Attributes::bus_mhz;
    case LATENCY_TOLERANCE:
      return &Attributes::latency_us;
    case DSP_TOTAL_MCPS:
      return &Attributes::total_mcps;
    case DSP_MCPS_PER_THREAD:
      return &Attributes::mcps_per_thread;
    case PEAK_BUS_BANDWIDTH_MBPS:
      return &Attributes::peak_bus_mbps;
    case BUS_USAGE_PERCENT:
      return &Attributes::bus_usage_percent;
    default:
      return nullptr;
  }
}

// A positive value replaces the current one; a latency of 0 asks for the least there is.
// PLX_EUNSUPPORTED for an attribute that is not voted here.
PLXResult read_attributes(const pwrLib_Attribute* attrib, int attribLen, Attributes& attributes) {
  for (int i = 0; i < attribLen; ++i) {
    const uint32_t id = static_cast<uint32_t>(attrib[i].ID);
    int32_t Attributes::*field = field_of(id);
    if (!field) {
      UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel, "Unsupported attribute ID %d \n", attrib[i].ID);
      return PLX_EUNSUPPORTED;
    }
    const int32_t value = attrib[i].value;
    if (value > 0) attributes.*field = value;
    if (value == 0 && id == LATENCY_TOLERANCE) attributes.latency_us = 1;
  }
  return PLX_SUCCESS;
}

// The attributes are positive 32-bit values from the caller: the rates that double them are
// counted in 32 bits without a sign, and the bus bandwidth in 64.
SYL_power_mips_bw_t mips_bw_vote(const Attributes& a) {
  constexpr uint32_t kThreadsPerCore = 2;
  constexpr uint64_t kBusBytesPerCycle = 16;
  constexpr uint64_t kDefaultPeakBusMbps = 8000;
  constexpr int32_t kDefaultBusUsage = 50;

  uint32_t total = kThreadsPerCore * static_cast<uint32_t>(a.dsp_mhz);
  uint32_t per_thread = static_cast<uint32_t>(a.dsp_mhz);
  if (a.total_mcps != 0 || a.mcps_per_thread != 0) {
    total = a.total_mcps > 0 ? static_cast<uint32_t>(a.total_mcps)
                             : kThreadsPerCore * static_cast<uint32_t>(a.mcps_per_thread);
    per_thread = a.mcps_per_thread > 0 ? static_cast<uint32_t>(a.mcps_per_thread) : total;
  }
  uint64_t bus_mbps = kBusBytesPerCycle * static_cast<uint32_t>(a.bus_mhz);
  int32_t usage = kDefaultBusUsage;
  if (a.peak_bus_mbps != 0 || a.bus_usage_percent != 0) {
    bus_mbps = a.peak_bus_mbps > 0 ? static_cast<uint64_t>(a.peak_bus_mbps) : kDefaultPeakBusMbps;
    usage = a.bus_usage_percent > 0 ? a.bus_usage_percent : kDefaultBusUsage;
  }
  return {.set_mips = true,
          .mipsPerThread = per_thread,
          .mipsTotal = total,
          .set_bus_bw = true,
          .bwBytePerSec = bus_mbps * kBytesPerMb,
          .busbwUsagePercentage = request_field<uint16_t>(static_cast<uint32_t>(usage)),
          .set_latency = true,
          .latency = a.latency_us};
}

// The DCVS request of a mode: unknown modes switch it off.
SYL_power_dcvs_t dcvs_vote(vpp_svc_dcvs_mode_t dcvs_mode) {
  if (dcvs_mode == DCVS_ADJUST_ONLY_UP) return {true, SYL_DCVS_ADJUST_ONLY_UP};
  if (dcvs_mode == DCVS_ADJUST_UP_DOWN) return {true, SYL_DCVS_ADJUST_UP_DOWN};
  return {false, SYL_DCVS_ADJUST_ONLY_UP};
}

int vote_dcvs(vpp_svc_dcvs_mode_t dcvs_mode) {
  SYL_power_request_t request{};
  request.type = SYL_power_set_DCVS;
  request.dcvs = dcvs_vote(dcvs_mode);
  const int ret = power_set(nullptr, request);
  if (ret != 0) {
    UTILS_LOG(kUtilsInfoBit, kUtilsInfoLevel,
              "initZ9_with_attributes DCVS settings FAILED, result %d\n", ret);
  } else {
    UTILS_LOG(kUtilsInfoBit, kUtilsInfoLevel, "pwrLib_initZ9 DCVS en: %d mode: %d ",
              request.dcvs.dcvs_enable, request.dcvs.dcvs_option);
  }
  return ret;
}

int vote_clocks(const Attributes& attributes) {
  const SYL_power_mips_bw_t vote = mips_bw_vote(attributes);
  const int ret = power_set(nullptr, mips_bw_request(vote));
  if (ret != 0) {
    UTILS_LOG(kUtilsInfoBit, kUtilsInfoLevel,
              "initZ9_with_attributes clock settings FAILED, result %d\n", ret);
    return ret;
  }
  UTILS_LOG(kUtilsInfoBit, kUtilsInfoLevel,
            "pwrLib_initZ9 votes %d total MCPS, %d MCPS per thread.", vote.mipsTotal,
            vote.mipsPerThread);
  UTILS_LOG(kUtilsInfoBit, kUtilsInfoLevel,
            "pwrLib_initZ9 votes bus BW %d MB/sec, bus usage %d percent, and max latency %d uSec",
            static_cast<int>(vote.bwBytePerSec / kBytesPerMb), vote.busbwUsagePercentage,
            vote.latency);
  return 0;
}

// The requests before the DCVS one do not decide the result: they are logged and left as they are.
void vote_base(int zsu_enab) {
  if (int ret = power_set(nullptr, apptype_request())) {
    UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel,
              "SYL_power_set()/SYL_power_set_apptype, result %d\n", ret);
  }
  if (!zsu_enab) return;
  if (int ret = power_set(nullptr, zsu_request(true))) {
    UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel, "SYL_power_set()/SYL_power_set_ZSU, result %d\n",
              ret);
  }
}

}  // namespace

PLXResult initZ9_with_attributes(const pwrLib_Attribute* attrib, int attribLen,
                                 vpp_svc_dcvs_mode_t dcvs_mode, int zsu_enab) {
  UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel,
            "Entering initZ9_with_attributes() attribLen %d, dcvs_mode %d, zsu_enab %d...\n",
            attribLen, dcvs_mode, zsu_enab);
  if (!attrib && attribLen > 0) return PLX_EFAILED;
  vote_base(zsu_enab);
  PLXResult ret = vote_dcvs(dcvs_mode);
  if (ret == 0) {
    Attributes attributes;
    if (PLXResult unsupported = read_attributes(attrib, attribLen, attributes)) return unsupported;
    ret = vote_clocks(attributes);
  }
  UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel, "Exiting initZ9_with_attributes(), retval %d ...\n",
            ret);
  return ret;
}

PLXResult deinitZ9(int zsu_disab) {
  constexpr int kNoLatencyLimit = -1;
  UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel, "Entering deinitZ9() zsu_disab %d...\n", zsu_disab);
  UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel,
            "deinitZ9 about to call SYL_power_request_abs with DSP clk %d MHz, KNET %d MHz, and "
            "max latency %d uSec \n",
            0, 0, kNoLatencyLimit);
  const int ret = SYL_power_request(0, 0, kNoLatencyLimit);
  if (ret != 0) {
    UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel, "SYL_power_request FAILED, result %d\n", ret);
  }
  if (zsu_disab) {
    if (int released = power_set(nullptr, zsu_request(false))) {
      UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel, "SYL_ZSU_power_release FAILED, result %d\n",
                released);
    }
  }
  UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel, "Exiting deinitZ9() with retval %d...\n", ret);
  return ret;
}
