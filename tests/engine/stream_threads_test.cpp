// What a stream asks of the machine per frame: no heap, and no state shared with another stream,
// so that two streams run side by side on two threads as each runs alone.
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>

#include <thread>
#include <vector>

#include "engine/dsp_fixtures.h"
#include "support/heap_watch.h"

namespace mcnr::test {
namespace {

using Pictures = std::vector<std::vector<uint8_t>>;

struct Road {
  const char* name;
  uint32_t width;
  uint32_t height;
  Feed feed;
};

const Road kRoads[] = {
    {"compressed, by fd, searched ahead",
     256,
     128,
     {.in_fmt = IMAGE_FMT_NV12_KOMP, .out_fmt = IMAGE_FMT_NV12_KOMP, .by_fd = true}},
    {"nv21 in place, searched before",
     256,
     128,
     {.motion = Motion::kSequential, .in_fmt = IMAGE_FMT_NV21, .out_fmt = IMAGE_FMT_NV21}},
    {"copied through, supplied motion", 258, 130, {.motion = Motion::kSupplied, .unaligned = true}},
    {"copied through, compressed output", 258, 130, {.out_fmt = IMAGE_FMT_NV12_KOMP}},
};

TEST(StreamThreads, NoFrameTakesFromTheHeap) {
  constexpr int kFrames = 4;
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    Dsp dsp{road.feed.by_fd ? DspScratch::By::kFd : DspScratch::By::kAddress};
    ASSERT_EQ(dsp.set_scratch(), MCNR_OK);
    StreamFrames frames{road.width, road.height, road.feed, kFrames};
    const mcnr_open_params_t params = open_params(road.width, road.height, road.feed);
    ASSERT_EQ(dsp.open(params), MCNR_OK);
    {
      const HeapWatch heap;
      frames.feed(dsp.ctx);
      EXPECT_EQ(heap.allocations(), 0u);
    }
    EXPECT_EQ(mcnr_close(dsp.ctx), MCNR_OK);
  }
}

// Each stream delivers on its own thread, beside another, what it delivers alone; the thread
// sanitizer watches the two for shared state.
TEST(StreamThreads, TwoStreamsOnTwoThreadsDeliverWhatEachDeliversAlone) {
  constexpr int kFrames = 3;
  constexpr int kRounds = 2;
  const Road roads[] = {kRoads[0], kRoads[3]};
  std::vector<Pictures> alone;
  for (const Road& road : roads) {
    Dsp dsp{road.feed.by_fd ? DspScratch::By::kFd : DspScratch::By::kAddress};
    EXPECT_EQ(dsp.set_scratch(), MCNR_OK);
    alone.push_back(run_stream(dsp.ctx, road.width, road.height, road.feed, kFrames));
  }
  std::vector<Pictures> beside[2];
  {
    Dsp dsps[2]{Dsp{DspScratch::By::kFd}, Dsp{}};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(dsps[i].set_scratch(), MCNR_OK);
      threads.emplace_back([&, i] {
        const Road& road = roads[i];
        for (int round = 0; round < kRounds; ++round) {
          beside[i].push_back(run_stream(dsps[i].ctx, road.width, road.height, road.feed, kFrames));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(roads[i].name);
    for (const Pictures& pictures : beside[i]) {
      ASSERT_EQ(pictures.size(), alone[i].size());
      for (size_t k = 0; k < pictures.size(); ++k) {
        EXPECT_EQ(differences(pictures[k], alone[i][k]), "") << "frame " << k;
      }
    }
  }
}

}  // namespace
}  // namespace mcnr::test
