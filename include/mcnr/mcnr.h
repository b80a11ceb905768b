// MCNR: motion-compensated temporal noise reduction for video. Includes the whole interface.
#pragma once

// Foundation
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/buf_desc_grp.h>
#include <mcnr/foundation/dma_app.h>
#include <mcnr/foundation/dma_frame_prop.h>
#include <mcnr/foundation/dma_transfer.h>
#include <mcnr/foundation/image.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/foundation/image_plane.h>
#include <mcnr/foundation/image_roi_split.h>
#include <mcnr/foundation/image_tensor.h>
#include <mcnr/foundation/mcnr_thread_pool.h>
#include <mcnr/foundation/mv.h>
#include <mcnr/foundation/mv_ds_4x_median.h>
#include <mcnr/foundation/zentara_contig_alloc.h>
#include <mcnr/foundation/zr_appv1_kompdma.h>
#include <mcnr/foundation/zr_atomic.h>
#include <mcnr/foundation/zr_log.h>
#include <mcnr/foundation/zr_opt_mem.h>
#include <mcnr/foundation/zr_os.h>
#include <mcnr/foundation/zr_thread_group.h>

// Filter
#include <mcnr/filter/mcnr_algo_image_pad.h>
#include <mcnr/filter/mcnr_algo_main_ctrl_mgr.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_ref.h>
#include <mcnr/filter/mcnr_algo_main_ds_sad_32x32_zsu.h>
#include <mcnr/filter/mcnr_ctrls.h>
#include <mcnr/filter/mcnr_ret.h>

// Engine
#include <mcnr/engine/mbi.h>
#include <mcnr/engine/mbi_fmt_def.h>
#include <mcnr/engine/mcnr_algo_api.h>
#include <mcnr/engine/mcnr_algo_ds_4x.h>
#include <mcnr/engine/mcnr_crc.h>
#include <mcnr/engine/mcnr_ctrls.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/engine/mcnr_roi_split.h>

// Service
#include <mcnr/service/vpp_svc_mcnr.h>
#include <mcnr/service/vpp_svc_mcnr_tuning.h>
#include <mcnr/service/vpp_svc_tuning.h>
#include <mcnr/service/vpp_svc_types.h>
#include <mcnr/service/vpp_svc_utils.h>
