/*
 * Forwards the cycle count query to nuko_get_core_pcycles, result unchanged.
 */
#include <mcnr/platform/nuko.h>
#include <mcnr/platform/syl.h>

uint64_t SYL_perf_get_pcycles() { return nuko_get_core_pcycles(); }
