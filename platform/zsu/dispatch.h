// Choosing among the builds of a vector kernel.
//
// A kernel is written once against "zsu/vector.h", inside `namespace ZSU_BACKEND`, and the build
// compiles it once per back end (zsu_add_kernels). Its callers are ordinary code:
//
//   ZSU_DECLARE(void invert(uint8_t* row, int width))  // in a header
//   ZSU_SELECT(invert)(row, width);
#pragma once

#include <mcnr/platform/api.h>

namespace zsu {

// In rising order: a CPU that runs one runs those before it.
enum class Backend { kPortable, kAvx2, kAvx512 };

// The best back end that this CPU runs, picked when the library was loaded.
extern "C" MCNR_API Backend zsu_get_backend();

template <class Kernel, class... Others>
Kernel* select_kernel(Kernel* portable, Others*... others) {
  Kernel* const table[] = {portable, others...};
  return table[static_cast<int>(zsu_get_backend())];
}

}  // namespace zsu

// A narrow kernel, whose data fill 32 bytes at most (windows 32 pixels wide and less), is built up
// to AVX2 only (zsu_add_kernels NARROW), and a CPU with AVX-512 runs its AVX2 build: a wider
// vector has to gather several rows of a window, which costs more than it saves.
//
//   ZSU_DECLARE_NARROW(int match(const uint8_t* a, const uint8_t* b))
//   ZSU_SELECT_NARROW(match)(a, b);

// clang-format off
#if defined(__x86_64__)
#define ZSU_DECLARE(...)              \
  namespace portable { __VA_ARGS__; } \
  namespace avx2 { __VA_ARGS__; }     \
  namespace avx512 { __VA_ARGS__; }
#define ZSU_SELECT(kernel) ::zsu::select_kernel(portable::kernel, avx2::kernel, avx512::kernel)
#define ZSU_DECLARE_NARROW(...)       \
  namespace portable { __VA_ARGS__; } \
  namespace avx2 { __VA_ARGS__; }
#define ZSU_SELECT_NARROW(kernel) \
  ::zsu::select_kernel(portable::kernel, avx2::kernel, avx2::kernel)
#else
#define ZSU_DECLARE(...) namespace portable { __VA_ARGS__; }
#define ZSU_SELECT(kernel) ::zsu::select_kernel(portable::kernel)
#define ZSU_DECLARE_NARROW(...) ZSU_DECLARE(__VA_ARGS__)
#define ZSU_SELECT_NARROW(kernel) ZSU_SELECT(kernel)
#endif
// clang-format on
