#include "denoise/pipeline.h"

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "denoise/channel.h"

namespace mcnr::denoise {
namespace {

// The filter holds two input frames at a time and the reader fills a third; one more lets reading
// run ahead. The writer writes one output frame while the filter fills the next.
constexpr size_t kInputFrames = 4;
constexpr size_t kOutputFrames = 3;

using Frames = Channel<AlignedBytes>;

// What the threads share. The reader keeps it alive if it has to be left behind.
struct Shared {
  explicit Shared(const Clip& to_denoise)
      : clip{to_denoise},
        free_inputs{kInputFrames},
        read_inputs{kInputFrames},
        free_outputs{kOutputFrames},
        filtered{kOutputFrames} {
    for (size_t i = 0; i < kInputFrames; ++i) inputs.emplace_back(clip.layout.size());
    for (size_t i = 0; i < kOutputFrames; ++i) outputs.emplace_back(clip.layout.size());
  }

  bool allocated() const {
    for (const auto* frames : {&inputs, &outputs}) {
      for (const AlignedBytes& frame : *frames) {
        if (!frame) return false;
      }
    }
    return true;
  }

  // The frames filtered so far are still written.
  void abandon_inputs() {
    free_inputs.abandon();
    read_inputs.abandon();
  }

  void abandon() {
    abandon_inputs();
    free_outputs.abandon();
    filtered.abandon();
  }

  const Clip clip;
  std::vector<AlignedBytes> inputs, outputs;
  Frames free_inputs, read_inputs, free_outputs, filtered;
  Error read_error;   // Written before read_inputs is finished.
  Error write_error;  // Written before the writer ends.
  std::atomic<bool> reader_done{false};
};

Error read_failure(Y4mRead result, int64_t index, const std::string& name) {
  const std::string frame = std::to_string(index);
  switch (result) {
    case Y4mRead::kCutOff:
      return name + " ends inside frame " + frame;
    case Y4mRead::kBadFrame:
      return name + ": frame " + frame + " does not start with FRAME";
    default:
      return name + " cannot be read at frame " + frame;
  }
}

// A frame's luma that NV12 holds as the clip does goes straight between the file and the frame,
// and only the rest through a planar frame: a copy less of most of its bytes each way.
struct Conversion {
  explicit Conversion(const Nv12Layout& layout)
      : planar(y4m_frame_bytes(layout.width, layout.height)),
        in_place(has_planar_luma(layout) ? layout.luma_bytes() : 0) {}

  std::span<uint8_t> tail() { return std::span{planar}.subspan(in_place); }
  // What is converted through `planar`.
  Planes planes() const { return in_place > 0 ? Planes::kChroma : Planes::kAll; }

  std::vector<uint8_t> planar;
  size_t in_place;  // Bytes of luma at the frame's start read and written in place.
};

void read_frames(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  const Clip& clip = s.clip;
  Conversion conversion{clip.layout};
  for (int64_t index = 0;; ++index) {
    AlignedBytes* frame = s.free_inputs.pop();
    if (!frame) break;
    const Y4mRead result = read_y4m_frame(
        clip.input->file, std::span{frame->data(), conversion.in_place}, conversion.tail());
    if (result != Y4mRead::kFrame) {
      if (result != Y4mRead::kEnd) s.read_error = read_failure(result, index, clip.input->name);
      break;
    }
    i420_to_nv12(conversion.planar.data(), clip.layout, frame->data(), conversion.planes());
    s.read_inputs.push(frame);
  }
  s.read_inputs.finish();
  s.reader_done = true;
}

void write_frames(Shared& s, Output& output) {
  Conversion conversion{s.clip.layout};
  while (AlignedBytes* frame = s.filtered.pop()) {
    nv12_to_i420(frame->data(), s.clip.layout, conversion.planar.data(), conversion.planes());
    const Error error =
        output.write_frame(std::span{frame->data(), conversion.in_place}, conversion.tail());
    s.free_outputs.push(frame);
    if (!error.empty()) {
      s.write_error = error;
      s.abandon();
      return;
    }
  }
}

// Runs until the clip or the filter's work ends. Returns the number of frames delivered.
int64_t filter_frames(Shared& s, Filter& filter, Progress& progress, Error* error) {
  int64_t delivered = 0;
  AlignedBytes* current = s.read_inputs.pop();
  AlignedBytes* next = current ? s.read_inputs.pop() : nullptr;
  while (current) {
    AlignedBytes* out = s.free_outputs.pop();
    if (!out) break;
    *error = filter.process(current->data(), next ? next->data() : nullptr, out->data());
    if (!error->empty()) {
      *error = "at frame " + std::to_string(delivered) + ", " + *error;
      s.abandon_inputs();
      break;
    }
    s.filtered.push(out);
    ++delivered;
    progress.frame_done();
    s.free_inputs.push(current);
    current = next;
    next = current ? s.read_inputs.pop() : nullptr;
  }
  s.filtered.finish();
  return delivered;
}

std::string frames_kept(int64_t frames) {
  if (frames == 0) return "; nothing is written";
  return "; the " + std::to_string(frames) + " whole frame" + (frames == 1 ? "" : "s") +
         " before it " + (frames == 1 ? "is" : "are") + " written";
}

}  // namespace

Outcome denoise_clip(const Clip& clip, Filter& filter, Output& output, Progress& progress) {
  const auto shared = std::make_shared<Shared>(clip);
  Shared& s = *shared;
  if (!s.allocated()) return {"out of memory for the frames"};
  for (AlignedBytes& frame : s.inputs) s.free_inputs.push(&frame);
  for (AlignedBytes& frame : s.outputs) s.free_outputs.push(&frame);

  std::thread reader{read_frames, shared};
  std::thread writer{write_frames, std::ref(s), std::ref(output)};
  Error filter_error;
  const int64_t delivered = filter_frames(s, filter, progress, &filter_error);
  writer.join();
  progress.finish();

  if (!filter_error.empty() || !s.write_error.empty()) {
    // What the filter delivered before it failed is kept; after a failed write, nothing can be.
    if (s.write_error.empty() && delivered > 0) output.finish();
    const bool stuck = !s.reader_done;
    stuck ? reader.detach() : reader.join();
    return {filter_error.empty() ? s.write_error : filter_error, stuck};
  }
  reader.join();
  if (!s.read_error.empty() && delivered == 0) return {s.read_error + frames_kept(0)};
  if (Error error = output.finish(); !error.empty()) return {error};
  if (!s.read_error.empty()) return {s.read_error + frames_kept(delivered)};
  return {};
}

}  // namespace mcnr::denoise
