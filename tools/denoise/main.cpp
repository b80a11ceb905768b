// mcnr-denoise: removes noise from a YUV4MPEG2 clip, driving the library as the video service does.
#include <mcnr/service/vpp_svc_mcnr.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "denoise/checks.h"
#include "denoise/files.h"
#include "denoise/options.h"
#include "denoise/pipeline.h"
#include "denoise/progress.h"
#include "denoise/service.h"
#include "denoise/tuning.h"

namespace mcnr::denoise {
namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
// Each frame in the file is preceded by this line, so frames_left counts it with the frame's
// bytes.
constexpr size_t kFrameLine = sizeof "FRAME\n" - 1;

// Returns the status so that callers can report and leave in one statement.
int fail(const Error& error, int status = kFailed) {
  std::fprintf(stderr, "mcnr-denoise: %s\n", error.c_str());
  return status;
}

int bad_usage(const Error& error) { return fail(error + " (see mcnr-denoise --help)", kBadUsage); }

// What a regular file has left, in frames; 0 when that cannot be known.
int64_t frames_left(const Input& input, const Y4mHeader& header) {
  struct stat file;
  const long position = std::ftell(input.file);
  // The position must be taken after the header has been read, so that only frames remain to be
  // counted. A pipe has no position and gives 0; an incomplete last frame is rounded away.
  if (fstat(fileno(input.file), &file) != 0 || !S_ISREG(file.st_mode) || position < 0) return 0;
  return (file.st_size - position) /
         int64_t(kFrameLine + y4m_frame_bytes(header.width, header.height));
}

int show_information(const Options& options) {
  if (options.help) std::fputs(kUsage, stdout);
  if (options.version) std::printf("mcnr-denoise %s\n", MCNR_VERSION);
  if (options.list_tunings) print_tunings(stdout);
  // Output is buffered, so a full disk or closed stream may only show up at the flush.
  return std::fflush(stdout) == 0 ? EXIT_SUCCESS : fail("cannot write standard output");
}

// Every check that needs only the header comes before the library is started.
Error check_clip(const Options& options, const Input& input, Y4mHeader* header) {
  // Comes first because opening the output truncates it, which would destroy the clip while it is
  // being read.
  if (is_same_file(input, options.output)) return "INPUT and OUTPUT are the same file";
  if (Error error = read_y4m_header(input.file, header); !error.empty()) {
    return input.name + ": " + error;
  }
  if (Error error = check_pixel_format(*header); !error.empty()) return input.name + ": " + error;
  if (Error error = check_frame_size(header->width, header->height); !error.empty()) {
    return input.name + ": " + error;
  }
  if (options.roi) return check_roi(*options.roi, header->width, header->height);
  return {};
}

int denoise(const Options& options, const FilterSettings& settings) {
  Input input;
  if (Error error = open_input(options.input, &input); !error.empty()) return fail(error);
  Y4mHeader header;
  if (Error error = check_clip(options, input, &header); !error.empty()) return fail(error);

  // Clip points at input and header, and Output refers to header, so both are declared before them
  // and outlive the whole run.
  const Clip clip{&input, &header, nv12_layout(header.width, header.height)};
  Filter filter;
  if (Error error = filter.start(clip.layout, settings); !error.empty()) return fail(error);
  // Creates nothing yet: a clip refused above, or a filter that fails to start, leaves an existing
  // output as it was.
  Output output{options.output, header};
  Progress progress{frames_left(input, header)};
  const Outcome outcome = denoise_clip(clip, filter, output, progress);
  if (outcome.reader_stuck) {
    // The reader waits on the input and holds it: nothing may be closed or freed under it.
    fail(outcome.error);
    // Unlike a return or std::exit, this runs no destructors and does not close the stdio streams.
    // The message is already out, since standard error is unbuffered.
    std::_Exit(kFailed);
  }
  // The filter is stopped and the input closed even when the clip failed. The clip's own error is
  // then reported ahead of one from stopping, as only one message is printed.
  const Error stopped = filter.stop();
  close_input(&input);
  if (!outcome.error.empty()) return fail(outcome.error);
  if (!stopped.empty()) return fail(stopped);
  return EXIT_SUCCESS;
}

int run(int argc, char** argv) {
  Options options;
  if (Error error = parse_options({argv + 1, argv + argc}, &options); !error.empty()) {
    return bad_usage(error);
  }
  // Help, version and the tuning list need no clip, so they are answered before the tunings are
  // parsed or a file is opened.
  if (wants_information(options)) return show_information(options);

  FilterSettings settings{options.level, options.roi, {}};
  // A bad tuning counts as a usage error, status 2, whereas failures inside denoise end with
  // status 1.
  if (Error error = make_tuning_buffer(options.tunes, &settings.tunings); !error.empty()) {
    return bad_usage(error);
  }
  // Set before denoise starts the filter, so that the mask already applies during the start.
  if (options.log_mask) vpp_svc_set_logflag_mcnr(*options.log_mask);
  return denoise(options, settings);
}

}  // namespace
}  // namespace mcnr::denoise

int main(int argc, char** argv) { return mcnr::denoise::run(argc, argv); }
