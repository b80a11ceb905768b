// What the library knows of each format: its type, its planes, the bytes of a sample, and whether
// the engines move it in each layout.
#pragma once

#include <mcnr/platform/kompdma.h>

#include <cstdint>

namespace kompdma {

struct FormatTraits {
  t_eDmaFmt_Type type;
  bool luma;    // A plane of one sample a pixel and a row a luma row (raw data counts as one).
  bool chroma;  // A plane of sample pairs, a row every two luma rows.
  uint8_t sample_bytes;
  bool moved_linear;
  bool moved_komp;
};

// Null for a format code that is not valid. A caller's t_eDmaFmt is read as its code first
// (platform::enum_value).
const FormatTraits* traits_of(int code);

// The bytes of one row of a plane `width` pixels wide: chroma rows end on a whole pair.
constexpr uint32_t luma_row_bytes(uint32_t width, const FormatTraits& traits) {
  return width * traits.sample_bytes;
}
constexpr uint32_t chroma_row_bytes(uint32_t width, const FormatTraits& traits) {
  return (width + 1) / 2 * 2 * traits.sample_bytes;
}
constexpr uint32_t row_bytes(uint32_t width, const FormatTraits& traits) {
  return traits.chroma ? chroma_row_bytes(width, traits) : luma_row_bytes(width, traits);
}

// Chroma rows of `luma_rows` luma rows that start on an even row.
constexpr uint32_t chroma_rows(uint32_t luma_rows) { return (luma_rows + 1) / 2; }

// In an L2 buffer the rows of a block lie one after another; with both planes, each two luma rows
// are followed by their chroma row. These give the row index within the buffer.
constexpr uint32_t l2_luma_row(uint32_t row, const FormatTraits& traits) {
  return traits.chroma ? row / 2 * 3 + row % 2 : row;
}
constexpr uint32_t l2_chroma_row(uint32_t row, const FormatTraits& traits) {
  return traits.luma ? row * 3 + 2 : row;
}

// The rows that a block of `luma_rows` takes in an L2 buffer.
constexpr uint32_t l2_rows(uint32_t luma_rows, const FormatTraits& traits) {
  if (traits.luma && traits.chroma) return chroma_rows(luma_rows) * 3;
  return traits.luma ? luma_rows : chroma_rows(luma_rows);
}

}  // namespace kompdma
