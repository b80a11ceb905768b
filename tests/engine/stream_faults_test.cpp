// Every platform call and every allocation of one stream's life made to fail in turn: the call
// that meets the failure reports what it should, the same context then goes on to deliver the
// same pictures, and nothing is left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/platform/kompdma.h>
#include <mcnr/platform/ofe.h>
#include <mcnr/platform/syl.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/dsp_fixtures.h"
#include "support/faults.h"
#include "support/heap_watch.h"
#include "support/interpose.h"
#include "support/log_capture.h"
#include "support/machine.h"
#include "support/thread_count.h"

namespace mcnr::test {
namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 128;
constexpr int kFrames = 4;
constexpr int kUnits = 2;  // The filter's pool starts as many workers, whatever the machine.

// Compressed frames in and out, each given only by a file descriptor, and motion searched one
// frame ahead: the road that makes the most platform calls.
const Feed kFeed{.in_fmt = IMAGE_FMT_NV12_KOMP, .out_fmt = IMAGE_FMT_NV12_KOMP, .by_fd = true};

// A stream's context, its scratch given by file descriptor, and its frames.
struct Life {
  Life() {
    for (int k = 0; k < kFrames; ++k) {
      in.push_back(std::make_unique<CallerFrame>(kWidth, kHeight, kFeed.in_fmt, kFeed, 10 + k));
      in.back()->draw(k);
      out.push_back(std::make_unique<CallerFrame>(kWidth, kHeight, kFeed.out_fmt, kFeed, 50 + k));
    }
    for (int i = 0; i < 2; ++i) {
      const image_t& frame = *in[i]->image();
      EXPECT_EQ(image_init(&first[i], &frame.base.fmt_desc, image_get_const_buf_desc(&frame)), 0);
    }
  }

  int process(int in_index, int out_index) {
    return mcnr_process(ctx, in[in_index]->image(), 1, nullptr, out[out_index]->image());
  }

  std::vector<std::vector<uint8_t>> delivered() const {
    std::vector<std::vector<uint8_t>> pictures;
    for (const auto& frame : out) pictures.push_back(frame->pixels());
    return pictures;
  }

  // Unmaps the frames' descriptors that are still mapped, and counts them. The engine leaves
  // none, unless the platform refused to unmap one.
  int unmap_left() {
    int left = 0;
    const auto release = [&](image_t* image) {
      buf_desc_t* desc = image->base.buf_desc;
      if (!desc->mapped) return;
      ++left;
      EXPECT_EQ(buf_desc_unmap(desc), 0);
    };
    for (image_t& image : first) release(&image);
    for (const auto& frame : in) release(frame->image());
    for (const auto& frame : out) release(frame->image());
    return left;
  }

  DspScratch scratch{DspScratch::By::kFd};
  mcnr_ctx_t ctx = nullptr;
  std::vector<std::unique_ptr<CallerFrame>> in;
  std::vector<std::unique_ptr<CallerFrame>> out;
  image_t first[2];
};

// One call of the life. A failed frame call is followed by a reset and a new sequence, as the
// service does; any other failed call is tried again.
struct Step {
  const char* name;
  std::function<int(Life&)> run;
  bool frame = false;
};

int set_manual_controls(Life& life) {
  // Manual strengths keep a retried frame from moving the noise estimate of the frames after it.
  mcnr_ctrls_t ctrls;
  if (const int ret = mcnr_get_default_ctrls(life.ctx, &ctrls)) return ret;
  ctrls.algo_ctrls.mode = MCNR_ALGO_CTRLS_MODE_MANUAL;
  return mcnr_set_ctrls(life.ctx, &ctrls);
}

const mcnr_open_params_t kParams = open_params(kWidth, kHeight, kFeed);

const Step kSteps[] = {
    {"init", [](Life& l) { return mcnr_init(&l.ctx, 0, nullptr); }},
    {"controls", set_manual_controls},
    {"set scratch",
     [](Life& l) {
       return mcnr_set_scratch_from_buf_desc_arr(l.ctx, l.scratch.desc, MCNR_SCRATCH_MAX);
     }},
    {"open", [](Life& l) { return mcnr_open(l.ctx, &kParams); }},
    {"frames 0 and 1",
     [](Life& l) { return mcnr_process(l.ctx, l.first, 2, nullptr, l.out[0]->image()); }, true},
    {"enter lpm", [](Life& l) { return mcnr_enter_lpm(l.ctx); }},
    {"exit lpm", [](Life& l) { return mcnr_exit_lpm(l.ctx); }},
    {"frame 2", [](Life& l) { return l.process(2, 1); }, true},
    {"frame 3", [](Life& l) { return l.process(3, 2); }, true},
    {"flush", [](Life& l) { return mcnr_process(l.ctx, nullptr, 0, nullptr, l.out[3]->image()); },
     true},
    {"close", [](Life& l) { return mcnr_close(l.ctx); }},
    {"unset", [](Life& l) { return mcnr_unset_scratch(l.ctx); }},
    {"term", [](Life& l) { return mcnr_term(l.ctx); }},
};
constexpr size_t kSequenceStart = 4;

// The first call of a life that failed, with its result and the lines logged until then; or, when
// none failed, every line logged.
struct Outcome {
  std::string step;
  int result = MCNR_OK;
  std::vector<std::string> lines;
};

Outcome live(Life& life, LogCapture& log) {
  std::optional<Outcome> outcome;
  int restarts = 0;
  for (size_t s = 0; s < std::size(kSteps); ++s) {
    const Step& step = kSteps[s];
    const int result = step.run(life);
    if (result == MCNR_OK) continue;
    if (!outcome) outcome = Outcome{step.name, result, log.take()};
    if (step.frame && restarts++ < 2) {
      mcnr_reset(life.ctx);
      s = kSequenceStart - 1;
      continue;
    }
    EXPECT_EQ(step.run(life), MCNR_OK) << step.name << " again";
  }
  std::vector<std::string> lines = log.take();
  return outcome ? *outcome : Outcome{"", MCNR_OK, lines};
}

// What a life takes from the platform and must give back: mappings, DMA engines and their locked
// memory, optical-flow sessions, threads and heap blocks.
class Ledger {
 public:
  void expect_settled() const {
    EXPECT_EQ(mappings_, 0);
    EXPECT_EQ(engines_, 0);
    EXPECT_EQ(locks_, 0);
    EXPECT_EQ(sessions_, 0);
    EXPECT_TRUE(threads_back_to(threads_))
        << count_threads() << " threads, " << threads_ << " before";
    EXPECT_EQ(heap_.live_blocks(), 0u);
  }

 private:
  int mappings_ = 0;
  int engines_ = 0;
  int locks_ = 0;
  int sessions_ = 0;
  int threads_ = count_threads();
  HeapWatch heap_;
  Intercept<SYL_mmap> map_{[this](auto... args) {
    void* mapping = Intercept<SYL_mmap>::real(args...);
    mappings_ += mapping != SYL_MAP_FAILED;
    return mapping;
  }};
  Intercept<SYL_munmap> unmap_{[this](auto... args) {
    const int ret = Intercept<SYL_munmap>::real(args...);
    mappings_ -= ret == 0;
    return ret;
  }};
  Intercept<hDmaWrapper_AllocDmaSpecifyWaitType> alloc_{[this](auto... args) {
    auto engine = Intercept<hDmaWrapper_AllocDmaSpecifyWaitType>::real(args...);
    engines_ += engine != nullptr;
    return engine;
  }};
  Intercept<nDmaWrapper_FreeDma> free_{[this](auto... args) {
    --engines_;
    return Intercept<nDmaWrapper_FreeDma>::real(args...);
  }};
  Intercept<nDmaWrapper_LockCache> lock_{[this](auto... args) {
    void* area = Intercept<nDmaWrapper_LockCache>::real(args...);
    locks_ += area != nullptr;
    return area;
  }};
  Intercept<nDmaWrapper_UnlockCache> unlock_{[this](auto... args) {
    --locks_;
    return Intercept<nDmaWrapper_UnlockCache>::real(args...);
  }};
  Intercept<ofeCreateSession> create_{[this](auto... args) {
    ofeSession session = Intercept<ofeCreateSession>::real(args...);
    sessions_ += session != nullptr;
    return session;
  }};
  Intercept<ofeDeleteSession> delete_{[this](auto... args) {
    --sessions_;
    return Intercept<ofeDeleteSession>::real(args...);
  }};
};

// What the failure of call `first` to `last` (counted from 0 over the life) of a function gives:
// the call of the life that fails (none when the failure is absorbed), its result, and the line
// of the engine's that tells of it (none to look for when null).
struct Expected {
  const char* function;
  int first;
  int last;
  const char* step;
  int result;
  const char* line;
};

// Which of these a block comes from is the compiler's choice: it may turn one into another.
const char* const kHeapFunctions[] = {"malloc", "calloc", "memalign"};
constexpr const char* kHeap = "the heap";
constexpr int kAnyCall = INT_MAX;

constexpr const char* kNone = "";
constexpr const char* kAlgoParams = "Failed to open algo parameters, ret: 1";
constexpr const char* kAlgoOpen = "Failed to initialize algo context, ret: 1";
constexpr const char* kDmaOpen = "Failed to initialize DMA context, ret: 1";
constexpr const char* kOfeOpen = "Failed to initialize OFE context, ret: 1";
constexpr const char* kRegister = "Unable to register OFE buffers, ret: 1";
constexpr const char* kDmaExit = "mcnr_exit_lpm: Failed to exit DMA low power mode";
constexpr const char* kMapInput0 = "Unable to map input 0, ret: 1";
constexpr const char* kMapOutput = "Unable to map output, ret: 1";
constexpr const char* kUnmapInput0 = "Unable to unmap input 0, ret: -1";
constexpr const char* kUnmapOutput = "Unable to unmap output, ret: -1";
constexpr const char* kPass = "Failed to run OFE process on OFE thread, ret: 1";

// clang-format off
const Expected kExpected[] = {
    // The heap: the context, the scratch descriptors' copies, the optical-flow session and its
    // registrations, the two thread pools' control blocks, the DMA session, the optical-flow
    // configuration, and the DMA session again when low-power mode ends.
    {kHeap, 0, kAnyCall, "init", MCNR_ERR_MEM, "Unable to allocate context"},
    {kHeap, 0, kAnyCall, "set scratch", MCNR_ERR_MEM, "Unable to create buffer descriptor group"},
    {kHeap, 0, kAnyCall, "set scratch", MCNR_ERR, kRegister},
    {kHeap, 0, kAnyCall, "open", MCNR_ERR, kAlgoParams},
    {kHeap, 0, kAnyCall, "open", MCNR_ERR, kAlgoOpen},
    {kHeap, 0, kAnyCall, "open", MCNR_ERR, kDmaOpen},
    {kHeap, 0, kAnyCall, "open", MCNR_ERR, kOfeOpen},
    {kHeap, 0, kAnyCall, "exit lpm", MCNR_ERR, kDmaExit},
    {"nuko_thread_create", 0, 0, "open", MCNR_ERR, kAlgoParams},
    {"nuko_thread_create", 1, kUnits, "open", MCNR_ERR, kAlgoOpen},
    {"nuko_thread_get_priority", 0, 0, "open", MCNR_ERR, kAlgoParams},
    {"nuko_thread_get_priority", 1, kUnits, "open", MCNR_ERR, kAlgoOpen},
    {"nuko_thread_join", 0, kUnits, kNone, MCNR_OK, nullptr},
    // The six scratch buffers, then each frame call's inputs and output.
    {"SYL_mmap", 0, 5, "set scratch", MCNR_ERR_INVALID_SCRATCH, "Unable to map scratch group"},
    {"SYL_mmap", 6, 6, "frames 0 and 1", MCNR_ERR, kMapInput0},
    {"SYL_mmap", 7, 7, "frames 0 and 1", MCNR_ERR, "Unable to map input 1, ret: 1"},
    {"SYL_mmap", 8, 8, "frames 0 and 1", MCNR_ERR, kMapOutput},
    {"SYL_mmap", 9, 9, "frame 2", MCNR_ERR, kMapInput0},
    {"SYL_mmap", 10, 10, "frame 2", MCNR_ERR, kMapOutput},
    {"SYL_mmap", 11, 11, "frame 3", MCNR_ERR, kMapInput0},
    {"SYL_mmap", 12, 12, "frame 3", MCNR_ERR, kMapOutput},
    {"SYL_mmap", 13, 13, "flush", MCNR_ERR, kMapOutput},
    // A frame's buffer that stays mapped is only told of; the scratch's fails the unset.
    {"SYL_munmap", 0, 0, kNone, MCNR_OK, kUnmapInput0},
    {"SYL_munmap", 1, 1, kNone, MCNR_OK, "Unable to unmap input 1, ret: -1"},
    {"SYL_munmap", 2, 2, kNone, MCNR_OK, kUnmapOutput},
    {"SYL_munmap", 3, 3, kNone, MCNR_OK, kUnmapInput0},
    {"SYL_munmap", 4, 4, kNone, MCNR_OK, kUnmapOutput},
    {"SYL_munmap", 5, 5, kNone, MCNR_OK, kUnmapInput0},
    {"SYL_munmap", 6, 7, kNone, MCNR_OK, kUnmapOutput},
    {"SYL_munmap", 8, 13, "unset", MCNR_ERR, "Unable to unmap scratch group, ret: -1"},
    // The DMA session: opened, given back and taken again around low-power mode, closed.
    {"hDmaWrapper_AllocDmaSpecifyWaitType", 0, 1, "open", MCNR_ERR, kDmaOpen},
    {"hDmaWrapper_AllocDmaSpecifyWaitType", 2, 3, "exit lpm", MCNR_ERR, kDmaExit},
    {"nDmaWrapper_LockCache", 0, 0, "open", MCNR_ERR, kDmaOpen},
    {"nDmaWrapper_LockCache", 1, 1, "exit lpm", MCNR_ERR, kDmaExit},
    {"nDmaWrapper_UnlockCache", 0, 0, "enter lpm", MCNR_ERR,
     "mcnr_enter_lpm: Failed to enter DMA low power mode"},
    {"nDmaWrapper_UnlockCache", 1, 1, kNone, MCNR_OK, nullptr},
    {"nDmaWrapper_FreeDma", 0, 3, kNone, MCNR_OK, nullptr},
    // The optical-flow session, bound with the scratch; its configuration, bound with the stream.
    {"ofeCreateSession", 0, 0, "set scratch", MCNR_ERR, kRegister},
    {"ofeMemRegister", 0, 3, "set scratch", MCNR_ERR, kRegister},
    {"ofeQueryImageInfo", 0, 0, "open", MCNR_ERR, kOfeOpen},
    {"ofeInitOpticalFlow", 0, 0, "open", MCNR_ERR, kOfeOpen},
    {"ofeRegisterOpticalFlowImageBuf", 0, 1, "open", MCNR_ERR, kOfeOpen},
    {"ofeStartSession", 0, 0, "open", MCNR_ERR, kOfeOpen},
    {"ofeStopSession", 0, 0, "enter lpm", MCNR_ERR,
     "mcnr_enter_lpm: Failed to enter OFE low power mode"},
    {"ofeStartSession", 1, 1, "exit lpm", MCNR_ERR,
     "mcnr_exit_lpm: Failed to exit OFE low power mode"},
    {"ofeStopSession", 1, 1, kNone, MCNR_OK, nullptr},
    {"ofeDeregisterOpticalFlowImageBuf", 0, 1, kNone, MCNR_OK, nullptr},
    {"ofeDeInitOpticalFlow", 0, 0, kNone, MCNR_OK, nullptr},
    {"ofeMemDeregister", 0, 3, kNone, MCNR_OK, nullptr},
    {"ofeDeleteSession", 0, 0, kNone, MCNR_OK, nullptr},
    // The pass of frame k runs on the worker and is reported by the call after.
    {"ofeOpticalFlow_Sync", 0, 0, "frame 2", MCNR_ERR, kPass},
    {"ofeOpticalFlow_Sync", 1, 1, "frame 3", MCNR_ERR, kPass},
    {"ofeOpticalFlow_Sync", 2, 2, "flush", MCNR_ERR, kPass},
};
// clang-format on

// Each frame call decodes its input and then encodes its output, and every transfer makes the
// same calls of the DMA functions below.
const char* const kTransferSteps[] = {"frames 0 and 1", "frame 2", "frame 3", "flush"};
const struct {
  const char* function;
  int calls;
} kTransferCalls[] = {
    {"nDmaWrapper_Prepare", 2}, {"nDmaWrapper_Update", 32},     {"nDmaWrapper_Move", 32},
    {"nDmaWrapper_Wait", 32},   {"nDmaWrapper_FinishFrame", 2},
};

const char* const kFunctions[] = {
    "malloc",
    "calloc",
    "memalign",
    "nuko_thread_create",
    "nuko_thread_get_priority",
    "nuko_thread_join",
    "SYL_mmap",
    "SYL_munmap",
    "hDmaWrapper_AllocDmaSpecifyWaitType",
    "nDmaWrapper_FreeDma",
    "nDmaWrapper_LockCache",
    "nDmaWrapper_UnlockCache",
    "nDmaWrapper_Prepare",
    "nDmaWrapper_Update",
    "nDmaWrapper_Move",
    "nDmaWrapper_Wait",
    "nDmaWrapper_FinishFrame",
    "ofeCreateSession",
    "ofeDeleteSession",
    "ofeStartSession",
    "ofeStopSession",
    "ofeMemRegister",
    "ofeMemDeregister",
    "ofeQueryImageInfo",
    "ofeInitOpticalFlow",
    "ofeDeInitOpticalFlow",
    "ofeRegisterOpticalFlowImageBuf",
    "ofeDeregisterOpticalFlowImageBuf",
    "ofeOpticalFlow_Sync",
};

bool is_heap(std::string_view function) {
  return std::find(std::begin(kHeapFunctions), std::end(kHeapFunctions), function) !=
         std::end(kHeapFunctions);
}

bool matches(const Expected& expected, const Outcome& outcome) {
  return outcome.step == expected.step && outcome.result == expected.result &&
         (!expected.line ||
          std::any_of(outcome.lines.begin(), outcome.lines.end(), [&](const std::string& line) {
            return line.find(expected.line) != std::string::npos;
          }));
}

// What the failure of that call may give: the rows of the table, by index, or the one that
// follows from the transfer it belongs to (index -1).
std::vector<std::pair<int, Expected>> candidates(std::string_view function, int call) {
  std::vector<std::pair<int, Expected>> found;
  const std::string_view row_function = is_heap(function) ? kHeap : function;
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const Expected& expected = kExpected[i];
    if (row_function == expected.function && call >= expected.first && call <= expected.last) {
      found.emplace_back(i, expected);
    }
  }
  for (const auto& transfer : kTransferCalls) {
    const size_t index = call / transfer.calls;
    if (function != transfer.function || index / 2 >= std::size(kTransferSteps)) continue;
    const bool encode = index % 2 == 1;
    found.emplace_back(-1,
                       Expected{transfer.function, call, call, kTransferSteps[index / 2], MCNR_ERR,
                                encode ? "Failed to encode into KOMP output, ret: 1"
                                       : "Failed to decode KOMP input, ret: 1"});
  }
  return found;
}

std::string describe(const Outcome& outcome) {
  std::string text = outcome.step.empty()
                         ? "no call fails, with:"
                         : outcome.step + " returns " + std::to_string(outcome.result) + " after:";
  for (const std::string& line : outcome.lines) text += "\n  " + line;
  return text;
}

using Pictures = std::vector<std::vector<uint8_t>>;

// The row of the table that the outcome of a failure matches, or -1 for a transfer's.
std::optional<int> match(std::string_view function, int call, const Outcome& outcome) {
  for (const auto& [row, expected] : candidates(function, call)) {
    if (matches(expected, outcome)) return row;
  }
  ADD_FAILURE() << "unexpected: " << describe(outcome);
  return std::nullopt;
}

// A life with call `call` of `function` made to fail, checked against the table and the pictures
// of a life without failures; false when the life makes no such call.
bool fail_in_turn(const char* function, int call, const Pictures& clean, std::set<int>& rows) {
  SCOPED_TRACE(testing::Message() << function << " call " << call);
  Life life;
  Outcome outcome;
  {
    LogCapture log;
    const Ledger ledger;
    const Fault fault{function, call};
    outcome = live(life, log);
    if (fault.struck().empty()) return false;
    const bool kept = std::string_view{function} == "SYL_munmap" && outcome.step.empty();
    EXPECT_EQ(life.unmap_left(), kept ? 1 : 0) << "frames left mapped";
    ledger.expect_settled();
  }
  if (const std::optional<int> row = match(function, call, outcome)) rows.insert(*row);
  const Pictures delivered = life.delivered();
  EXPECT_EQ(delivered.size(), clean.size());
  for (size_t k = 0; k < std::min(delivered.size(), clean.size()); ++k) {
    EXPECT_EQ(differences(delivered[k], clean[k]), "") << "frame " << k << " after the failure";
  }
  return true;
}

TEST(StreamFaults, EachFailureIsReportedAndTheContextGoesOnLeavingNothingBehind) {
  const UseUnits units{kUnits};
  std::thread{[] {}}.join();  // A sanitizer starts a thread of its own with the first one.
  Pictures clean;
  {
    Life life;
    LogCapture log;
    const Ledger ledger;
    const Outcome outcome = live(life, log);
    EXPECT_EQ(outcome.step, "") << describe(outcome);
    EXPECT_THAT(outcome.lines, testing::IsEmpty());
    EXPECT_EQ(life.unmap_left(), 0);
    ledger.expect_settled();
    clean = life.delivered();
  }
  std::set<int> rows;
  int heap_calls = 0;
  for (const char* function : kFunctions) {
    int calls = 0;
    while (fail_in_turn(function, calls, clean, rows)) ++calls;
    if (is_heap(function)) {
      heap_calls += calls;
    } else {
      EXPECT_GT(calls, 0) << function << " is never called";
    }
  }
  EXPECT_GT(heap_calls, 0) << "the heap is never called";
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    EXPECT_TRUE(rows.contains(i)) << "no failure gave row " << i << ": " << kExpected[i].function
                                  << " in " << kExpected[i].step;
  }
}

}  // namespace
}  // namespace mcnr::test
