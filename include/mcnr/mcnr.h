// MCNR: motion-compensated temporal noise reduction for video. Includes the whole interface.
#pragma once

// Foundation
#include <mcnr/foundation/zr_log.h>

// Compressed frames

// Filter
#include <mcnr/filter/mcnr_algo_image_pad.h>
#include <mcnr/filter/mcnr_algo_main_ctrl_mgr.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>
#include <mcnr/filter/mcnr_ctrls.h>
#include <mcnr/filter/mcnr_ret.h>

// Engine
#include <mcnr/engine/mbi.h>
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_algo_ds_4x.h>
#include <mcnr/engine/mcnr_crc.h>

// Service
#include <mcnr/service/vpp_svc_mcnr.h>
#include <mcnr/service/vpp_svc_mcnr_tuning.h>
#include <mcnr/service/vpp_svc_tuning.h>
#include <mcnr/service/vpp_svc_types.h>
