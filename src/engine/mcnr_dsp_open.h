// What the engine's open, close, scratch sizes and low-power mode share: the alignments every
// frame size meets, the plan of an open, the two flags an open stream is known by, and the
// teardown that close and the undo of a failed open both run.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/mcnr_dsp.h"
#include "foundation/os/align.h"

namespace mcnr {

// The engine's frames serve three consumers, the DMA, the filter and the optical flow, so every
// size is aligned to the largest of their alignments.
constexpr uint32_t kAlgoSizeAlignment = 8;
constexpr uint32_t kAlgoStrideAlignment = 128;

inline uint32_t largest_width_alignment() {
  return std::max(
      {mcnr_dma_get_width_alignment(), kAlgoSizeAlignment, mcnr_ofe_get_width_alignment()});
}
inline uint32_t largest_stride_alignment() {
  return std::max(
      {mcnr_dma_get_stride_alignment(), kAlgoStrideAlignment, mcnr_ofe_get_stride_alignment()});
}
inline uint32_t largest_height_alignment() {
  return std::max(
      {mcnr_dma_get_height_alignment(), kAlgoSizeAlignment, mcnr_ofe_get_height_alignment()});
}

// The optical-flow worker's stack, at the start of scratch buffer 1 while a stream is open.
constexpr uint32_t kOfeThreadStackSize = 32768;

// Regions of scratch buffer 1 start on pages, so rows of a 128-byte-aligned buffer start on
// vectors.
constexpr uint32_t kRegionAlignment = 4096;
constexpr uint32_t kNumAlgoOut = 2;    // Internal outputs, beside the one internal input.
constexpr uint32_t kNumOfeFrames = 2;  // Frame k of a sequence is searched in the k & 1st.

// The bytes that a region of `bytes` takes, up to the next region's start.
inline uint32_t region_bytes(uint32_t bytes) { return align_up(bytes, kRegionAlignment); }

// Scratch buffer 1 from its start: the worker's stack, the internal input and outputs, and the
// combined motion info, each region from a page on.
inline uint64_t algo_params_bytes(uint32_t frame_bytes, uint32_t mbi_bytes) {
  return kOfeThreadStackSize + (1 + kNumAlgoOut) * uint64_t{region_bytes(frame_bytes)} +
         region_bytes(mbi_bytes);
}

// The stream holds a DMA session: its input or its output is compressed.
inline bool is_komp_en(const mcnr_open_params_t& params) {
  return image_fmt_is_komp(params.in_fmt) || image_fmt_is_komp(params.out_fmt);
}

// The stream searches motion itself and holds an optical-flow session.
inline bool is_ofe_en(const mcnr_open_params_t& params) { return params.gen_mbi != 0; }

// The sizes every consumer of the stream's frames agrees on; the names are those of the log.
struct Geometry {
  uint32_t algo_aligned_width;
  uint32_t max_aligned_width;
  uint32_t ofe_aligned_width;
  uint32_t ofe_aligned_stride;
  uint32_t dma_aligned_width;
  uint32_t aligned_stride;
  uint32_t algo_aligned_height;
  uint32_t max_aligned_height;
  uint32_t ofe_aligned_height;
  uint32_t ofe_aligned_scanlines;
  uint32_t dma_aligned_height;
  uint32_t aligned_scanlines;
};

// What an open derives from its parameters before it builds anything.
struct OpenPlan {
  bool komp_en;
  bool ofe_en;
  bool komp_in;
  Geometry geometry;
  image_fmt_desc_t frame_desc;  // Of the internal frames.
  image_fmt_desc_t komp_desc;   // Of a compressed frame; empty without the KOMP flag.
  mbi_fmt_desc_t mbi_desc;      // Of the combined motion info; empty without optical flow.
};

// Refuses parameters outside the engine's limits, with a line that says which.
int verify_open_params(const mcnr_open_params_t& params);

// Derives the flags, the geometry and the descriptors of the internal objects of an open.
int plan_open(const mcnr_open_params_t& params, OpenPlan* plan);

// Destroys the internal frames and the combined motion info, ends the optical-flow worker once a
// pass still running on it is done, and clears its stack.
void close_algo_and_thread_params(mcnr_ctx* ctx);

// Destroys the optical-flow frames and motion-info objects.
void close_ofe_params(mcnr_ctx* ctx);

}  // namespace mcnr
