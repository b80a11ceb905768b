// The vector operations that kernels are written against: those of types.h, and the following,
// which each back end builds from its own instructions. Lanes are always in memory order.
//
//   u16v load_widened(const uint8_t*)   kBytes / 2 bytes, each zero-extended
//   u16v load_halves(lower, upper)      two half vectors from two addresses
//   u8v narrow(u16v lower, u16v upper)  the lanes of both, which must be below 256, as bytes
//   u16v mul_high(u16v, u16v)           the upper 16 bits of each product
//   u16v dot_pairs<Even, Odd>(u8v)      each 2 bytes summed with these weights, from 0 to 64
//   u64v sad(u8v, u8v)                  the sum of absolute differences of each 8 bytes
//   ByteTable{entries}[u8v]             one of 64 entries per lane; 0 for an index above 63
//   store_stream(void*, V)              a store to an address aligned to kBytes that need not
//                                       stay cached; it may pass later stores until
//   store_fence()                       orders every store before it before every one after it
//   kStreamingStores                    whether store_stream goes around the caches, or is a store
#pragma once

#include "zsu/types.h"

#if defined(ZSU_BUILD_AVX512)
#include "zsu/avx512.h"
#elif defined(ZSU_BUILD_AVX2)
#include "zsu/avx2.h"
#else
#include "zsu/portable.h"
#endif
