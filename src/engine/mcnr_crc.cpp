// Checksums of motion fields and of motion information, for comparing the data of two runs.
#include <mcnr/engine/mcnr_crc.h>

#include <cstddef>

#include "foundation/os/log.h"

using mcnr::lld;

void mv_field_log_crc(const mv_field_t* mv_field, const char* id) {
  ZR_LOG_CHECKSUM("%s CRC X: %lld\n", id, lld(mv_field_x_get_crc(mv_field)));
  ZR_LOG_CHECKSUM("%s CRC Y: %lld\n", id, lld(mv_field_y_get_crc(mv_field)));
}

int64_t mbi_get_crc(const mbi_t* mbi) {
  const auto* bytes = static_cast<const uint8_t*>(mbi_get_ptr(mbi));
  uint64_t sum = 0;
  for (size_t i = 0; i < mbi->base.fmt_desc.mbi_size; ++i) sum += bytes[i];
  return static_cast<int64_t>(sum);
}

void mbi_log_crc(const mbi_t* mbi, const char* id) {
  ZR_LOG_CHECKSUM("%s CRC: %lld\n", id, lld(mbi_get_crc(mbi)));
}
