// What sessions and optical-flow handles hold.
#pragma once

#include <mcnr/platform/ofe.h>

#include <cstddef>
#include <cstdint>

#include "ofe/crew.h"
#include "ofe/grid.h"
#include "ofe/pyramid.h"
#include "ofe/search.h"

namespace ofe {

constexpr int kMaxMemory = 16;
constexpr int kMaxHandles = 4;
constexpr int kMaxImages = 8;
constexpr size_t kMaxHandleBytes = size_t{16} << 20;

}  // namespace ofe

struct ofeSessionRecord {
  ofeSessionCallback callback;  // Kept for the interface: nothing calls it.
  void* user_data;
  ofeConfigSession config;
  bool started;
  ofeMem* memory[ofe::kMaxMemory];
  ofeHandle handles[ofe::kMaxHandles];
};

namespace ofe {

// A frame's pyramid, and the image it was built from while that is known to be unchanged.
struct Analysis {
  Pyramid pyramid;
  const ofeImage* image;
};

}  // namespace ofe

struct ofeHandleRecord {
  ofeSession session;
  ofeImageInfo layout;
  bool stats_enabled;
  ofe::Vec range;
  ofe::Grid grid;
  ofeImage* images[ofe::kMaxImages];

  // The pyramids and the arrays below lie in this one block.
  uint8_t* memory;
  size_t memory_bytes;
  ofe::Analysis analyses[2];
  ofe::Analysis* last_second;  // That of the last pass's second image.
  ofe::Vec* coarse;            // Per block.
  ofe::Vec* previous;          // Per block, the vectors of the last pass.
  bool previous_valid;
  ofe::BlockResult* results;  // Per block.
  int* compared;              // Per job of the fine step, vectors compared at full size.
  uint8_t* scratch;           // Per thread.
  size_t scratch_bytes;
  int last_compared;  // Vectors compared at full size in the last pass.

  ofe::Crew crew;
};
