/*
 * Checks that the tile codec gives back what it encoded, at sizes that follow from the widest
 * residual. Tiles with a chosen residual width are encoded into a 256-byte slot, and the stored
 * size returned by the encoder is what the decoder needs to read it again. Flat and extreme tiles
 * pin the exact sizes, and random slots check which sizes are refused. Fixed random seeds make
 * failures repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "kompdma/tile_codec.h"

namespace {

using kompdma::decode_tile;
using kompdma::encode_tile;

constexpr uint32_t kWidth = 32;
constexpr uint32_t kRowCounts[] = {8, 4};  // Luma and chroma tiles.

struct Tile {
  std::array<std::array<uint8_t, kWidth>, 8> rows{};
  // The codec takes an array of row pointers. These point into this tile, so they hold only while
  // it lives and stays in place.
  std::array<uint8_t*, 8> pointers() {
    std::array<uint8_t*, 8> p;
    for (int i = 0; i < 8; ++i) p[i] = rows[i].data();
    return p;
  }
};

// A tile whose residuals need `bits` bits: steps from the row above of up to half that range.
Tile tile_needing(uint32_t bits, uint32_t num_rows, std::mt19937& random) {
  Tile tile;
  // With 3 bits the span is 4 and steps run from -4 to 3; with 0 bits every step is 0.
  const int span = bits == 0 ? 0 : 1 << (bits - 1);
  std::uniform_int_distribution<int> step{-span, std::max(span - 1, 0)};
  const uint8_t base[2] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
  for (uint32_t y = 0; y < num_rows; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const int above = y == 0 ? base[x % 2] : tile.rows[y - 1][x];
      const bool first = y == 0 && x < 2;
      // The sum wraps modulo 256: 250 above and a step of 10 store 4, which must still count as a
      // small residual.
      tile.rows[y][x] = static_cast<uint8_t>(first ? base[x] : above + step(random));
    }
  }
  return tile;
}

uint32_t encoded_bytes(uint32_t num_rows, uint32_t bits) {
  // Eight rows at 5 bits take 2 + 8 * 32 * 5 / 8 = 162 bytes; at 8 bits the raw 256, without the 2
  // extra.
  return bits == 8 ? num_rows * kWidth : 2 + num_rows * kWidth * bits / 8;
}

TEST(KompTileCodec, EveryResidualWidthComesBackAtItsSize) {
  std::mt19937 random{7};
  for (const uint32_t num_rows : kRowCounts) {
    for (uint32_t bits = 0; bits <= 8; ++bits) {
      for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(testing::Message() << num_rows << " rows, " << bits << " bits");
        Tile tile = tile_needing(bits, num_rows, random);
        std::array<uint8_t, 256> slot{};
        const auto rows = tile.pointers();
        const uint32_t stored = encode_tile(rows.data(), num_rows, slot.data());
        // An upper bound, since random steps may happen to fit fewer bits.
        EXPECT_LE(stored, encoded_bytes(num_rows, bits));

        Tile decoded;
        ASSERT_TRUE(decode_tile(slot.data(), stored, num_rows, decoded.pointers().data()));
        for (uint32_t y = 0; y < num_rows; ++y) ASSERT_EQ(decoded.rows[y], tile.rows[y]);
      }
    }
  }
}

TEST(KompTileCodec, FlatTilesTakeTwoBytesAndNoiseIsStoredRaw) {
  Tile flat;
  for (auto& row : flat.rows) row.fill(77);
  std::array<uint8_t, 256> slot{};
  EXPECT_EQ(encode_tile(flat.pointers().data(), 8, slot.data()), 2u);

  Tile noise;
  noise.rows[0][5] = 128;  // A single step of 128 needs all eight bits.
  EXPECT_EQ(encode_tile(noise.pointers().data(), 8, slot.data()), 256u);
  EXPECT_EQ(encode_tile(noise.pointers().data(), 4, slot.data()), 128u);
}

// Whatever a slot holds, a size the encoder can give decodes and any other is refused untouched.
TEST(KompTileCodec, AnySlotDecodesOrIsRefused) {
  std::mt19937 random{11};
  for (const uint32_t num_rows : kRowCounts) {
    // Sizes run past the 256-byte slot, so those must be refused by size alone.
    for (uint32_t stored = 0; stored <= 300; ++stored) {
      std::array<uint8_t, 256> slot;
      for (uint8_t& byte : slot) byte = static_cast<uint8_t>(random());
      Tile out;
      for (auto& row : out.rows) row.fill(0xa5);
      const Tile before = out;
      // For four rows the valid sizes are 128 and 2, 18, up to 114; 130 would mean 8 bits and is
      // refused.
      const bool valid =
          stored == num_rows * kWidth ||
          (stored >= 2 && (stored - 2) % (num_rows * 4) == 0 && (stored - 2) / (num_rows * 4) < 8);
      EXPECT_EQ(decode_tile(slot.data(), stored, num_rows, out.pointers().data()), valid) << stored;
      if (!valid) {
        EXPECT_EQ(out.rows, before.rows);
      }
      // Even a successful decode of four rows must leave the other four alone.
      for (uint32_t y = num_rows; y < 8; ++y) EXPECT_EQ(out.rows[y], before.rows[y]);
    }
  }
}

}  // namespace
