// mcnr-scene: the generated clip as YUV4MPEG2 files, and how far one clip is from another.
//
//   mcnr-scene [--size WxH] [--frames N] [--sigma S] CLEAN NOISY
//   mcnr-scene --psnr REFERENCE CLIP
#include <cmath>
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

constexpr double kUnchanged = 100;  // dB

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

bool parse_request(int argc, char** argv, Request* request) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--psnr") {
      request->psnr = true;
    } else if (arg == "--size" && has_value) {
      if (std::sscanf(argv[++i], "%dx%d", &request->width, &request->height) != 2) return false;
    } else if (arg == "--frames" && has_value) {
      request->frames = std::atoi(argv[++i]);
    } else if (arg == "--sigma" && has_value) {
      request->sigma = std::atoi(argv[++i]);
    } else if (arg.starts_with("--")) {
      return false;
    } else {
      request->files.emplace_back(arg);
    }
  }
  return request->files.size() == 2 && request->width > 0 && request->height > 0 &&
         request->width % 2 == 0 && request->height % 2 == 0 && request->frames >= 0 &&
         request->sigma >= 0 && request->sigma <= 255;
}

int fail(const Error& error) {
  std::fprintf(stderr, "mcnr-scene: %s\n", error.c_str());
  return EXIT_FAILURE;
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
      if (i == 1) add_noise(picture.frame(), request.sigma, index);
      denoise::nv12_to_i420(picture.bytes.data(), layout, planar.data());
      if (!denoise::write_y4m_frame(writers[i].file, planar.data(), planar.size())) {
        error = "cannot write " + writers[i].name;
      }
    }
  }
  for (Writer& writer : writers) {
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
    const denoise::Y4mRead first = read(clips[0]), second = read(clips[1]);
    if (first != second) return "the clips differ in length";
    if (first == denoise::Y4mRead::kEnd) break;
    if (first != denoise::Y4mRead::kFrame) return "a clip cannot be read";
    // Only the luma plane is measured, and it comes first.
    const auto luma = [&](Reader& clip) {
      return Frame{clip.frame.data(), nullptr, header.width, header.height, header.width};
    };
    // An unchanged frame counts as 100 dB, so that the mean stays finite.
    sum += std::min(luma_psnr(luma(clips[0]), luma(clips[1])), kUnchanged);
  }
  for (Reader& clip : clips) std::fclose(clip.file);
  if (frames == 0) return "the clips have no frames";
  std::printf("%.2f dB\n", sum / frames);
  return {};
}

}  // namespace
}  // namespace mcnr::scene

int main(int argc, char** argv) {
  mcnr::scene::Request request;
  if (!mcnr::scene::parse_request(argc, argv, &request)) {
    std::fputs(mcnr::scene::kUsage, stderr);
    return 2;
  }
  const mcnr::denoise::Error error = request.psnr ? print_psnr(request) : write_clips(request);
  return error.empty() ? EXIT_SUCCESS : mcnr::scene::fail(error);
}
