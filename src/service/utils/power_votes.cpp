// Single power and clock votes. Each fills one request, every field it does not name 0.
#include <mcnr/service/vpp_svc_utils.h>

#include "service/utils/power.h"

namespace {

using namespace mcnr;

// A refused main request of the votes that answer PLX_EFAILED for it.
PLXResult refused() {
  UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel, "SYL_power_set() failed!! \n");
  return PLX_EFAILED;
}

PLXResult send_or_fail(void* client, const SYL_power_request_t& request) {
  return power_set(client, request) == 0 ? PLX_SUCCESS : refused();
}

uint8_t translate_vote_option(vpp_svc_dcvs_vcorner_t vote) {
  if (vote >= DCVS_VCORNER_SVS2 && vote <= DCVS_VCORNER_TURBOPLUS)
    return static_cast<uint8_t>(vote);
  return SYL_DCVS_VCORNER_TURBO_PLUS;
}

SYL_power_bus_bw_t dma_bus(uint64_t bw) {
  constexpr uint16_t kFullUsage = 100;
  return {.set_bus_bw = bw != 0, .bwBytePerSec = bw, .busbwUsagePercentage = kFullUsage};
}

}  // namespace

PLXResult vote_z9_mcps_bw_latency(void* client, uint32_t mcps_perthread, uint32_t mcps_total,
                                  uint64_t bw_bytespersec, uint32_t usage_percent,
                                  uint32_t latency_us) {
  UTILS_LOG(kUtilsVoteBit, kUtilsTraceLevel,
            "Voting for client 0x%x: %u/%u mips/perthread, %u latency, %llu Bps @ %u percent...\n",
            low32(client), mcps_total, mcps_perthread, latency_us, llu(bw_bytespersec),
            usage_percent);
  const int apptype = power_set(client, apptype_request());
  if (apptype != 0) {
    UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel,
              "SYL_power_set()/SYL_power_set_apptype, result %d\n", apptype);
  }
  const SYL_power_mips_bw_t vote{.set_mips = true,
                                 .mipsPerThread = mcps_perthread,
                                 .mipsTotal = mcps_total,
                                 .set_bus_bw = true,
                                 .bwBytePerSec = bw_bytespersec,
                                 .busbwUsagePercentage = request_field<uint16_t>(usage_percent),
                                 .set_latency = true,
                                 .latency = static_cast<int32_t>(latency_us)};
  if (power_set(client, mips_bw_request(vote)) != 0) return refused();
  return apptype;
}

PLXResult vote_z9_latency(void* client, uint32_t latency_us) {
  UTILS_LOG(kUtilsVoteBit, kUtilsTraceLevel, "Voting for latency %u...\n", latency_us);
  const SYL_power_mips_bw_t vote{.set_latency = true, .latency = static_cast<int32_t>(latency_us)};
  return send_or_fail(client, mips_bw_request(vote));
}

PLXResult vote_zsu_en(void* client, uint32_t powerup_ndown) {
  UTILS_LOG(kUtilsVoteBit, kUtilsTraceLevel,
            powerup_ndown ? "Enabling ZSU...\n" : "Disabling ZSU...\n");
  const int ret = power_set(client, zsu_request(powerup_ndown != 0));
  if (ret != 0) {
    UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel, "SYL_power_set()/SYL_power_set_ZSU, result %d\n",
              ret);
  }
  return ret;
}

PLXResult vote_z9_dcvs_v1(void* client, uint32_t dcvs_en, uint32_t dcvs_option) {
  UTILS_LOG(kUtilsVoteBit, kUtilsTraceLevel, "Voting client 0x%x for DCVS: %u en, %u option\n",
            low32(client), dcvs_en, dcvs_option);
  SYL_power_request_t request{};
  request.type = SYL_power_set_DCVS;
  request.dcvs = {.dcvs_enable = dcvs_en != 0, .dcvs_option = request_field<uint8_t>(dcvs_option)};
  return send_or_fail(client, request);
}

PLXResult vote_z9_dcvs_v2(void* client, uint32_t dcvs_en, uint32_t latency_us, uint32_t dcvs_option,
                          uint32_t params_en, uint32_t corner_tgt, uint32_t corner_min,
                          uint32_t corner_max) {
  UTILS_LOG(kUtilsVoteBit, kUtilsTraceLevel,
            "Voting for DCVS: %u latency, %u option, %u tgtcorner...\n", latency_us, dcvs_option,
            corner_tgt);
  SYL_power_dcvs_v2_t vote{.dcvs_enable = dcvs_en != 0,
                           .dcvs_option = request_field<uint8_t>(dcvs_option)};
  if (latency_us != 0) {
    vote.set_latency = true;
    vote.latency = latency_us;
  }
  if (params_en != 0) {
    vote.set_dcvs_params = true;
    vote.dcvs_params.target_corner = request_field<uint8_t>(corner_tgt);
    vote.dcvs_params.min_corner = request_field<uint8_t>(corner_min);
    vote.dcvs_params.max_corner = request_field<uint8_t>(corner_max);
  }
  return send_or_fail(client, dcvs_v2_request(vote));
}

PLXResult vote_by_vcorner(void* client, vpp_svc_dcvs_vcorner_t vote) {
  SYL_power_dcvs_v2_t dcvs{.dcvs_option = SYL_DCVS_V2_PERFORMANCE_MODE, .set_dcvs_params = true};
  dcvs.dcvs_params.target_corner = translate_vote_option(vote);
  dcvs.dcvs_params.min_corner = SYL_DCVS_VCORNER_DISABLE;
  dcvs.dcvs_params.max_corner = SYL_DCVS_VCORNER_DISABLE;
  const int ret = power_set(client, dcvs_v2_request(dcvs));
  if (ret == 0) return PLX_SUCCESS;
  UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel, "Unable to set DCVS options %s, ret: %d\n", __func__,
            ret);
  return 1;
}

PLXResult vote_dma_clk_bw(void* client, uint32_t core_clk, uint64_t int_bw, uint64_t ext_bw) {
  UTILS_LOG(kUtilsTraceBit, kUtilsTraceLevel, "%s: core_clk/int_bw/ext_bw %d/%llu/%llu\n", __func__,
            core_clk, llu(int_bw), llu(ext_bw));
  SYL_power_request_t request{};
  request.type = SYL_power_set_pixss;
  request.pixss = {.set_clk = core_clk != 0,
                   .clkFreqHz = core_clk,
                   .freqMatch = SYL_FREQ_AT_LEAST,
                   .dma_ext = dma_bus(ext_bw),
                   .hcp_ext = {},
                   .dma_int = dma_bus(int_bw),
                   .hcp_int = {}};
  const int ret = power_set(client, request);
  if (ret != 0) {
    UTILS_LOG(kUtilsErrorBit, kUtilsErrorLevel, "%s: Unable to vote for PIXSS, ret=%d\n", __func__,
              ret);
  }
  return ret;
}

PLXResult vote_remove_sleep_latency() {
  UTILS_LOG(kUtilsVoteBit, kUtilsTraceLevel, "Removing DCVS sleep...\n");
  const SYL_power_dcvs_v2_t vote{.dcvs_enable = true, .dcvs_option = SYL_DCVS_V2_POWER_SAVER_MODE};
  return send_or_fail(nullptr, dcvs_v2_request(vote));
}
