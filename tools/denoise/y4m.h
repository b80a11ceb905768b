// YUV4MPEG2 streams of 8-bit 4:2:0 frames, as ffmpeg writes them with `-f yuv4mpegpipe`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace mcnr::denoise {

// What went wrong, in words for the user; empty when nothing did.
using Error = std::string;

// The largest width or height a header may give. Larger sizes are certainly no video, and their
// products could overflow.
constexpr int kMaxY4mDimension = (1 << 16) - 1;

struct Y4mHeader {
  std::string line;  // The whole header line without its line break, so that every tag is kept.
  int width = 0;
  int height = 0;
  std::string chroma;  // The value of the C tag, "420jpeg" when the header has none.
};

// Reads and parses the header line. A bad header gives an Error naming what is wrong with it.
Error read_y4m_header(FILE* in, Y4mHeader* header);

// Whether the frames are 8-bit 4:2:0, whatever the chroma siting.
bool is_y4m_420(const Y4mHeader& header);

// Bytes of one planar frame: Y, then U, then V, each subsampled plane rounded up.
size_t y4m_frame_bytes(int width, int height);

enum class Y4mRead {
  kFrame,     // A whole frame was read.
  kEnd,       // The stream ended between frames.
  kCutOff,    // The stream ended inside a frame.
  kBadFrame,  // What stands where a frame should start is not a frame header.
  kError,     // Reading failed; errno tells why.
};

// Reads the next frame, with its FRAME line, into `bytes` (y4m_frame_bytes of them), or its first
// bytes into `head` and the rest into `tail`. Parameters of a frame line are skipped.
Y4mRead read_y4m_frame(FILE* in, uint8_t* bytes, size_t size);
Y4mRead read_y4m_frame(FILE* in, std::span<uint8_t> head, std::span<uint8_t> tail);

// These return false when writing failed; errno tells why. A frame is `bytes`, or `head` and then
// `tail`.
bool write_y4m_header(FILE* out, const Y4mHeader& header);
bool write_y4m_frame(FILE* out, const uint8_t* bytes, size_t size);
bool write_y4m_frame(FILE* out, std::span<const uint8_t> head, std::span<const uint8_t> tail);

}  // namespace mcnr::denoise
