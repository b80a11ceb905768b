// mcnr-scene: the generated clip as YUV4MPEG2 files, and how far one clip is from another.
//
//   mcnr-scene [--size WxH] [--frames N] [--sigma S] CLEAN NOISY
//   mcnr-scene --psnr REFERENCE CLIP
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "denoise/frame.h"
#include "denoise/y4m.h"
#include "scene/scene.h"

namespace mcnr::scene {
namespace {

using denoise::Error;

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
// This caps every frame, not just unchanged ones: a single sample off by 1 in 1920x1080 gives
// 111.3 dB, which also counts as 100.
constexpr double kUnchanged = 100;  // dB
constexpr int kMaxSigma = 255;      // As add_noise takes it.
// The clip's reader takes sizes up to its limit, and NV12 takes even ones.
constexpr int kMaxSize = denoise::kMaxY4mDimension & ~1;
// An Nv12Layout counts a frame's bytes in 32 bits.
constexpr uint64_t kMaxFrameBytes = UINT32_MAX;

struct Request {
  int width = 640;
  int height = 360;
  int frames = 30;
  int sigma = 10;
  bool psnr = false;
  std::vector<std::string> files;
};

constexpr char kUsage[] =
    "Usage: mcnr-scene [--size WxH] [--frames N] [--sigma S] CLEAN NOISY\n"
    "       mcnr-scene --psnr REFERENCE CLIP\n"
    "The first writes the scene, 640x360 in 30 frames unless told otherwise, and the same with\n"
    "noise of standard deviation S (10) added. The second prints the mean luma PSNR of CLIP.\n";

// Whether the whole of `text` is a number that an int holds.
bool parse_number(std::string_view text, int* value) {
  // from_chars skips no spaces and takes no plus sign, and the test of `end` refuses trailing
  // text, so "30x" fails. A number too large for an int comes back as an error.
  const auto [end, error] = std::from_chars(text.begin(), text.end(), *value);
  return !text.empty() && error == std::errc{} && end == text.end();
}

bool is_size(int value) { return value > 0 && value <= kMaxSize && value % 2 == 0; }

Error parse_size(std::string_view text, Request* request) {
  const size_t x = text.find('x');
  // Both stay unset until parsed; the || chain stops at the first failure, so is_size never reads
  // an unset one.
  int width, height;
  if (x == std::string_view::npos || !parse_number(text.substr(0, x), &width) ||
      !parse_number(text.substr(x + 1), &height) || !is_size(width) || !is_size(height)) {
    return "--size takes WxH, even numbers from 2 to " + std::to_string(kMaxSize);
  }
  // Each side may pass alone and the frame still be too large: 65534x65534 needs about 6.4 billion
  // bytes. The cast comes first because width times height can already overflow an int.
  if (uint64_t(width) * height * 3 / 2 > kMaxFrameBytes) {
    return "--size: a frame of " + std::string{text} + " does not fit in 4 GiB";
  }
  request->width = width;
  request->height = height;
  return {};
}

Error parse_frames(std::string_view text, Request* request) {
  if (!parse_number(text, &request->frames) || request->frames < 0) {
    return "--frames takes a whole number, 0 or more";
  }
  return {};
}

Error parse_sigma(std::string_view text, Request* request) {
  if (!parse_number(text, &request->sigma) || request->sigma < 0 || request->sigma > kMaxSigma) {
    return "--sigma takes a whole number from 0 to " + std::to_string(kMaxSigma);
  }
  return {};
}

// An option that takes a value. Its parser stores the value in the request and returns an empty
// Error, or returns the message for the user.
struct Valued {
  std::string_view name;
  Error (*parse)(std::string_view, Request*);
};

constexpr Valued kValued[] = {
    {"--size", parse_size}, {"--frames", parse_frames}, {"--sigma", parse_sigma}};

// Whether the command line has one of the usage's forms, with values that are accepted. A value
// that is refused is named in `refused`, which a line of another form leaves empty.
bool parse_request(int argc, char** argv, Request* request, Error* refused) {
  // Options and file names may come in any order, and a repeated option overrides the earlier one.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    const auto valued = std::ranges::find(kValued, arg, &Valued::name);
    if (arg == "--psnr") {
      request->psnr = true;
    } else if (valued != std::end(kValued) && has_value) {
      *refused = valued->parse(argv[++i], request);
      if (!refused->empty()) return false;
    } else if (arg.starts_with("--")) {
      // Reached by unknown options and by a known one that stands last without its value.
      // `refused` is empty here, so main prints the usage.
      return false;
    } else {
      request->files.emplace_back(arg);
    }
  }
  return request->files.size() == 2;
}

int fail(const Error& error, int status = kFailed) {
  std::fprintf(stderr, "mcnr-scene: %s\n", error.c_str());
  return status;
}

struct Writer {
  FILE* file;
  std::string name;
};

Error write_clips(const Request& request) {
  const denoise::Y4mHeader header{"YUV4MPEG2 W" + std::to_string(request.width) + " H" +
                                  std::to_string(request.height) + " F25:1 Ip A1:1 C420jpeg"};
  Writer writers[2];
  for (int i = 0; i < 2; ++i) {
    writers[i] = {std::fopen(request.files[i].c_str(), "wb"), request.files[i]};
    if (!writers[i].file || !denoise::write_y4m_header(writers[i].file, header)) {
      return "cannot write " + writers[i].name;
    }
  }
  // A picture has no gaps between its rows, nor between its planes.
  const denoise::Nv12Layout layout{request.width, request.height, uint32_t(request.width)};
  Picture picture{request.width, request.height};
  std::vector<uint8_t> planar(denoise::y4m_frame_bytes(request.width, request.height));
  Error error;
  for (int index = 0; index < request.frames && error.empty(); ++index) {
    render(picture.frame(), index);
    for (int i = 0; i < 2 && error.empty(); ++i) {
      // The clean frame is already written, so the noise can go into the same picture. The next
      // render paints over it, and the frame number as seed gives each frame its own noise, the
      // same on every run.
      if (i == 1) add_noise(picture.frame(), request.sigma, index);
      denoise::nv12_to_i420(picture.bytes.data(), layout, planar.data());
      if (!denoise::write_y4m_frame(writers[i].file, planar.data(), planar.size())) {
        error = "cannot write " + writers[i].name;
      }
    }
  }
  for (Writer& writer : writers) {
    // Buffered bytes may only reach the file here, so a full disk can show up first in fclose. The
    // call stands before the test of `error` so that both files are closed even after a failure,
    // and the first error is kept.
    if (std::fclose(writer.file) != 0 && error.empty()) error = "cannot write " + writer.name;
  }
  return error;
}

struct Reader {
  FILE* file = nullptr;
  denoise::Y4mHeader header;
  std::vector<uint8_t> frame;
};

Error open_clip(const std::string& name, Reader* reader) {
  reader->file = std::fopen(name.c_str(), "rb");
  if (!reader->file) return "cannot open " + name;
  if (Error error = denoise::read_y4m_header(reader->file, &reader->header); !error.empty()) {
    return name + ": " + error;
  }
  reader->frame.resize(denoise::y4m_frame_bytes(reader->header.width, reader->header.height));
  return {};
}

Error print_psnr(const Request& request) {
  Reader clips[2];
  for (int i = 0; i < 2; ++i) {
    if (Error error = open_clip(request.files[i], &clips[i]); !error.empty()) return error;
  }
  const denoise::Y4mHeader& header = clips[0].header;
  if (header.width != clips[1].header.width || header.height != clips[1].header.height) {
    return "the clips differ in size";
  }
  double sum = 0;
  int frames = 0;
  for (;; ++frames) {
    const auto read = [](Reader& clip) {
      return denoise::read_y4m_frame(clip.file, clip.frame.data(), clip.frame.size());
    };
    // One frame is read from each clip before either result is judged, which keeps the clips in
    // step; a clip that ends first gives kEnd against kFrame.
    const denoise::Y4mRead first = read(clips[0]), second = read(clips[1]);
    if (first != second) return "the clips differ in length";
    if (first == denoise::Y4mRead::kEnd) break;
    if (first != denoise::Y4mRead::kFrame) return "a clip cannot be read";
    // Only the luma plane is measured, and it comes first.
    const auto luma = [&](Reader& clip) {
      // luma_psnr never touches chroma, so that pointer can be null. The Y plane has no gaps, so
      // its stride is the width.
      return Frame{clip.frame.data(), nullptr, header.width, header.height, header.width};
    };
    // An unchanged frame counts as 100 dB, so that the mean stays finite.
    sum += std::min(luma_psnr(luma(clips[0]), luma(clips[1])), kUnchanged);
  }
  for (Reader& clip : clips) std::fclose(clip.file);
  // Two clips that are only headers, as --frames 0 writes them, get here; the division below would
  // be 0 by 0.
  if (frames == 0) return "the clips have no frames";
  // The mean is taken over the decibel values of the frames, so frames of 100 and 40 dB give 70.00
  // dB.
  std::printf("%.2f dB\n", sum / frames);
  return {};
}

}  // namespace
}  // namespace mcnr::scene

int main(int argc, char** argv) {
  mcnr::scene::Request request;
  mcnr::denoise::Error refused;
  if (!mcnr::scene::parse_request(argc, argv, &request, &refused)) {
    // A refused value gets its own message, any other bad line the usage. Both exit with 2, while
    // failures during the work exit with 1.
    if (!refused.empty()) return mcnr::scene::fail(refused, mcnr::scene::kBadUsage);
    std::fputs(mcnr::scene::kUsage, stderr);
    return mcnr::scene::kBadUsage;
  }
  const mcnr::denoise::Error error = request.psnr ? print_psnr(request) : write_clips(request);
  return error.empty() ? EXIT_SUCCESS : mcnr::scene::fail(error);
}
