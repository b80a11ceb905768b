#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace mcnr::scene {

// Fills `frame` with the part of an endless landscape, seen from above, that starts at (left, top).
void draw_landscape(const Frame& frame, int64_t left, int64_t top);

}  // namespace mcnr::scene
