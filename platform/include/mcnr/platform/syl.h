// The platform's log, buffer mapping, cycle counter and power votes. Every function may be called
// from any thread.
#pragma once

#include <mcnr/platform/api.h>
#include <stdbool.h>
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

// Power and clocks
//
// A client votes for what it needs of the processor, the vector units, the bus and the pixel
// subsystem's DMA; the platform serves the sum of the votes in force. A host has no clocks to set:
// it checks each request and accepts it.

typedef enum SYL_power_request_type_t {
  SYL_power_set_mips_bw = 1,
  SYL_power_set_ZSU = 2,
  SYL_power_set_apptype = 3,
  SYL_power_set_DCVS = 5,
  SYL_power_set_DCVS_v2 = 7,
  SYL_power_set_pixss = 8,
} SYL_power_request_type_t;

enum { SYL_POWER_COMPUTE_CLIENT_CLASS = 4 };

enum { SYL_DCVS_ADJUST_UP_DOWN = 1, SYL_DCVS_ADJUST_ONLY_UP = 2 };

enum {
  SYL_DCVS_V2_ADJUST_UP_DOWN = 1,
  SYL_DCVS_V2_ADJUST_ONLY_UP = 2,
  SYL_DCVS_V2_POWER_SAVER_MODE = 4,
  SYL_DCVS_V2_POWER_SAVER_AGGRESSIVE_MODE = 8,
  SYL_DCVS_V2_PERFORMANCE_MODE = 16,
  SYL_DCVS_V2_DUTY_CYCLE_MODE = 32,
};

typedef enum SYL_dcvs_voltage_corner_t {
  SYL_DCVS_VCORNER_DISABLE = 0,  // As a bound: none.
  SYL_DCVS_VCORNER_SVS2 = 1,
  SYL_DCVS_VCORNER_SVS = 2,
  SYL_DCVS_VCORNER_SVS_PLUS = 3,
  SYL_DCVS_VCORNER_NOM = 4,
  SYL_DCVS_VCORNER_NOM_PLUS = 5,
  SYL_DCVS_VCORNER_TURBO = 6,
  SYL_DCVS_VCORNER_TURBO_PLUS = 7,
} SYL_dcvs_voltage_corner_t;

// A clock frequency is met by one at least as high.
enum { SYL_FREQ_AT_LEAST = 0 };

// Percentages are 0 to 100, latencies in microseconds. A value counts only with its `set_` flag.
typedef struct SYL_power_mips_bw_t {
  bool set_mips;
  uint32_t mipsPerThread;
  uint32_t mipsTotal;
  bool set_bus_bw;
  uint64_t bwBytePerSec;
  uint16_t busbwUsagePercentage;
  bool set_latency;
  int32_t latency;  // Not negative.
} SYL_power_mips_bw_t;

typedef struct SYL_power_zsu_t {
  bool power_up;
} SYL_power_zsu_t;

typedef struct SYL_power_dcvs_t {
  bool dcvs_enable;
  uint8_t dcvs_option;  // SYL_DCVS_ADJUST_UP_DOWN or SYL_DCVS_ADJUST_ONLY_UP.
} SYL_power_dcvs_t;

typedef struct SYL_dcvs_params_t {
  uint8_t target_corner;  // SYL_dcvs_voltage_corner_t, each of the three.
  uint8_t min_corner;
  uint8_t max_corner;
  uint32_t param1;
  uint32_t param2;
  uint32_t param3;
} SYL_dcvs_params_t;

typedef struct SYL_power_dcvs_v2_t {
  bool dcvs_enable;
  uint8_t dcvs_option;  // One of SYL_DCVS_V2_.
  bool set_latency;
  uint32_t latency;
  bool set_dcvs_params;
  SYL_dcvs_params_t dcvs_params;
} SYL_power_dcvs_v2_t;

typedef struct SYL_power_bus_bw_t {
  bool set_bus_bw;
  uint64_t bwBytePerSec;
  uint16_t busbwUsagePercentage;
} SYL_power_bus_bw_t;

typedef struct SYL_power_pixss_t {
  bool set_clk;
  uint32_t clkFreqHz;
  uint8_t freqMatch;  // SYL_FREQ_AT_LEAST.
  SYL_power_bus_bw_t dma_ext;
  SYL_power_bus_bw_t hcp_ext;
  SYL_power_bus_bw_t dma_int;
  SYL_power_bus_bw_t hcp_int;
} SYL_power_pixss_t;

// One request: the payload that its type names.
typedef struct SYL_power_request_t {
  SYL_power_request_type_t type;
  union {
    SYL_power_mips_bw_t mips_bw;
    SYL_power_zsu_t zsu;
    uint32_t apptype;  // SYL_POWER_COMPUTE_CLIENT_CLASS.
    SYL_power_dcvs_t dcvs;
    SYL_power_dcvs_v2_t dcvs_v2;
    SYL_power_pixss_t pixss;
  };
} SYL_power_request_t;

// Places the vote of `client`, which may be null. Returns 0, or -1 for a null or malformed request:
// an unknown type or value, a percentage above 100, a negative latency.
MCNR_API int SYL_power_set(void* client, const SYL_power_request_t* request);

// Sets the processor and bus clocks, in MHz, and the latency the program tolerates; 0 MHz asks for
// nothing and a latency of -1 tolerates any. Returns 0, or -1 for a negative clock or a latency
// below -1.
MCNR_API int SYL_power_request(int dsp_mhz, int bus_mhz, int latency_us);

MCNR_END_DECLS
