// What the power votes share.
#pragma once

#include <mcnr/platform/syl.h>

#include "service/utils/log.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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

// A caller's value in a request field of type Field. A value beyond the field stays beyond every
// valid one (a bus usage beyond 100, an option or corner beyond the last), which the platform
// refuses, where a plain cast would wrap some of them onto valid ones.
template <class Field>
Field request_field(uint64_t value) {
  return static_cast<Field>(std::min<uint64_t>(value, std::numeric_limits<Field>::max()));
}

inline int power_set(void* client, const SYL_power_request_t& request) {
  return SYL_power_set(client, &request);
}

}  // namespace mcnr
