// What the power votes share.
#pragma once

#include <mcnr/platform/syl.h>

#include "service/utils/log.h"

#include <algorithm>
#include <cstdint>

namespace mcnr {

inline SYL_power_request_t apptype_request() {
  SYL_power_request_t request{};
  request.type = SYL_power_set_apptype;
  request.apptype = SYL_POWER_COMPUTE_CLIENT_CLASS;
  return request;
}

inline SYL_power_request_t zsu_request(bool power_up) {
  SYL_power_request_t request{};
  request.type = SYL_power_set_ZSU;
  request.zsu.power_up = power_up;
  return request;
}

inline SYL_power_request_t mips_bw_request(const SYL_power_mips_bw_t& mips_bw) {
  SYL_power_request_t request{};
  request.type = SYL_power_set_mips_bw;
  request.mips_bw = mips_bw;
  return request;
}

inline SYL_power_request_t dcvs_v2_request(const SYL_power_dcvs_v2_t& dcvs_v2) {
  SYL_power_request_t request{};
  request.type = SYL_power_set_DCVS_v2;
  request.dcvs_v2 = dcvs_v2;
  return request;
}

// A bus usage in the request's 16 bits: a value beyond them stays beyond 100, which the platform
// refuses, where a plain cast would wrap some of them into the valid range.
inline uint16_t usage_percentage(uint64_t percent) {
  return static_cast<uint16_t>(std::min<uint64_t>(percent, UINT16_MAX));
}

// A DCVS option or voltage corner in the request's byte: a value beyond it stays beyond every valid
// one, which the platform refuses, where a plain cast would wrap some of them onto a valid one.
inline uint8_t request_byte(uint32_t value) {
  return static_cast<uint8_t>(std::min<uint32_t>(value, UINT8_MAX));
}

inline int power_set(void* client, const SYL_power_request_t& request) {
  return SYL_power_set(client, &request);
}

}  // namespace mcnr
