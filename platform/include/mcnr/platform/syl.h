// The platform's log, buffer mapping and cycle counter. Every function may be called from any
// thread.
#pragma once

#include <mcnr/platform/api.h>
#include <stddef.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// A service that a platform may lack. Its address is then null: test it before each call.
#define SYL_OPTIONAL MCNR_API __attribute__((weak))

#define SYL_PRINTF(format_index) __attribute__((format(printf, (format_index), (format_index) + 1)))

// Log

// Set in a level to say that the message is subject to the run-time filter.
#define SYL_LEVEL_RUNTIME 0x80000000u

// Prints a formatted text as one line.
MCNR_API void SYL_debug(const char* text, int level, const char* file, int line);

SYL_OPTIONAL SYL_PRINTF(4) void SYL_debug_v2(int level, const char* file, int line,
                                             const char* format, ...);

// As SYL_debug_v2, for the levels that the run-time filter lets through.
SYL_OPTIONAL SYL_PRINTF(4) void SYL_debug_runtime(int level, const char* file, int line,
                                                  const char* format, ...);

// Sets the run-time filter: bit n of `mask` lets level n through. Returns 0, or -1 for a list of
// files, by which this platform does not filter.
SYL_OPTIONAL int SYL_setNOTARuntimeLoggingParams(unsigned int mask, const char* const* files,
                                                 unsigned int num_files);

// Mapping

enum { SYL_PROT_READ = 1, SYL_PROT_WRITE = 2 };

#define SYL_MAP_FAILED ((void*)-1)

// Maps `size` bytes of `fd` from `offset` on, shared with its other users. `address` is a hint and
// `flags` is 0. Returns SYL_MAP_FAILED on failure, as for a file that is shorter than the range.
SYL_OPTIONAL void* SYL_mmap(void* address, size_t size, int prot, int flags, int fd, long offset);

// Returns 0 or an error.
SYL_OPTIONAL int SYL_munmap(void* address, size_t size);

// Timing

MCNR_API uint64_t SYL_perf_get_pcycles(void);

MCNR_END_DECLS
