// The tile codec, on 16-byte vectors, which every x86-64 and ARM64 has: a tile row is two of them,
// and every step works on whole rows.
#include "tile_codec.h"

#include <array>
#include <cstring>
#include <utility>

#include "komp_layout.h"

namespace kompdma {
namespace {

using Bytes = uint8_t __attribute__((vector_size(16)));
using SignedBytes = int8_t __attribute__((vector_size(16)));
using Words = uint16_t __attribute__((vector_size(16)));
using Halves = uint64_t __attribute__((vector_size(16)));

constexpr uint32_t kVectorBytes = sizeof(Bytes);
constexpr uint32_t kVectorsPerRow = kTileWidth / kVectorBytes;
constexpr uint32_t kMaxVectors = kMaxTileRows * kVectorsPerRow;
constexpr uint32_t kBaseBytes = 2;
// Also the number of packed widths, 0 to 7, and so the length of each table row below.
constexpr uint32_t kRawBits = 8;

// The residuals of a tile, and its first two bytes.
struct Residuals {
  // Row y has its left half at 2 * y and its right half at 2 * y + 1.
  Bytes v[kMaxVectors];
  uint32_t count;  // Vectors.
  uint8_t base[kBaseBytes];
};

Bytes load(const uint8_t* address) {
  Bytes v;
  std::memcpy(&v, address, sizeof v);
  return v;
}

void store(uint8_t* address, Bytes v) { std::memcpy(address, &v, sizeof v); }

// Repeats the two bytes across the vector: {10, 20} becomes 10, 20, 10, 20, ... Keeping them apart
// lets each byte of a chroma pair start from its own kind.
Bytes base_row(const uint8_t base[kBaseBytes]) {
  return reinterpret_cast<Bytes>(Words{} + uint16_t(base[0] | base[1] << 8));
}

// 0, -1, 1, -2, ... become 0, 1, 2, 3, ...
Bytes fold(Bytes r) {
  // The signed shift gives all ones for a negative byte, so the xor inverts the doubled value: -2
  // is 0xFE, doubled 0xFC, inverted 3.
  return (r << 1) ^ reinterpret_cast<Bytes>(reinterpret_cast<SignedBytes>(r) >> 7);
}

// Undoes fold: the low bit picks the sign, so 3 gives 1 ^ 0xFF = 0xFE, which is -2.
Bytes unfold(Bytes z) { return (z >> 1) ^ (Bytes{} - (z & 1)); }

// The bits that the largest folded residual needs.
uint32_t bits_needed(const Residuals& tile) {
  // Only the highest set bit matters, so an OR serves as well as a maximum: 5 and 2 give 7, which
  // needs 3 bits just as 5 does.
  Bytes any{};
  for (uint32_t i = 0; i < tile.count; ++i) any |= tile.v[i];
  const Halves halves = reinterpret_cast<Halves>(any);
  uint64_t folded = halves[0] | halves[1];
  // Folds the eight byte lanes into the lowest one.
  folded |= folded >> 32;
  folded |= folded >> 16;
  folded |= folded >> 8;
  const uint32_t largest = folded & 0xff;
  // __builtin_clz is undefined for 0, so a tile with no residuals gets width 0 here.
  return largest == 0 ? 0 : 32 - __builtin_clz(largest);
}

template <uint32_t Rows>
void residuals(const uint8_t* const* rows, Residuals& tile) {
  tile.count = Rows * kVectorsPerRow;
  tile.base[0] = rows[0][0];
  tile.base[1] = rows[0][1];
  // Both halves start from the same base row, so the first two residuals of the tile are 0.
  // Differences wrap modulo 256, which the additions in rebuild undo exactly.
  Bytes above = base_row(tile.base);
  Bytes above_right = above;
  for (uint32_t y = 0; y < Rows; ++y) {
    const Bytes left = load(rows[y]);
    const Bytes right = load(rows[y] + kVectorBytes);
    tile.v[2 * y] = fold(left - above);
    tile.v[2 * y + 1] = fold(right - above_right);
    above = left;
    above_right = right;
  }
}

// A field of `Field` bits of every residual, from bit `Shift` up, packed 8 / Field to a byte: byte
// m of the packing holds the residuals m, m + n, m + 2n, ... for n the packing's length.
template <uint32_t Rows, uint32_t Field, uint32_t Shift>
uint8_t* pack(const Residuals& tile, uint8_t* out) {
  constexpr uint32_t kPerByte = 8 / Field;
  constexpr uint8_t kMask = (1u << Field) - 1;
  // The division is exact in every case: the smallest, 4 rows at one bit, has 8 vectors and packs
  // into 1.
  constexpr uint32_t kVectors = Rows * kVectorsPerRow / kPerByte;
  for (uint32_t m = 0; m < kVectors; ++m) {
    Bytes packed{};
    for (uint32_t i = 0; i < kPerByte; ++i) {
      // With 8 rows and 2-bit fields, packed vector 0 takes vectors 0, 4, 8 and 12, in bits 0-1,
      // 2-3, 4-5 and 6-7.
      packed |= ((tile.v[i * kVectors + m] >> Shift) & kMask) << (Field * i);
    }
    store(out + m * kVectorBytes, packed);
  }
  return out + kVectors * kVectorBytes;
}

template <uint32_t Rows, uint32_t Field, uint32_t Shift>
const uint8_t* unpack(const uint8_t* in, Residuals& tile) {
  constexpr uint32_t kPerByte = 8 / Field;
  constexpr uint8_t kMask = (1u << Field) - 1;
  constexpr uint32_t kVectors = Rows * kVectorsPerRow / kPerByte;
  for (uint32_t m = 0; m < kVectors; ++m) {
    const Bytes packed = load(in + m * kVectorBytes);
    for (uint32_t i = 0; i < kPerByte; ++i) {
      // ORs into the residuals, as one value may be spread over up to three fields; the vectors
      // must therefore be zero before the first unpack.
      tile.v[i * kVectors + m] |= ((packed >> (Field * i)) & kMask) << Shift;
    }
  }
  return in + kVectors * kVectorBytes;
}

// The fields of b bits: 4, 2 and 1 bits wide, as b has them, from the lowest bits up.
template <uint32_t Rows, uint32_t Bits>
void pack_all(const Residuals& tile, uint8_t* out) {
  // Bits & 4 is both the test for the 4-bit field and its width, so it is also where the next
  // field starts. For 5 bits, the 4-bit field is at 0 and the 1-bit field at 4; for 7, the fields
  // are at 0, 4 and 6.
  constexpr uint32_t kShift2 = Bits & 4;
  constexpr uint32_t kShift1 = kShift2 + (Bits & 2);
  if constexpr ((Bits & 4) != 0) out = pack<Rows, 4, 0>(tile, out);
  if constexpr ((Bits & 2) != 0) out = pack<Rows, 2, kShift2>(tile, out);
  if constexpr ((Bits & 1) != 0) out = pack<Rows, 1, kShift1>(tile, out);
}

template <uint32_t Rows, uint32_t Bits>
void unpack_all(const uint8_t* in, Residuals& tile) {
  // The shifts and the order of the fields must match pack_all, since nothing in the slot marks
  // where a field begins.
  constexpr uint32_t kShift2 = Bits & 4;
  constexpr uint32_t kShift1 = kShift2 + (Bits & 2);
  if constexpr ((Bits & 4) != 0) in = unpack<Rows, 4, 0>(in, tile);
  if constexpr ((Bits & 2) != 0) in = unpack<Rows, 2, kShift2>(in, tile);
  if constexpr ((Bits & 1) != 0) in = unpack<Rows, 1, kShift1>(in, tile);
}

template <uint32_t Rows>
void rebuild(const Residuals& tile, uint8_t* const* rows) {
  // Keeps a running sum down the rows, each row being the one above plus its residuals, so rows
  // must be rebuilt from the top.
  Bytes left = base_row(tile.base);
  Bytes right = left;
  for (uint32_t y = 0; y < Rows; ++y) {
    left += unfold(tile.v[2 * y]);
    right += unfold(tile.v[2 * y + 1]);
    store(rows[y], left);
    store(rows[y] + kVectorBytes, right);
  }
}

template <uint32_t Rows, uint32_t Bits>
void decode_packed(const uint8_t* slot, uint8_t* const* rows) {
  // The zeroed vectors are what unpack needs, and at width 0, where nothing is unpacked, they make
  // every row repeat the base.
  Residuals tile{.v = {}, .count = Rows * kVectorsPerRow, .base = {slot[0], slot[1]}};
  unpack_all<Rows, Bits>(slot + kBaseBytes, tile);
  rebuild<Rows>(tile, rows);
}

using Packer = void (*)(const Residuals&, uint8_t*);
using Unpacker = void (*)(const uint8_t*, uint8_t* const*);

// Field widths are template arguments but the bit width is known only at run time, so each width
// gets its own instance, at the index equal to its width.
template <uint32_t Rows, uint32_t... Bits>
constexpr std::array<Packer, sizeof...(Bits)> packers(std::integer_sequence<uint32_t, Bits...>) {
  return {pack_all<Rows, Bits>...};
}

template <uint32_t Rows, uint32_t... Bits>
constexpr std::array<Unpacker, sizeof...(Bits)> unpackers(
    std::integer_sequence<uint32_t, Bits...>) {
  return {decode_packed<Rows, Bits>...};
}

// By tile rows (luma, chroma) and bit width.
constexpr auto kWidths = std::make_integer_sequence<uint32_t, kRawBits>{};
// The order, 8 rows then 4, must match what row_class returns.
constexpr std::array<Packer, kRawBits> kPackers[] = {packers<8>(kWidths), packers<4>(kWidths)};
constexpr std::array<Unpacker, kRawBits> kUnpackers[] = {unpackers<8>(kWidths),
                                                         unpackers<4>(kWidths)};

int row_class(uint32_t num_rows) { return num_rows == kMaxTileRows ? 0 : 1; }

constexpr uint32_t packed_bytes(uint32_t num_rows, uint32_t bits) {
  // Three bits take 2 + 32 x 8 x 3 / 8 = 98 bytes for luma and 50 for chroma.
  return kBaseBytes + kTileWidth * num_rows * bits / 8;
}

template <uint32_t Rows>
uint32_t encode(const uint8_t* const* rows, uint8_t* slot) {
  Residuals tile;
  residuals<Rows>(rows, tile);
  const uint32_t bits = bits_needed(tile);
  // Eight bits would pack to 258 bytes for luma, more than the 256 of the raw tile and its slot.
  // Seven bits take 226, so every packed tile fits.
  if (bits == kRawBits) {
    for (uint32_t y = 0; y < Rows; ++y) std::memcpy(slot + y * kTileWidth, rows[y], kTileWidth);
    return Rows * kTileWidth;
  }
  slot[0] = tile.base[0];
  slot[1] = tile.base[1];
  kPackers[row_class(Rows)][bits](tile, slot + kBaseBytes);
  return packed_bytes(Rows, bits);
}

}  // namespace

uint32_t encode_tile(const uint8_t* const* rows, uint32_t num_rows, uint8_t* slot) {
  return num_rows == kMaxTileRows ? encode<kMaxTileRows>(rows, slot)
                                  : encode<kMaxTileRows / 2>(rows, slot);
}

bool decode_tile(const uint8_t* slot, uint32_t stored, uint32_t num_rows, uint8_t* const* rows) {
  const uint32_t raw = num_rows * kTileWidth;
  // A raw size is never mistaken for a packed one: 256 - 2 is no multiple of 32, nor 128 - 2 of
  // 16.
  if (stored == raw) {
    for (uint32_t y = 0; y < num_rows; ++y) std::memcpy(rows[y], slot + y * kTileWidth, kTileWidth);
    return true;
  }
  const uint32_t bytes_per_bit = raw / 8;
  // The first test keeps the subtraction from wrapping. A luma size of 98 leaves 96, which at 32
  // bytes per bit is 3 bits.
  if (stored < kBaseBytes || (stored - kBaseBytes) % bytes_per_bit != 0) return false;
  const uint32_t bits = (stored - kBaseBytes) / bytes_per_bit;
  // Keeps the table index in range: a luma size of 258 divides evenly but gives 8 bits.
  if (bits >= kRawBits) return false;

  kUnpackers[row_class(num_rows)][bits](slot, rows);
  return true;
}

}  // namespace kompdma
