// The formats in which a plug-in lists its tunables and takes new values for them. Both are
// little-endian.
#pragma once

#include <assert.h>
#include <stdint.h>

// 16 fraction bits: 0x10000 is 1.0.
typedef int32_t FIXED16P16_t;

typedef uint8_t t_EVppSvcTuningType;
enum {
  VPP_SVC_TUNING_TYPE_FIXED16P16 = 0,
  VPP_SVC_TUNING_TYPE_U32 = 1,
  VPP_SVC_TUNING_TYPE_S32 = 2,
};

typedef union t_UVppSvcTuningValue {
  uint32_t U32;
  int32_t S32;
  FIXED16P16_t FIXED16P16;
} t_UVppSvcTuningValue;

typedef struct t_StVppSvcTuningDef {
  char pcId[200];  // The name, filled up with zeros.
  uint32_t u32Id;
  t_EVppSvcTuningType eType;
  uint8_t reserved[3];
  t_UVppSvcTuningValue min;  // The advised range of each value. It is not enforced.
  t_UVppSvcTuningValue max;
  uint32_t u32Count;  // The number of values.
} t_StVppSvcTuningDef;

static_assert(sizeof(t_StVppSvcTuningDef) == 220, "A row of the tuning table is a format");

// A tuning buffer is 32-bit words: a count, then so many records back to back. Each body below
// goes on beyond its first word.

typedef struct vpp_svc_hdr_t {
  uint32_t u32Id;
  uint32_t u32Len;  // The number of values.
} vpp_svc_hdr_t;

typedef struct vpp_svc_systuneparam_t {
  vpp_svc_hdr_t hdr;
  uint32_t u32Bdy[1];  // The values.
} vpp_svc_systuneparam_t;

typedef struct vpp_svc_systune_t {
  uint32_t u32NumTuneParams;
  uint32_t u32Bdy[1];  // The records.
} vpp_svc_systune_t;
