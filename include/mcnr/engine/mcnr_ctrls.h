// The engine's control set. It holds the filter's controls, which are described with their record
// in <mcnr/filter/mcnr_ctrls.h>.
#pragma once

#include <mcnr/filter/mcnr_ctrls.h>

typedef struct mcnr_ctrls_t {
  mcnr_algo_ctrls_t algo_ctrls;
} mcnr_ctrls_t;
