// From the optical-flow engine's vector records to a motion field in raster order.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/foundation/mv.h>

#include <cstdint>

namespace mcnr {

// Fills `mv_field`, which has the grid of `mbi`, with one vector per 8x8 block. `frame_width` is
// that of the frame the records were made for, and decides where each row of them starts.
//
// Returns 0, or 1 with the field untouched: for a format without vector records, and for a grid
// that is not the field's, not of whole 32x32 blocks, too narrow for the frame or larger than its
// buffer.
int mbi_parser_process(const mbi_t* mbi, mv_field_t* mv_field, uint32_t frame_width);

}  // namespace mcnr
