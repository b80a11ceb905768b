// The engines and the L2 that the library counts out, for tests that check what is held.
#pragma once

#include <cstdint>

namespace kompdma {

// Two engines for each of 16 streams.
constexpr int kNumEngines = 32;

// Room for 16 sessions of 1920-pixel frames at a 4096-byte stride, with their descriptors.
constexpr uint32_t kL2Bytes = 2u << 20;

// Areas are locked in whole units of this.
constexpr uint32_t kL2Granule = 64;

int engines_taken();
uint32_t l2_bytes_locked();

}  // namespace kompdma
