// The size of a compressed frame, without a log line: for the format builders, which log nothing.
#pragma once

#include <cstdint>
#include <optional>

namespace mcnr {

// The bytes of an NV12 frame of width x height in the KOMP layout of the platform's DMA library;
// nothing when the library cannot size it (its rounded width or height beyond 16 bits among them).
std::optional<uint32_t> nv12_komp_frame_size(uint32_t width, uint32_t height);

}  // namespace mcnr
