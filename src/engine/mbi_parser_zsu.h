// The vector kernel of the motion-info parser.
#pragma once

#include <mcnr/foundation/mv.h>

#include <cstddef>
#include <cstdint>

#include "zsu/dispatch.h"

namespace mcnr {

// Line pair b of the records starts at records + b * pair_stride bytes and gives field rows 2b
// and 2b + 1, of `width` vectors each.
struct MbiLinePairs {
  const uint8_t* records;
  size_t pair_stride;
  mv_t* field;
  size_t field_stride;  // In vectors.
  uint32_t width;
};

// Line pairs `start` to `end` - 1. Reads the first 2 * width records of each, and nothing else.
ZSU_DECLARE(void mbi_parser_process_DUNE_zsu_range_main(const MbiLinePairs& pairs, uint32_t start,
                                                        uint32_t end))

}  // namespace mcnr
