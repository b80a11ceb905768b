// Reading, filtering and writing a clip at once: the reader converts frames to NV12 on a thread of
// its own, the calling thread filters them, and a writer thread converts and writes the results.
#pragma once

#include "denoise/files.h"
#include "denoise/frame.h"
#include "denoise/progress.h"
#include "denoise/service.h"
#include "denoise/y4m.h"

namespace mcnr::denoise {

struct Clip {
  Input* input;
  const Y4mHeader* header;
  Nv12Layout layout;
};

struct Outcome {
  Error error;
  // The reader may still wait for input that will never be used: the process must end at once,
  // without waiting for it.
  bool reader_stuck = false;
};

// A clip that ends inside a frame, or with something that is no frame, still has the frames
// before it written, and reports an error. Any other failure leaves the output as far as it got.
Outcome denoise_clip(const Clip& clip, Filter& filter, Output& output, Progress& progress);

}  // namespace mcnr::denoise
