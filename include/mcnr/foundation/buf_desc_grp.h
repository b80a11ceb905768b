// Groups of buffer descriptors, built, mapped, unmapped and torn down as one.
#pragma once

#include <mcnr/foundation/buf_desc.h>

MCNR_BEGIN_DECLS

typedef struct buf_desc_grp_t {
  buf_desc_t* desc;  // A heap array that the group owns.
  uint32_t num_desc;
} buf_desc_grp_t;

// What one buffer of a group needs.
typedef struct buf_desc_grp_alloc_req_t {
  uint32_t size;
} buf_desc_grp_alloc_req_t;

MCNR_END_DECLS
