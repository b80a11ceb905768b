// One KOMP tile, coded on its own: rows of 32 bytes, 8 of them for luma and 4 for chroma.
//
// A tile is stored raw, or as its first two bytes followed by b-bit residuals (b from 0 to 7): each
// row less the row above, the first row less its first two bytes repeated, folded so that small
// values of either sign are small. The stored size tells which: the raw size, or 2 + 4 x rows x b.
#pragma once

#include <cstdint>

namespace kompdma {

constexpr uint32_t kMaxTileRows = 8;

// `num_rows` is 8 (luma) or 4 (chroma).
//
// Codes the tile whose rows start at `rows` into `slot`, which has room for the raw tile, and
// returns the stored size.
uint32_t encode_tile(const uint8_t* const* rows, uint32_t num_rows, uint8_t* slot);

// Decodes `stored` bytes of `slot` into the rows. Returns false, with nothing written, when
// `stored` is not a size that encode_tile gives; any content of the slot decodes.
bool decode_tile(const uint8_t* slot, uint32_t stored, uint32_t num_rows, uint8_t* const* rows);

}  // namespace kompdma
