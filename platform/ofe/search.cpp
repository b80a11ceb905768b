#include "ofe/search.h"

#include <algorithm>
#include <cstdlib>

#include <mcnr/platform/ofe.h>

#include "ofe/sad.h"

namespace ofe::ZSU_BACKEND {
namespace {

// Cost units, SAD over 32x32 pixels, for each pixel of a vector's length.
constexpr uint32_t kLengthPenalty = 4;
constexpr int kMaxDescentSteps = 16;
constexpr int kMaxTried = 8 + 8 * kMaxDescentSteps;

// Window sizes of the coarse levels: wide at the coarsest, where one pixel covers 16.
constexpr int kCoarsestLevel = kLevels - 1;
constexpr int kCoarsestWindow = 4;
constexpr int kEighthWindow = 8;
constexpr int kQuarterWindow = 8;
constexpr int kHalfWindow = 16;

int length(Vec v) { return std::abs(v.x) + std::abs(v.y); }

Vec clamp(Vec v, Vec limit) {
  return {std::clamp(v.x, -limit.x, limit.x), std::clamp(v.y, -limit.y, limit.y)};
}

bool within(Vec v, Vec limit) { return std::abs(v.x) <= limit.x && std::abs(v.y) <= limit.y; }

// Of equal costs, the shorter vector wins, and of equal lengths the one found first.
struct Best {
  Vec vector{};
  uint32_t cost = UINT32_MAX;

  bool offer(Vec v, uint32_t c) {
    if (c > cost || (c == cost && length(v) >= length(vector))) return false;
    vector = v;
    cost = c;
    return true;
  }
};

// The top-left corner, at `level`, of a window of `size` centred on block (bx, by), inside the
// picture.
Vec window_origin(const Level& level, int k, int size, int bx, int by) {
  const int half_block = kBlockSide / 2;
  const int x = ((bx * kBlockSide + half_block) >> k) - size / 2;
  const int y = ((by * kBlockSide + half_block) >> k) - size / 2;
  return {std::clamp(x, 0, level.width - size), std::clamp(y, 0, level.height - size)};
}

template <int Size>
uint32_t level_cost(const Level& second, const Level& first, Vec origin, Vec v) {
  return window_sad<Size, Size>(second.row(origin.y) + origin.x, second.stride,
                                first.row(origin.y + v.y) + origin.x + v.x, first.stride);
}

// Every vector within the limits, for a window of Size x Size. A vector of lanes holds the costs
// of consecutive horizontal vectors, the sums of the window's pixels less the first frame's pixels
// a lane further on each.
template <int Size>
Vec search_all(const Level& second, const Level& first, Vec origin) {
  static_assert(Size * Size * 255 <= UINT16_MAX, "Costs are 16-bit lanes");
  constexpr int kMaxWidth = 2 * (OFE_MAX_RANGE_X >> kCoarsestLevel) + 1;
  constexpr int kChunk = kLanes<u16v>;
  constexpr int kMaxChunks = (kMaxWidth + kChunk - 1) / kChunk;
  const Vec limit = first.limit;
  const int width = 2 * limit.x + 1;
  Best best;
  for (int y = -limit.y; y <= limit.y; ++y) {
    uint16_t costs[kMaxChunks * kChunk];
    for (int chunk = 0; chunk * kChunk < width; ++chunk) {
      const uint8_t* searched = first.row(origin.y + y) + origin.x - limit.x + chunk * kChunk;
      u16v sum{};
      for (int r = 0; r < Size; ++r) {
        const uint8_t* matched = second.row(origin.y + r) + origin.x;
        for (int c = 0; c < Size; ++c) {
          sum += abs_diff(load_widened(searched + r * first.stride + c), splat<u16v>(matched[c]));
        }
      }
      store(costs + chunk * kChunk, sum);
    }
    for (int x = -limit.x; x <= limit.x; ++x) best.offer({x, y}, costs[x + limit.x]);
  }
  return best.vector;
}

// The best of the nine vectors around twice `coarser`.
template <int Size>
Vec refine(const Level& second, const Level& first, Vec origin, Vec coarser) {
  const Vec centre = clamp({2 * coarser.x, 2 * coarser.y}, first.limit);
  Best best;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      const Vec v = clamp({centre.x + x, centre.y + y}, first.limit);
      best.offer(v, level_cost<Size>(second, first, origin, v));
    }
  }
  return best.vector;
}

template <int Size>
Vec refine_at(const SearchInput& input, int k, int bx, int by, Vec coarser) {
  const Level& second = input.second->levels[k];
  return refine<Size>(second, input.first->levels[k], window_origin(second, k, Size, bx, by),
                      coarser);
}

Vec coarse_vector(const SearchInput& input, int bx, int by) {
  const Level& second = input.second->levels[kCoarsestLevel];
  const Vec origin = window_origin(second, kCoarsestLevel, kCoarsestWindow, bx, by);
  Vec v = search_all<kCoarsestWindow>(second, input.first->levels[kCoarsestLevel], origin);
  v = refine_at<kEighthWindow>(input, 3, bx, by, v);
  v = refine_at<kQuarterWindow>(input, 2, bx, by, v);
  v = refine_at<kHalfWindow>(input, 1, bx, by, v);
  return {2 * v.x, 2 * v.y};
}

// Compares full-size windows of one block, each vector once.
class BlockMatcher {
 public:
  BlockMatcher(const SearchInput& input, int bx, int by)
      : second_{input.second->levels[0]}, first_{input.first->levels[0]}, range_{input.range} {
    origin_ = {std::min(bx * kBlockSide, second_.width - kBlockSide),
               std::min(by * kBlockSide, second_.height - kBlockSide)};
  }

  Vec origin() const { return origin_; }
  Vec best() const { return best_.vector; }
  uint32_t best_cost() const { return best_.cost; }
  int compared() const { return num_tried_; }

  // Compares the window at `v` unless it was compared before or lies outside the range.
  void offer(Vec v) {
    if (!within(v, range_) || tried(v) || num_tried_ == kMaxTried) return;
    tried_[num_tried_++] = v;
    const uint32_t sad =
        window_sad<kBlockSide, kBlockSide>(matched(), second_.stride, searched(v), first_.stride);
    best_.offer(v, sad + kLengthPenalty * length(v));
  }

  // The SADs of the window's 8x8 blocks at `v`.
  void sub_sads(Vec v, uint32_t* subs) const {
    block_sad(matched(), second_.stride, searched(v), first_.stride, subs);
  }

  // Moves one pixel at a time, diagonals included, while that lowers the cost.
  void descend() {
    constexpr Vec kSteps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int step = 0; step < kMaxDescentSteps; ++step) {
      const Vec from = best_.vector;
      for (const Vec d : kSteps) offer({from.x + d.x, from.y + d.y});
      if (best_.vector == from) return;
    }
  }

 private:
  const uint8_t* matched() const { return second_.row(origin_.y) + origin_.x; }
  const uint8_t* searched(Vec v) const { return first_.row(origin_.y + v.y) + origin_.x + v.x; }

  bool tried(Vec v) const {
    for (int i = 0; i < num_tried_; ++i) {
      if (tried_[i] == v) return true;
    }
    return false;
  }

  const Level& second_;
  const Level& first_;
  Vec range_;
  Vec origin_;
  Best best_;
  Vec tried_[kMaxTried];
  int num_tried_ = 0;
};

// From the window's 8x8 blocks to the block's: a window moved inside the picture covers the
// block's 8x8 blocks beyond the picture with its last ones.
void place_subs(const uint32_t* window_subs, Vec shift, uint16_t* block_subs) {
  for (int r = 0; r < kSubsPerSide; ++r) {
    for (int c = 0; c < kSubsPerSide; ++c) {
      const int wr = std::min(r + shift.y, kSubsPerSide - 1);
      const int wc = std::min(c + shift.x, kSubsPerSide - 1);
      block_subs[r * kSubsPerSide + c] = window_subs[wr * kSubsPerSide + wc];
    }
  }
}

}  // namespace

void search_coarse_row(const SearchInput& input, int by, Vec* coarse_row) {
  for (int bx = 0; bx < input.grid.blocks_x; ++bx) coarse_row[bx] = coarse_vector(input, bx, by);
}

int search_fine_row(const SearchInput& input, int by, BlockResult* result_row) {
  const Grid& grid = input.grid;
  const Vec* coarse = input.coarse + by * grid.blocks_x;
  int compared = 0;
  for (int bx = 0; bx < grid.blocks_x; ++bx) {
    BlockMatcher matcher{input, bx, by};
    matcher.offer({0, 0});
    matcher.offer(coarse[bx]);
    if (input.previous) matcher.offer(input.previous[by * grid.blocks_x + bx]);
    if (bx > 0) matcher.offer(coarse[bx - 1]);
    if (bx + 1 < grid.blocks_x) matcher.offer(coarse[bx + 1]);
    if (by > 0) matcher.offer(coarse[bx - grid.blocks_x]);
    if (by + 1 < grid.blocks_y) matcher.offer(coarse[bx + grid.blocks_x]);
    matcher.descend();

    BlockResult& result = result_row[bx];
    result.vector = matcher.best();
    result.cost = matcher.best_cost();
    const Vec shift{(bx * kBlockSide - matcher.origin().x) / kSubSide,
                    (by * kBlockSide - matcher.origin().y) / kSubSide};
    uint32_t subs[kSubs];
    matcher.sub_sads(result.vector, subs);
    place_subs(subs, shift, result.sad);
    matcher.sub_sads({0, 0}, subs);
    place_subs(subs, shift, result.zero_sad);
    compared += matcher.compared();
  }
  return compared;
}

}  // namespace ofe::ZSU_BACKEND
