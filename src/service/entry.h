// The trace lines of the entry points, which open and close each of them.
#pragma once

#include "foundation/os/log.h"

#define SVC_ENTER() ZR_LOG_LOW("%s: Enter\n", __func__)
#define SVC_EXIT() ZR_LOG_LOW("%s: Exit\n", __func__)

// Leaves an entry point with `result` after a null handle or record, which is refused before
// anything else is done.
#define SVC_REFUSE_NULL(what, result) \
  (ZR_LOG_LOW("%s: NULL " what "\n", __func__), SVC_EXIT(), (result))
