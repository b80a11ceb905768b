// Reservation of the vector units for the program that loads the library.
#include <mcnr/service/vpp_svc_utils.h>

#include "service/utils/log.h"

namespace {

constexpr int kUnitCountMask = 0xff;  // The units of 64-byte mode.
constexpr int kLockedVectorBytes = 128;

// The reservation's answers: units reserved, or the platform's codes.
int reserve_result(int reserved) {
  if (reserved > 0) return reserved;
  if (reserved == -1 || reserved == NUKO_ZSU_RESERVE_HELD) return 0;
  return -1;
}

}  // namespace

int zsu_reserve(uint32_t num_units) {
  UTILS_LOG(mcnr::kUtilsTraceBit, mcnr::kUtilsTraceLevel, "Entering zsu_reserve()...\n");
  if (nuko_zsu_get_units() <= 0) return -1;
  if (num_units == 0) num_units = nuko_zsu_get_units() & kUnitCountMask;
  return reserve_result(nuko_zsu_reserve(num_units));
}

void zsu_unreserve() {
  UTILS_LOG(mcnr::kUtilsTraceBit, mcnr::kUtilsTraceLevel, "Entering zsu_unreserve()...\n");
  nuko_zsu_cancel_reserve();
  UTILS_LOG(mcnr::kUtilsTraceBit, mcnr::kUtilsTraceLevel, "Exiting zsu_unreserve()...\n");
}

int zsu_lock(nuko_zsu_mode_t /*mode*/, uint32_t /*block*/) { return kLockedVectorBytes; }

int zsu_unlock() { return 0; }
