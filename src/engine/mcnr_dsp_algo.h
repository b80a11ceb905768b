// The filtering step: one frame of a stream and its motion info into the caller's output, through
// the engine's internal frames wherever the caller's frames cannot be used in place.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/foundation/image.h>

#include <cstdint>

namespace mcnr {

// The options of one processing call, which every motion path hands on to the filtering step.
struct mcnr_process_params_t {
  int roi_en;  // Not 0: filter only the rectangle of roi_split_params; the rest is the input.
  const mcnr_roi_split_params_t* roi_split_params;  // Read only when roi_en is not 0.
};

// Whether the filter can read or write `image` where it lies: a linear NV12 frame of whole 8x8
// blocks whose luma rows start on the vector unit's alignment. NV21 frames are not: the filter
// takes NV12 only, so they pass through the internal frames, which carry their chroma bytes in
// the order they come.
bool is_compliant_with_algo_req(const image_t& image);

// Filters `in` as frame ctx->cnt of the sequence into `out`: decodes or copies it into the
// internal input frame when it cannot be read in place, runs the algorithm, composes the region of
// interest when params->roi_en asks for it, and encodes or copies the result into `out` when the
// algorithm could not write there. `mbi` may be null for frame 0. `in` is only read. No argument
// is tested: the frame pipeline refuses null frames before. Returns MCNR_OK or the failing step's
// code; after a failure `out` holds no defined content.
int algo_process(mcnr_ctx_t ctx, const image_t* in, const mbi_t* mbi,
                 const mcnr_process_params_t* params, image_t* out);

}  // namespace mcnr
