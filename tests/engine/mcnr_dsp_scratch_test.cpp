// The scratch protocol: the sizes, what a set-scratch call refuses, the buffers the engine maps
// itself, and that every failure leaves nothing mapped, registered or held.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/platform/ofe.h>
#include <mcnr/platform/syl.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/dsp_fixtures.h"
#include "support/faults.h"
#include "support/heap_watch.h"
#include "support/interpose.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

// Drives the engine's scratch calls through the Dsp fixture and checks the sizes they ask for, the
// descriptors they refuse and what they hold afterwards. A refusal is judged by its result code,
// its log line and the state, which has to stay INITIALIZED so that a later set can still succeed.
// MappingWatch counts the platform's mappings while Fault makes a chosen call fail, and after a
// failed set the two counters must agree. Buffers reach the engine by address, which it uses as
// given, or by file descriptor, which it maps at set and unmaps at unset. The calls follow one
// order: set, open, close, unset.
constexpr uint32_t kMiB = 1048576;

// The buffer 0 of the algorithm driver: its fixed part, and what each vector unit adds.
constexpr uint32_t kAlgoFixed = 14834816;
constexpr uint32_t kAlgoPerUnit = 69888;

// Reads `count` entries, which may be more than the engine writes, so the caller's array has to be
// that long.
std::vector<uint32_t> sizes_of(const buf_desc_grp_alloc_req_t* req, size_t count) {
  std::vector<uint32_t> sizes;
  for (size_t i = 0; i < count; ++i) sizes.push_back(req[i].size);
  return sizes;
}

TEST(DspScratchReq, AreTheSizesForTheLargestFrame) {
  for (const int units : {1, 2, 4}) {
    SCOPED_TRACE(units);
    // The unit count has to be in force before the query, because the size of buffer 0 is computed
    // from it.
    const UseUnits machine{units};
    buf_desc_grp_alloc_req_t req[MCNR_SCRATCH_MAX];
    ASSERT_EQ(mcnr_get_scratch_req(req, MCNR_SCRATCH_MAX), MCNR_OK);
    // With 4 units this is 14834816 + 4 * 69888 = 15114368 bytes; with 1 unit it is 14904704. The
    // other sizes are held to the same expectations for each unit count.
    EXPECT_EQ(req[0].size, kAlgoFixed + kAlgoPerUnit * units);
    EXPECT_EQ(req[1].size, 18419712u);
    // Buffers 2 and 3 have no exact size here: they must be equal, at least 6 MiB (6 * 1048576 =
    // 6291456) and a whole number of MiB.
    EXPECT_EQ(req[2].size, req[3].size);
    EXPECT_GE(req[2].size, 6291456u);
    EXPECT_EQ(req[2].size % kMiB, 0u);
    EXPECT_EQ(req[4].size, kMiB);
    EXPECT_EQ(req[5].size, kMiB);
  }
}

TEST(DspScratchReq, WritesTheSixEntriesOfALongArrayAndNoneOfAShortOne) {
  buf_desc_grp_alloc_req_t req[MCNR_SCRATCH_MAX + 2];
  // The fill gives each size the same known value, 0xa5a5a5a5, so an entry that the engine writes
  // stands out from one it leaves alone.
  std::memset(req, 0xa5, sizeof req);
  const uint32_t untouched = req[0].size;
  {
    LogCapture log;
    EXPECT_EQ(mcnr_get_scratch_req(req, MCNR_SCRATCH_MAX - 1), MCNR_ERR);
    EXPECT_THAT(log.take(), ElementsAre("Requirement array too small\n"));
  }
  // The refused call must not write even the five entries that would have fitted, so the whole
  // array still holds the fill.
  EXPECT_THAT(sizes_of(req, MCNR_SCRATCH_MAX + 2), testing::Each(untouched));
  ASSERT_EQ(mcnr_get_scratch_req(req, MCNR_SCRATCH_MAX + 2), MCNR_OK);
  EXPECT_EQ(req[MCNR_SCRATCH_MAX].size, untouched);
  EXPECT_EQ(req[MCNR_SCRATCH_MAX + 1].size, untouched);
}

// A set-scratch call that a test spoils in one way, and the line it must get.
struct BadScratch {
  const char* what;
  std::function<int(Dsp&)> set;
  std::string line;
};

// Builds a group of `num_desc` descriptors with the fixture's six placed from `start` on, as far
// as they fit. With 8 and 2 they fill entries 2 to 7; with 7 and 2 only five fit; with 8 and 9
// none is copied. The array dies on return, so a successful set must have copied the descriptors.
int set_from_group(Dsp& dsp, uint32_t num_desc, uint32_t start) {
  std::vector<buf_desc_t> desc(num_desc);
  for (uint32_t i = 0; i < MCNR_SCRATCH_MAX && start + i < num_desc; ++i) {
    desc[start + i] = dsp.scratch.desc[i];
  }
  // The group's array is read only from `start` on, so it may lie about its length.
  const buf_desc_grp_t grp{desc.data(), num_desc};
  return mcnr_set_scratch_from_buf_desc_grp(dsp.ctx, &grp, start);
}

// Spoils descriptor `index` with `spoil` for the call only.
std::function<int(Dsp&)> with(uint32_t index, const std::function<void(buf_desc_t&)>& spoil) {
  // The lambda captures by value because it runs after with() has returned, when references to
  // `index` and `spoil` would dangle. Putting the good descriptor back keeps one case from
  // spoiling the next, and the valid set that ends the test depends on it.
  return [=](Dsp& dsp) {
    const buf_desc_t good = dsp.scratch.desc[index];
    spoil(dsp.scratch.desc[index]);
    const int ret = dsp.set_scratch();
    dsp.scratch.desc[index] = good;
    return ret;
  };
}

// Builds thirteen cases: one short buffer for each of the six, one descriptor with no source, two
// misaligned addresses and four bad lengths or starts. The expected lines are made from the sizes
// in `scratch.req`, so they follow the unit count of the machine.
std::vector<BadScratch> bad_scratch(const DspScratch& scratch) {
  std::vector<BadScratch> cases;
  for (uint32_t i = 0; i < MCNR_SCRATCH_MAX; ++i) {
    const uint32_t size = scratch.req[i].size;
    cases.push_back({"one byte short", with(i, [](buf_desc_t& d) { --d.size; }),
                     "Incorrect buffer " + std::to_string(i) +
                         " in scratch group, expecting size at least: " + std::to_string(size) +
                         ", got: " + std::to_string(size - 1) + "\n"});
  }
  cases.push_back({"no address and no file descriptor",
                   with(3, [](buf_desc_t& d) { d.ptr = nullptr; }),
                   "Incorrect buffer 3 in scratch group, expecting an address or a file "
                   "descriptor\n"});
  // An address 64 bytes past a 128-byte boundary is still a multiple of 64, so only a check for
  // the full 128 catches it. Just buffers 0 and 1 are tried.
  for (const uint32_t i : {0, 1}) {
    cases.push_back({"off the vector boundary",
                     with(i, [](buf_desc_t& d) { d.ptr = static_cast<uint8_t*>(d.ptr) + 64; }),
                     "Incorrect buffer " + std::to_string(i) +
                         " in scratch group, expecting an address aligned to 128 bytes\n"});
  }
  cases.push_back({"array too short",
                   [](Dsp& dsp) {
                     return mcnr_set_scratch_from_buf_desc_arr(dsp.ctx, dsp.scratch.desc,
                                                               MCNR_SCRATCH_MAX - 1);
                   },
                   "Scratch buffer descriptor array too small\n"});
  cases.push_back({"group too short after start",
                   [](Dsp& dsp) { return set_from_group(dsp, 7, 2); },
                   "Scratch buffer descriptor group too small\n"});
  // Here `num_desc - start` would wrap as well: 8 - 9 is 4294967295 in 32 bits, which looks like
  // plenty of descriptors.
  cases.push_back({"start beyond the group", [](Dsp& dsp) { return set_from_group(dsp, 8, 9); },
                   "Scratch buffer descriptor group too small\n"});
  // The start is 4294967293, and adding 6 gives 3 in 32 bits. A test of `start + 6` against the
  // group's length of 6 would therefore let it through.
  cases.push_back({"start + 6 wraps around",
                   [](Dsp& dsp) {
                     const buf_desc_grp_t grp{dsp.scratch.desc, MCNR_SCRATCH_MAX};
                     return mcnr_set_scratch_from_buf_desc_grp(dsp.ctx, &grp, UINT32_MAX - 2);
                   },
                   "Scratch buffer descriptor group too small\n"});
  return cases;
}

TEST(DspSetScratch, RefusesWhatCannotServeAndStaysInitialized) {
  Dsp dsp;
  for (const BadScratch& bad : bad_scratch(dsp.scratch)) {
    // The inner parentheses make a std::string first; without them two character pointers would be
    // added, which does not compile.
    SCOPED_TRACE(bad.what + (": " + bad.line));
    const HeapWatch heap;
    LogCapture log;
    EXPECT_EQ(bad.set(dsp), MCNR_ERR_INVALID_SCRATCH);
    EXPECT_THAT(log.take(), ElementsAre(bad.line));
    EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_INITIALIZED);
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
  // Buffers exactly as large as asked for serve.
  EXPECT_EQ(dsp.set_scratch(), MCNR_OK);
}

TEST(DspSetScratch, TheGroupFormTakesTheSixDescriptorsFromStart) {
  Dsp dsp;
  // Start 2 in a group of 8 leaves exactly six descriptors, the shortest tail that serves.
  ASSERT_EQ(set_from_group(dsp, 8, 2), MCNR_OK);
  for (uint32_t i = 0; i < MCNR_SCRATCH_MAX; ++i) {
    EXPECT_EQ(dsp.ctx->scratch.desc[i].ptr, dsp.scratch.desc[i].ptr) << i;
  }
  // In the wrong state the group form tests its length first, the array form its state.
  EXPECT_EQ(set_from_group(dsp, 7, 2), MCNR_ERR_INVALID_SCRATCH);
  EXPECT_EQ(mcnr_set_scratch_from_buf_desc_arr(dsp.ctx, dsp.scratch.desc, 5), MCNR_ERR_CALL_SEQ);
}

// Counts the mappings that the platform hands out and takes back.
struct MappingWatch {
  int maps = 0;
  int unmaps = 0;
  Intercept<SYL_mmap> map{
      [this](void* address, size_t size, int prot, int flags, int fd, long offset) {
        void* mapping = Intercept<SYL_mmap>::real(address, size, prot, flags, fd, offset);
        // Only a successful mapping counts, so `maps` and `unmaps` are equal exactly when nothing
        // is left mapped.
        maps += mapping != SYL_MAP_FAILED;
        return mapping;
      }};
  Intercept<SYL_munmap> unmap{[this](void* address, size_t size) {
    const int ret = Intercept<SYL_munmap>::real(address, size);
    unmaps += ret == 0;
    return ret;
  }};
};

TEST(DspSetScratch, MapsTheBuffersGivenByFileDescriptorAndUnmapsThemAtUnset) {
  Dsp dsp{DspScratch::By::kFd};
  MappingWatch mappings;
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  EXPECT_EQ(mappings.maps, MCNR_SCRATCH_MAX);
  for (uint32_t i = 0; i < MCNR_SCRATCH_MAX; ++i) {
    const buf_desc_t& copy = dsp.ctx->scratch.desc[i];
    ASSERT_NE(copy.ptr, nullptr);
    EXPECT_EQ(copy.mapped, 1);
    // The address and the `mapped` mark go into the context's own copy of the descriptor.
    EXPECT_EQ(dsp.scratch.desc[i].ptr, nullptr) << "the caller's descriptor is left alone";
    // The engine's mapping is the caller's memory.
    static_cast<uint8_t*>(copy.ptr)[7] = static_cast<uint8_t>(i + 40);
    EXPECT_EQ(dsp.scratch.data(i)[7], i + 40);
  }
  // A full open and close in between shows that the mappings belong to the scratch binding and not
  // to the stream: they go only at unset.
  ASSERT_EQ(dsp.open(open_params(1916, 1080)), MCNR_OK);
  ASSERT_EQ(mcnr_close(dsp.ctx), MCNR_OK);
  EXPECT_EQ(mappings.unmaps, 0);
  ASSERT_EQ(mcnr_unset_scratch(dsp.ctx), MCNR_OK);
  EXPECT_EQ(mappings.unmaps, MCNR_SCRATCH_MAX);
}

TEST(DspSetScratch, NeverMapsBuffersGivenByAddress) {
  Dsp dsp;
  MappingWatch mappings;
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  ASSERT_EQ(mcnr_unset_scratch(dsp.ctx), MCNR_OK);
  // Neither counter ever goes down, so a sum of 0 means that both are 0.
  EXPECT_EQ(mappings.maps + mappings.unmaps, 0);
}

TEST(DspSetScratch, AMappingOrRegistrationFailureIsUndone) {
  struct Case {
    const char* function;
    // The number of calls to the function that go through before the one that fails. With 3 for
    // SYL_mmap the fourth mapping fails, and the three already made have to be undone.
    int calls_before;
    int result;
    std::string line;
  };
  const std::vector<Case> cases{
      {"SYL_mmap", 3, MCNR_ERR_INVALID_SCRATCH, "Unable to map scratch group, ret: 1\n"},
      {"ofeCreateSession", 0, MCNR_ERR, "Unable to register OFE buffers, ret: 1\n"},
      {"ofeMemRegister", 2, MCNR_ERR, "Unable to register OFE buffers, ret: 1\n"},
  };
  // One context serves all the cases, so each needs the rollback of the one before to have left it
  // ready for another set.
  Dsp dsp{DspScratch::By::kFd};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    const HeapWatch heap;
    MappingWatch mappings;
    LogCapture log;
    {
      const Fault fault{c.function, c.calls_before};
      EXPECT_EQ(dsp.set_scratch(), c.result);
      EXPECT_EQ(fault.struck(), c.function);
    }
    EXPECT_EQ(log.take().back(), c.line);
    EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_INITIALIZED);
    EXPECT_EQ(mappings.maps, mappings.unmaps);
    EXPECT_EQ(heap.live_blocks(), 0u);
    // In the ofeMemRegister case a session already exists when the failure comes, so it has to be
    // destroyed and its pointer cleared.
    EXPECT_EQ(dsp.ctx->ofe_ctx.session, nullptr);
  }
}

TEST(DspSetScratch, EveryFailingCallLeavesNothingHeld) {
  Dsp dsp{DspScratch::By::kFd};
  // The loop has no bound of its own: each pass lets one more call through before the fault, until
  // the set finishes with no call struck.
  for (int calls_before = 0;; ++calls_before) {
    SCOPED_TRACE(calls_before);
    const HeapWatch heap;
    MappingWatch mappings;
    LogCapture log;
    int ret = MCNR_OK;
    {
      const Fault fault{Fault::kAnyFunction, calls_before};
      ret = dsp.set_scratch();
      if (fault.struck().empty()) {
        ASSERT_EQ(ret, MCNR_OK);
        break;
      }
    }
    // A struck call must make the whole set fail; an error that was swallowed would show up here.
    EXPECT_NE(ret, MCNR_OK);
    EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_INITIALIZED);
    EXPECT_EQ(mappings.maps, mappings.unmaps);
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
  // The last pass left the scratch set, so an open shows that the context still works after all
  // the failures.
  EXPECT_EQ(dsp.open(open_params(256, 128)), MCNR_OK);
}

TEST(DspUnsetScratch, AFailedUnsetKeepsTheBindingButRefusesOpenUntilRepeated) {
  Dsp dsp{DspScratch::By::kFd};
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  {
    LogCapture log;
    {
      // The first unmap goes through and the second fails, so the binding is left partly undone.
      const Fault fault{"SYL_munmap", 1};
      EXPECT_EQ(mcnr_unset_scratch(dsp.ctx), MCNR_ERR);
    }
    EXPECT_THAT(log.take(), ElementsAre("Unable to unmap scratch group, ret: -1\n"));
    EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_SCRATCH_SET);
    // The state alone would allow this open. The engine must also remember the failed unset, since
    // one buffer is no longer mapped.
    EXPECT_EQ(dsp.open(open_params(256, 128)), MCNR_ERR_CALL_SEQ);
    EXPECT_THAT(log.take(),
                ElementsAre("Attempting to open MCNR after a failed unset of scratch, unset it "
                            "again\n"));
  }
  MappingWatch mappings;
  ASSERT_EQ(mcnr_unset_scratch(dsp.ctx), MCNR_OK);
  // The repeated unset takes only what is left: 6 - 1 = 5 mappings. The buffer already unmapped
  // must not be unmapped twice.
  EXPECT_EQ(mappings.unmaps, MCNR_SCRATCH_MAX - 1);
  EXPECT_EQ(dsp.state(), MCNR_DSP_API_STATE_INITIALIZED);
  ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
  EXPECT_EQ(dsp.open(open_params(256, 128)), MCNR_OK);
}

}  // namespace
}  // namespace mcnr::test
