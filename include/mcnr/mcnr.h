// MCNR: motion-compensated temporal noise reduction for video. Includes the whole interface.
#pragma once

// Foundation
#include <mcnr/foundation/zr_log.h>
