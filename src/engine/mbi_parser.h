// From the optical-flow engine's vector records to a motion field in raster order.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/foundation/mv.h>

#include <cstdint>

namespace mcnr {

// Fills `mv_field`, which has the grid of `mbi`, with one vector per 8x8 block: row 2b + 1 and
// 2b of column c from records 2c + 1 and 2c of line pair b. `frame_width` is that of the frame the
// records were made for, and decides where each line pair starts. A frame that ends in the first
// half of a 32-pixel column leaves the grid's last two columns beyond it: they repeat the two
// before them. Only the field's rows, `width` vectors each, are written.
//
// Returns 0, or 1 with an error line and the field untouched: for a null argument, a format
// without vector records, and for a grid that is not the field's, not of whole 32x32 blocks, too
// narrow for the frame or larger than its buffer.
int mbi_parser_process(const mbi_t* mbi, mv_field_t* mv_field, uint32_t frame_width);

}  // namespace mcnr
