// The records that the video post-processing (VPP) service exchanges with a plug-in.
#pragma once

#include <stdint.h>

typedef void* vpp_func_hndl_t;

// Frames

typedef int32_t vpp_svc_pixel_fmt_t;
enum {
  PIXEL_FMT_NV12 = 0,
  PIXEL_FMT_NV21 = 1,
  PIXEL_FMT_YU12 = 2,
  PIXEL_FMT_YV12 = 3,
  PIXEL_FMT_P010 = 4,
  PIXEL_FMT_NV12_KOMP = 5,
  PIXEL_FMT_NV21_KOMP = 6,
  PIXEL_FMT_TP10_KOMP = 7,
};

// Passed from input to output; it does not change the filtering.
typedef int32_t vpp_svc_field_fmt_t;
enum { FIELD_FMT_PROGRESSIVE = 0 };

// The plane entries that a linear and a compressed frame have.
enum { PLANE_ID_NUM = 3, KOMP_PLANE_ID_NUM = 4 };

enum { VPP_SVC_MAX_BUFFERS = 4 };

typedef struct vpp_svc_buffer_attribute_t {
  uint32_t index;
  uint32_t offset;
  uint32_t plane_stride[KOMP_PLANE_ID_NUM];
  uint32_t plane_sizebytes[KOMP_PLANE_ID_NUM];
  uint32_t komp_stats;  // The service's own.
} vpp_svc_buffer_attribute_t;

typedef struct vpp_svc_raw_buffer_t {
  uint8_t* user_data;
  int user_dataLen;  // Bytes.
} vpp_svc_raw_buffer_t;

// Frames of one size and layout. In linear frames the luma plane has plane_sizebytes[0] bytes in
// whole rows of plane_stride[0], both of bufferattributes[0]; the chroma plane follows at once,
// with the same stride. The layout of compressed frames follows from their size.
typedef struct vpp_svc_frame_group_descriptor_t {
  uint16_t width;
  uint16_t height;
  vpp_svc_pixel_fmt_t pixelformat;
  vpp_svc_field_fmt_t fieldformat;
  uint16_t numbuffers;  // Frames in the group; at most pixel_dataLen.
  vpp_svc_buffer_attribute_t bufferattributes[VPP_SVC_MAX_BUFFERS];  // One per entry of pixel_data.
  vpp_svc_raw_buffer_t* pixel_data;
  int pixel_dataLen;  // Entries of pixel_data, 1 to VPP_SVC_MAX_BUFFERS.
} vpp_svc_frame_group_descriptor_t;

// A stream's frames. Only the first three fields matter here: each frame group brings its layout.
typedef struct vpp_svc_frame_props_t {
  uint16_t width;
  uint16_t height;
  vpp_svc_pixel_fmt_t pixelformat;
  uint32_t stride;
  uint32_t scanlines;
  vpp_svc_field_fmt_t fieldformat;
  uint32_t frame_size_bytes;
} vpp_svc_frame_props_t;

// The plug-in's place in the service's pipeline, which this one never looks into.
typedef struct pipeline_block_t pipeline_block_t;

// Noise reduction

typedef uint32_t vpp_svc_nr_op_mode_t;
enum {
  NR_MODE_PASSTHROUGH = 0,  // Changes nothing: filtering goes on at the strength in force.
  NR_MODE_MANUAL = 1,       // The strength follows `level`.
  NR_MODE_AUTO = 2,  // The strength follows the measured noise. A stream starts in this mode.
  NR_MODE_NUM = 3,
};

typedef struct vpp_svc_nr_params_t {
  uint32_t update_flags;  // Not 0: apply the mode, the level and the instance's tunings.
  vpp_svc_nr_op_mode_t mode;
  uint32_t level;  // 0 to 100; more counts as 100.
} vpp_svc_nr_params_t;

// With roi_en set, only the rectangle is filtered, and a line of the given width and colour marks
// its border: Y, then the two chroma bytes in the frame's order (U, V for NV12, V, U for NV21).
typedef struct vpp_svc_gen_params_t {
  uint16_t roi_en;
  uint16_t roi_x_tl;
  uint16_t roi_y_tl;
  uint16_t roi_x_br;
  uint16_t roi_y_br;
  uint16_t transit_reg_wid;
  uint8_t transit_reg_yval;
  uint8_t transit_reg_c1val;
  uint8_t transit_reg_c2val;
} vpp_svc_gen_params_t;

enum { VPP_FUNC_STATE_UNINIT = 0, VPP_FUNC_STATE_RUNNING = 1 };

// The service keeps one per stream from call to call.
typedef struct nr_ctx_t {
  uint32_t state;  // Whether a sequence is running. 0 before the first call, then the plug-in's.
  uint32_t count;  // The service's own.
  vpp_svc_gen_params_t gen_params;
} nr_ctx_t;

// Resources

// A scratch buffer, given by its address or, where that is null, by a file descriptor, which the
// library then maps itself.
typedef struct vpp_pers_buf_t {
  int32_t hndl;  // The file descriptor, or -1.
  void* va;
  uint64_t pa;  // Not read.
  uint32_t size;
  uint32_t offset;  // Not applied (see vpp_svc_set_scratch_bufs_mcnr).
} vpp_pers_buf_t;

typedef struct vpp_svc_inout_buf_req_t {
  uint32_t input;
  uint32_t input_meta;
  uint32_t output;
  uint32_t output_meta;
} vpp_svc_inout_buf_req_t;

// Only the size changes what this plug-in needs.
typedef struct usecase_info_t {
  uint32_t processing_flags;
  uint16_t height;
  uint16_t width;
  vpp_svc_pixel_fmt_t pixel_fmt;
  uint32_t frame_rate;
  uint32_t frm_rate_stats;
  uint32_t roi_en;
} usecase_info_t;

typedef struct perf_requirements_t {
  uint32_t mips;
  uint64_t max_bw_Bps;
  uint32_t percent_usage;
  uint32_t dma_en;
  uint32_t dma_core_clk;  // This and the next two count only with dma_en.
  uint64_t dma_int_bw;
  uint64_t dma_ext_bw;
} perf_requirements_t;

// Power

typedef int32_t vpp_svc_dcvs_mode_t;
enum { DCVS_OFF = 0, DCVS_ADJUST_UP_DOWN = 1, DCVS_ADJUST_ONLY_UP = 2 };

typedef int32_t vpp_svc_dcvs_vcorner_t;
enum {
  DCVS_VCORNER_DISABLE = 0,
  DCVS_VCORNER_SVS2 = 1,
  DCVS_VCORNER_SVS = 2,
  DCVS_VCORNER_SVSPLUS = 3,
  DCVS_VCORNER_NOM = 4,
  DCVS_VCORNER_NOMPLUS = 5,
  DCVS_VCORNER_TURBO = 6,
  DCVS_VCORNER_TURBOPLUS = 7,
};

typedef int32_t pwrLib_AttributeID;
enum {
  MINIMUM_DSP_MHZ = 0,
  MINIMUM_BUS_MHZ = 1,
  LATENCY_TOLERANCE = 2,  // Microseconds.
  CLOCK_PRESET_MODE = 3,
  RESERVE_ZSU_UNITS = 4,
  RESERVED_ENUM_0 = 5,
  DISABLE_ZSU_USAGE = 6,
  DEFAULT_ZSU_MODE = 7,
  DSP_TOTAL_MCPS = 8,
  DSP_MCPS_PER_THREAD = 9,
  PEAK_BUS_BANDWIDTH_MBPS = 10,
  BUS_USAGE_PERCENT = 11,
  AUDIO_MPPS_EVICTION_THRESHOLD_1_STREAMING_ZSU = 12,
  AUDIO_MPPS_EVICTION_THRESHOLD_2_STREAMING_ZSU = 13,
};

typedef struct pwrLib_Attribute {
  pwrLib_AttributeID ID;
  int32_t value;
} pwrLib_Attribute;
