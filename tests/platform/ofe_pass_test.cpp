// What optical-flow passes find, where they write it, and what they cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ofe_stream.h"
#include "support/backend_test.h"
#include "support/heap_watch.h"

namespace mcnr::test {
namespace {

constexpr int kBlock = 32;
constexpr int kLengthPenalty = 4;
constexpr int kBeyondPicturePenalty = 4;
constexpr uint32_t kSubCostLimit = 512;
constexpr size_t kMaxHandleBytes = size_t{16} << 20;

struct Size {
  int width;
  int height;
};

int blocks(int pixels) { return (pixels + kBlock - 1) / kBlock; }

// A vector for each block, the same for a block beyond the picture's last multiple of 32 as for
// its neighbour inside, whose pixels its window shares.
OfeVector block_motion(Size size, int bx, int by) {
  const int last_x = size.width % kBlock ? blocks(size.width) - 2 : blocks(size.width) - 1;
  const int last_y = size.height % kBlock ? blocks(size.height) - 2 : blocks(size.height) - 1;
  bx = std::min(bx, last_x);
  by = std::min(by, last_y);
  return {(bx + 2 * by) % 5 - 2, (2 * bx + by) % 3 - 1};
}

// The second frame: each block of the first, moved by its own vector.
void move_blocks(Size size, const scene::Picture& first, scene::Picture& second) {
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const OfeVector v = block_motion(size, x / kBlock, y / kBlock);
      const int from_x = std::clamp(x + v.x, 0, size.width - 1);
      const int from_y = std::clamp(y + v.y, 0, size.height - 1);
      second.bytes[y * size.width + x] = first.bytes[from_y * size.width + from_x];
    }
  }
}

// Records in the order of a pass's output: for each line pair and 16x16 unit, the 8x8 blocks
// top-left, bottom-left, top-right, bottom-right.
struct RecordPlace {
  int index;
  int sub_x;  // 8x8 column and row in the frame.
  int sub_y;
};

std::vector<RecordPlace> record_places(Size size) {
  const int units = (size.width + 15) / 16;
  const int line_pairs = 2 * blocks(size.height);
  std::vector<RecordPlace> places;
  for (int pair = 0; pair < line_pairs; ++pair) {
    for (int unit = 0; unit < units; ++unit) {
      const int first = 4 * units * pair + 4 * unit;
      for (int k = 0; k < 4; ++k) places.push_back({first + k, 2 * unit + k / 2, 2 * pair + k % 2});
    }
  }
  return places;
}

// The pixels of block (bx, by)'s window at `v` that lie beyond the picture.
int pixels_beyond(Size size, int bx, int by, OfeVector v) {
  const int x = bx * kBlock + v.x, y = by * kBlock + v.y;
  const int columns = std::min(x + kBlock, size.width) - std::max(x, 0);
  const int rows = std::min(y + kBlock, size.height) - std::max(y, 0);
  return kBlock * kBlock - columns * rows;
}

class OfeRecords : public testing::TestWithParam<Size> {};

INSTANTIATE_TEST_SUITE_P(, OfeRecords,
                         testing::Values(Size{256, 128}, Size{264, 136}, Size{648, 200}),
                         [](const auto& test_info) {
                           return std::to_string(test_info.param.width) + "x" +
                                  std::to_string(test_info.param.height);
                         });

TEST_P(OfeRecords, HoldEachBlocksVectorAndCostInOrderOverTheWholeGrid) {
  const Size size = GetParam();
  OfeStream stream{size.width, size.height};
  scene::Picture first{size.width, size.height}, second{size.width, size.height};
  scene::render(first.frame(), 0, {.objects = false});
  move_blocks(size, first, second);
  stream.load(0, first);
  stream.load(1, second);
  std::fill(stream.vector_bytes.begin(), stream.vector_bytes.end(), 0xa5);
  std::fill(stream.stats_bytes.begin(), stream.stats_bytes.end(), 0xa5);
  ASSERT_EQ(stream.pass(0, 1, true), OFE_SUCCESS);

  const std::vector<RecordPlace> places = record_places(size);
  for (const RecordPlace& place : places) {
    const int bx = place.sub_x / 4, by = place.sub_y / 4;
    const uint32_t record = stream.record(place.index);
    EXPECT_EQ(ofe_decode(record), block_motion(size, bx, by))
        << "record " << place.index << " of block " << bx << ", " << by;
    EXPECT_EQ(record >> 16, 0u);
    EXPECT_EQ(stream.stats(place.index).nCost, stream.stats(place.index & ~3).nCost);
  }

  // A block inside the picture costs the SADs of its 8x8 blocks, each up to a limit, and the
  // penalties on its length and on the pixels of its window beyond the picture.
  std::vector<uint32_t> sads(blocks(size.width) * blocks(size.height));
  for (const RecordPlace& place : places) {
    sads[place.sub_y / 4 * blocks(size.width) + place.sub_x / 4] +=
        std::min<uint32_t>(stream.stats(place.index).nSad, kSubCostLimit);
  }
  for (const RecordPlace& place : places) {
    const int bx = place.sub_x / 4, by = place.sub_y / 4;
    if ((bx + 1) * kBlock > size.width || (by + 1) * kBlock > size.height) continue;
    const OfeVector v = block_motion(size, bx, by);
    EXPECT_EQ(stream.stats(place.index).nCost,
              sads[by * blocks(size.width) + bx] +
                  kLengthPenalty * (std::abs(v.x) + std::abs(v.y)) +
                  kBeyondPicturePenalty * pixels_beyond(size, bx, by, v));
  }

  // A line pair that is four records short is read on into the next: the last one's reader finds
  // its last unit again. Then zeros to the end. Statistics follow the same order.
  int end = places.back().index + 1;
  if ((size.width + 15) / 16 % 2) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(stream.record(end + k), stream.record(end - 4 + k));
      EXPECT_EQ(std::memcmp(&stream.stats(end + k), &stream.stats(end - 4 + k),
                            sizeof(ofeOpticalFlowStats)),
                0);
    }
    end += 4;
  }
  for (size_t i = 4 * end; i < stream.vector_bytes.size(); ++i) {
    ASSERT_EQ(stream.vector_bytes[i], 0) << i;
  }
  for (size_t i = sizeof(ofeOpticalFlowStats) * end; i < stream.stats_bytes.size(); ++i) {
    ASSERT_EQ(stream.stats_bytes[i], 0) << i;
  }
}

// Each 8x8 block of a unit in turn differs between the frames: its record alone shows it. So does
// one in the last block row and column, which the picture ends within: their window lies further
// in, and the records beyond the picture, which come after its own, repeat it.
TEST(OfeStats, AreThoseOfTheRecordsOwn8x8Block) {
  constexpr int kChange = 40;
  const struct {
    Size size;
    std::vector<std::pair<int, int>> changed;  // 8x8 columns and rows.
  } cases[] = {
      {{256, 128}, {{4, 2}, {4, 3}, {5, 2}, {5, 3}, {22, 8}}},
      {{264, 136}, {{32, 16}}},
  };
  for (const auto& [size, changed_subs] : cases) {
    scene::Picture first{size.width, size.height};
    scene::render(first.frame(), 0, {.objects = false});
    const std::vector<RecordPlace> places = record_places(size);
    for (const auto& [sub_x, sub_y] : changed_subs) {
      SCOPED_TRACE(testing::Message()
                   << size.width << "x" << size.height << ", 8x8 block " << sub_x << ", " << sub_y);
      OfeStream stream{size.width, size.height};
      scene::Picture second = first;
      for (int y = 8 * sub_y; y < 8 * sub_y + 8; ++y) {
        for (int x = 8 * sub_x; x < 8 * sub_x + 8; ++x) {
          uint8_t& pixel = second.bytes[y * size.width + x];
          pixel = pixel < 128 ? pixel + kChange : pixel - kChange;
        }
      }
      stream.load(0, first);
      stream.load(1, second);
      ASSERT_EQ(stream.pass(0, 1, true), OFE_SUCCESS);
      const auto most = std::max_element(places.begin(), places.end(), [&](auto& a, auto& b) {
        return stream.stats(a.index).nZeroSad < stream.stats(b.index).nZeroSad;
      });
      EXPECT_EQ(most->sub_x, sub_x);
      EXPECT_EQ(most->sub_y, sub_y);
    }
  }
}

// A thing that moves across a quarter of a block's window before still, textured ground: the block
// keeps the motion of the ground, which the rest of its window shows, however far the thing's
// pixels lie from those of the ground it covers.
TEST(OfeBlock, KeepsTheMotionOfMostOfItsWindow) {
  constexpr Size kSize{256, 128};
  constexpr int kBx = 3, kBy = 1;  // The block that the thing enters.
  constexpr OfeVector kThing{6, 0};
  scene::Picture first{kSize.width, kSize.height}, second{kSize.width, kSize.height};
  // Ground of 2x2 cells of 98 to 158; the thing, squares of 4x4 in black and white, 16x16 in all,
  // in the block's top-left corner in the second frame.
  for (int y = 0; y < kSize.height; ++y) {
    for (int x = 0; x < kSize.width; ++x) {
      const uint32_t cell = (x / 2 * 2654435761u) ^ (y / 2 * 40503u);
      first.bytes[y * kSize.width + x] = static_cast<uint8_t>(98 + (cell >> 7) % 61);
    }
  }
  second.bytes = first.bytes;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t pixel = (x / 4 + y / 4) % 2 ? 255 : 0;
      const int sx = kBx * kBlock + x, sy = kBy * kBlock + y;
      second.bytes[sy * kSize.width + sx] = pixel;
      first.bytes[(sy + kThing.y) * kSize.width + sx + kThing.x] = pixel;
    }
  }
  OfeStream stream{kSize.width, kSize.height};
  stream.load(0, first);
  stream.load(1, second);
  ASSERT_EQ(stream.pass(0, 1, true), OFE_SUCCESS);
  const int grid_width = blocks(kSize.width);
  EXPECT_EQ(ofe_decode(stream.record(8 * grid_width * 2 * kBy + 8 * kBx)), (OfeVector{0, 0}));
}

struct Pan {
  int x;
  int y;
};

class OfePan : public testing::TestWithParam<Pan> {};

INSTANTIATE_TEST_SUITE_P(, OfePan,
                         testing::Values(Pan{96, 48}, Pan{-96, -48}, Pan{96, -48}, Pan{-96, 48},
                                         Pan{3, -1}),
                         [](const auto& test_info) {
                           std::string name;
                           for (const int v : {test_info.param.x, test_info.param.y}) {
                             name += name.empty() ? "" : "_";
                             name += v < 0 ? "minus" : "";
                             name += std::to_string(std::abs(v));
                           }
                           return name;
                         });

// The first pass has no vectors of an earlier one to start from.
TEST_P(OfePan, IsFollowedUnderNoiseFromTheFirstPass) {
  constexpr Size kSize{640, 360};
  constexpr int kSigma = 10;
  const Pan pan = GetParam();
  OfeStream stream{kSize.width, kSize.height};
  scene::Picture frames[2] = {{kSize.width, kSize.height}, {kSize.width, kSize.height}};
  for (int i = 0; i < 2; ++i) {
    scene::render(frames[i].frame(), i, {.pan_x = pan.x, .pan_y = pan.y, .objects = false});
    scene::add_noise(frames[i].frame(), kSigma, i + 1);
    stream.load(i, frames[i]);
  }
  ASSERT_EQ(stream.pass(0, 1, true), OFE_SUCCESS);

  // Blocks whose match lies inside the first frame.
  int matched = 0, exact = 0;
  const Size grid{blocks(kSize.width), blocks(kSize.height)};
  for (int by = 0; by < grid.height; ++by) {
    for (int bx = 0; bx < grid.width; ++bx) {
      const int x = std::min(bx * kBlock, kSize.width - kBlock) + pan.x;
      const int y = std::min(by * kBlock, kSize.height - kBlock) + pan.y;
      if (x < 0 || y < 0 || x > kSize.width - kBlock || y > kSize.height - kBlock) continue;
      const OfeVector v = ofe_decode(stream.record(8 * grid.width * 2 * by + 8 * bx));
      ++matched;
      exact += v == OfeVector{pan.x, pan.y};
      EXPECT_LE(std::max(std::abs(v.x - pan.x), std::abs(v.y - pan.y)), 2) << bx << ", " << by;
    }
  }
  EXPECT_GE(exact, matched * 9 / 10);
}

using OfeBackends = BackendTest;
INSTANTIATE_FOR_BACKENDS(OfeBackends);

// A noisy scene with moving objects, three passes of a sequence.
void append_sequence_output(Size size, std::vector<uint8_t>& output) {
  OfeStream stream{size.width, size.height};
  scene::Picture picture{size.width, size.height};
  for (int k = 0; k < 4; ++k) {
    scene::render(picture.frame(), k);
    scene::add_noise(picture.frame(), 10, k + 1);
    stream.load(k & 1, picture);
    if (k == 0) continue;
    EXPECT_EQ(stream.pass(~k & 1, k & 1, k == 1), OFE_SUCCESS);
    output.insert(output.end(), stream.vector_bytes.begin(), stream.vector_bytes.end());
    output.insert(output.end(), stream.stats_bytes.begin(), stream.stats_bytes.end());
  }
}

// At a common size and at the narrowest ones, where the rows are mostly edge for the vector
// kernels.
std::vector<uint8_t> sequence_output(int threads) {
  const UseUnits units{threads};
  std::vector<uint8_t> output;
  for (const Size size : {Size{648, 360}, Size{OFE_MIN_WIDTH, OFE_MIN_HEIGHT}, Size{88, 72}}) {
    append_sequence_output(size, output);
  }
  return output;
}

TEST_P(OfeBackends, GiveTheSameRecordsOnAnyNumberOfThreads) {
  std::vector<uint8_t> expected;
  {
    const UseBackend portable{zsu::Backend::kPortable};
    expected = sequence_output(1);
  }
  for (int threads : {1, 3, 8}) {
    EXPECT_TRUE(sequence_output(threads) == expected) << threads << " threads";
  }
}

// A KOMP frame is read as it is, without moving it to linear memory first.
TEST(OfePass, FindsInKompFramesWhatItFindsInLinearOnes) {
  constexpr Size kSize{264, 136};
  OfeStream linear{kSize.width, kSize.height};
  OfeStream komp{kSize.width, kSize.height, kOfeRangeX, kOfeRangeY, OFE_COLORFORMAT_GRAY_KOMP};
  scene::Picture picture{kSize.width, kSize.height};
  for (int i = 0; i < 2; ++i) {
    scene::render(picture.frame(), i);
    scene::add_noise(picture.frame(), 10, i + 1);
    linear.load(i, picture);
    komp.load(i, picture);
  }
  ASSERT_EQ(linear.pass(0, 1, true), OFE_SUCCESS);
  ASSERT_EQ(komp.pass(0, 1, true), OFE_SUCCESS);
  EXPECT_TRUE(komp.vector_bytes == linear.vector_bytes);
  EXPECT_TRUE(komp.stats_bytes == linear.stats_bytes);

  komp.frame_bytes[1][0] ^= 1;  // No longer a plane's header.
  std::fill(komp.vector_bytes.begin(), komp.vector_bytes.end(), 0xa5);
  EXPECT_EQ(komp.pass(0, 1, false), OFE_ERR_CORRUPT_FRAME);
  EXPECT_TRUE(std::all_of(komp.vector_bytes.begin(), komp.vector_bytes.end(),
                          [](uint8_t b) { return b == 0xa5; }));
}

// A pass that meets a corrupt second frame has analysed its first one, but is not a pass that the
// next continues: the caller may load the first frame again before it.
TEST(OfePass, AnalysesTheFirstFrameAgainAfterAPassThatMetACorruptOne) {
  constexpr Size kSize{264, 136};
  OfeStream stream{kSize.width, kSize.height, kOfeRangeX, kOfeRangeY, OFE_COLORFORMAT_GRAY_KOMP, 3};
  scene::Picture picture{kSize.width, kSize.height};
  auto load = [&](int index, int time) {
    scene::render(picture.frame(), time);
    scene::add_noise(picture.frame(), 10, time + 1);
    stream.load(index, picture);
  };
  for (int i = 0; i < 3; ++i) load(i, i);
  stream.frame_bytes[1][0] ^= 1;  // No longer a plane's header.
  ASSERT_EQ(stream.pass(0, 1, true), OFE_ERR_CORRUPT_FRAME);

  load(0, 3);
  ASSERT_EQ(stream.pass(0, 2, false), OFE_SUCCESS);
  const std::vector<uint8_t> vectors = stream.vector_bytes, stats = stream.stats_bytes;
  ASSERT_EQ(stream.pass(0, 2, true), OFE_SUCCESS);
  EXPECT_TRUE(stream.vector_bytes == vectors);
  EXPECT_TRUE(stream.stats_bytes == stats);
}

// The largest frame and range: the most that a handle holds.
TEST(OfePass, AllocatesNothingAndAHandleAtMost16MiB) {
  const UseUnits units{8};
  HeapWatch heap;
  {
    OfeStream stream{OFE_MAX_WIDTH, OFE_MAX_HEIGHT, OFE_MAX_RANGE_X, OFE_MAX_RANGE_Y};
    EXPECT_LE(heap.live_bytes(), kMaxHandleBytes);
    const size_t made = heap.allocations();
    EXPECT_EQ(stream.pass(0, 1, true), OFE_SUCCESS);
    EXPECT_EQ(stream.pass(1, 0, false), OFE_SUCCESS);
    EXPECT_EQ(heap.allocations(), made);
  }
  // Deleting the session ended the handle too.
  EXPECT_EQ(heap.live_blocks(), 0u);
}

}  // namespace
}  // namespace mcnr::test
