// The luma of a KOMP frame, for the platform's other engines, which read it without moving it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kompdma {

// Decodes luma rows [first_row, first_row + num_rows) of the KOMP frame of `width` x `height` at
// `frame` (of `frame_bytes`) into `out`, `width` bytes a row, rows `out_stride` apart. Returns
// false when the rows lie outside the frame, the bytes are too few for its luma plane or lack its
// header, or a tile does not decode; nothing is read outside the frame's bytes nor written outside
// the rows.
bool read_komp_luma(const uint8_t* frame, size_t frame_bytes, uint16_t width, uint16_t height,
                    uint32_t first_row, uint32_t num_rows, uint8_t* out, size_t out_stride);

}  // namespace kompdma
