// Tunables by the names and in the units of the library's own table, astMcnrTuningParams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "denoise/options.h"

namespace mcnr::denoise {

// Makes a tuning buffer (vpp_svc_systune_t) of the tunables in the order given: a record count,
// then per tunable its identifier, its number of values and the values. A name is taken with or
// without its MCNRTUNE_ prefix, in any case; gains are decimals. Each value must lie in the range
// the table advertises.
Error make_tuning_buffer(const std::vector<Tune>& tunes, std::vector<uint32_t>* words);

// One line per tunable: its name, how many values it takes, and their range.
void print_tunings(FILE* out);

}  // namespace mcnr::denoise
