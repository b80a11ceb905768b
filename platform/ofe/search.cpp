#include "ofe/search.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include <mcnr/platform/ofe.h>

#include "ofe/sad.h"

namespace ofe::ZSU_BACKEND {
namespace {

// Cost units, SAD over 32x32 pixels, for each pixel of a vector's length.
constexpr uint32_t kLengthPenalty = 4;
// What one 8x8 block of a window adds to its cost at most, 8 units a pixel: a block that differs by
// more is no match, however much more. A thing that moves across part of a window then costs the
// vector of the rest no more than a few blocks' worth, and the window keeps the motion of most of
// its ground. On footage, limits from 512 to 1024 each filtered better than none, by 0.01 dB on
// average and by 0.05 to 0.08 on people walking before a fixed camera; lower ones lost on the
// noisier clips, where noise alone comes near them.
constexpr uint32_t kSubCostLimit = 512;
// Cost units for each pixel of a window that lies beyond the picture. The borders only repeat the
// edge, and they match flat or blurred ground well; but the filter takes nothing from the previous
// frame where a vector leads out of it, so such a window is no match for those pixels. On footage,
// every cost from 2 to 8 filtered as well as this one, within 0.02 dB; forbidding such windows
// lost on a shaking camera, where new content comes in at every edge.
constexpr uint32_t kBeyondPicturePenalty = 4;
constexpr int kMaxDescentSteps = 16;
constexpr int kMaxTried = 8 + 5 * kMaxDescentSteps;

// Window sizes of the coarse levels: wide at the coarsest, where one pixel covers 16; on the
// eighth and the quarter sizes, a window whose row fills one 8-byte part of a vector.
constexpr int kCoarsestLevel = kLevels - 1;
constexpr int kCoarsestWindow = 4;
constexpr int kRefineWindow = 8;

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

// The vectors within a limit of `reach` on either side of no motion, along one axis.
constexpr int span(int reach) { return 2 * reach + 1; }
// The vectors of costs that a row of `width` vectors fills, the last in part.
constexpr int cost_chunks(int width) { return (width + kLanes<u16v> - 1) / kLanes<u16v>; }

constexpr int kMaxCoarsestWidth = span(OFE_MAX_RANGE_X >> kCoarsestLevel);
constexpr int kMaxCoarsestHeight = span(OFE_MAX_RANGE_Y >> kCoarsestLevel);
constexpr int kMaxCoarsestChunks = cost_chunks(kMaxCoarsestWidth);
using CoarsestCosts = u16v[kMaxCoarsestHeight][kMaxCoarsestChunks];

// The vector of least cost by the rule of Best, from the costs of every vector within a limit,
// rows of vectors after one another. Of equal costs and lengths, the one in an earlier row was
// found first, and of those the one in an earlier column: each vector's key packs its cost, length,
// row and column in a 32-bit lane, and the least key wins. The parts below the cost depend on the
// limit alone and are made once for a row of blocks.
class CoarsestKeys {
 public:
  explicit CoarsestKeys(Vec limit)
      : limit_{limit}, height_{span(limit.y)}, chunks_{cost_chunks(span(limit.x))} {
    const int width = span(limit.x);
    for (int y = 0; y < height_; ++y) {
      for (int chunk = 0; chunk < chunks_; ++chunk) {
        for (int half = 0; half < 2; ++half) {
          u32v& low = low_[y][chunk][half];
          for (int lane = 0; lane < kHalfLanes; ++lane) {
            const int column = chunk * kLanes<u16v> + half * kHalfLanes + lane;
            const auto vector_length =
                static_cast<uint32_t>(length({column - limit.x, y - limit.y}));
            const uint32_t key = (vector_length << kRowBits | static_cast<uint32_t>(y))
                                     << kColumnBits |
                                 static_cast<uint32_t>(column);
            low[lane] = column < width ? key : UINT32_MAX;
          }
        }
      }
    }
  }

  // Costs past the limit may have any value.
  Vec least(const CoarsestCosts& costs) const {
    u32v keys = splat<u32v>(UINT32_MAX);
    for (int y = 0; y < height_; ++y) {
      for (int chunk = 0; chunk < chunks_; ++chunk) {
        const u16v cost = costs[y][chunk];
        const u32v lower = as<u32v>(zip_lower(cost, u16v{}));
        const u32v upper = as<u32v>(zip_upper(cost, u16v{}));
        keys = min(keys, lower << kCostShift | low_[y][chunk][0]);
        keys = min(keys, upper << kCostShift | low_[y][chunk][1]);
      }
    }
    const uint32_t least_key = reduce_min(keys);
    constexpr uint32_t kColumnMask = (1 << kColumnBits) - 1;
    constexpr uint32_t kRowMask = (1 << kRowBits) - 1;
    return {static_cast<int>(least_key & kColumnMask) - limit_.x,
            static_cast<int>(least_key >> kColumnBits & kRowMask) - limit_.y};
  }

 private:
  static constexpr int kColumnBits = 5;
  static constexpr int kRowBits = 3;
  static constexpr int kLengthBits = 5;
  static constexpr int kCostShift = kLengthBits + kRowBits + kColumnBits;
  static constexpr int kHalfLanes = kLanes<u32v>;
  static_assert(kMaxCoarsestWidth <= 1 << kColumnBits && kMaxCoarsestHeight <= 1 << kRowBits);
  static_assert((OFE_MAX_RANGE_X + OFE_MAX_RANGE_Y) >> kCoarsestLevel < 1 << kLengthBits);
  static_assert(16 + kCostShift <= 32, "Costs are 16-bit lanes");

  Vec limit_;
  int height_;  // Rows of vectors.
  int chunks_;  // Vectors of costs that a row of vectors fills, in part.
  // Below each cost within the limit's rows and chunks, what its key holds besides; all ones in
  // the lanes past the limit, where no key wins.
  u32v low_[kMaxCoarsestHeight][kMaxCoarsestChunks][2];
};

// The costs of every vector within the limits for a window of Rows x Cols at `origin`, in `costs`.
// A vector of lanes holds the costs of consecutive horizontal vectors, the sums of the window's
// pixels less the first frame's pixels a lane further on each. Each row of vectors is summed whole
// in registers: loops of fixed length over the window cost less than reading each row of the first
// frame once for every vector row that meets it, whose bounds vary.
template <int Rows, int Cols>
void window_costs(const Level& second, const Level& first, Vec origin, CoarsestCosts& costs) {
  constexpr int kChunk = kLanes<u16v>;
  const Vec limit = first.limit;
  const int height = span(limit.y);
  const int chunks = cost_chunks(span(limit.x));

  u16v pixels[Rows][Cols];
  for (int r = 0; r < Rows; ++r) {
    for (int c = 0; c < Cols; ++c)
      pixels[r][c] = splat<u16v>(second.row(origin.y + r)[origin.x + c]);
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* searched = first.row(origin.y - limit.y + y) + origin.x - limit.x;
    for (int chunk = 0; chunk < chunks; ++chunk) {
      u16v sum{};
      for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
          // Bytes widened: their difference fits a signed lane.
          const u16v pixel = load_widened(searched + r * first.stride + chunk * kChunk + c);
          const i16v d = as<i16v>(pixel - pixels[r][c]);
          sum += as<u16v>(d < 0 ? -d : d);
        }
      }
      costs[y][chunk] = sum;
    }
  }
}

// The coarsest windows of a block row, one block after another. Windows of neighbouring blocks
// overlap by half: the costs of a window's right half are kept, and serve as the left half of the
// next block's window when that lies where they were found, which all but the blocks at the
// picture's edges do. Costs are sums of the same differences either way, so the vector is the same.
class CoarsestRow {
 public:
  static constexpr int kSize = kCoarsestWindow;
  static constexpr int kHalf = kSize / 2;
  static_assert(kSize * kSize * 255 < UINT16_MAX, "Costs are 16-bit lanes, below the start value");

  CoarsestRow(const Level& second, const Level& first)
      : second_{second}, first_{first}, keys_{first.limit} {}

  Vec search(Vec origin) {
    CoarsestCosts& left = halves_[left_];
    CoarsestCosts& right = halves_[1 - left_];
    if (kept_origin_ != origin) costs_of(origin, left);
    costs_of({origin.x + kHalf, origin.y}, right);
    // Every lane added, those past the limits too: loops of fixed length cost less.
    CoarsestCosts sums;
    for (int y = 0; y < kMaxCoarsestHeight; ++y) {
      for (int chunk = 0; chunk < kMaxCoarsestChunks; ++chunk) {
        sums[y][chunk] = left[y][chunk] + right[y][chunk];
      }
    }
    kept_origin_ = Vec{origin.x + kHalf, origin.y};
    left_ = 1 - left_;
    return keys_.least(sums);
  }

 private:
  // Rows and chunks past the limits keep the zeros they started with.
  void costs_of(Vec origin, CoarsestCosts& costs) const {
    window_costs<kSize, kHalf>(second_, first_, origin, costs);
  }

  const Level& second_;
  const Level& first_;
  CoarsestKeys keys_;
  std::optional<Vec> kept_origin_;  // Of the half whose costs halves_[left_] holds, if any.
  int left_ = 0;
  CoarsestCosts halves_[2] = {};
};

constexpr int kPartBytes = sizeof(uint64_t);

// The kPartBytes bytes from p + i in each part i of a vector.
ZSU_INLINE u8v staggered(const uint8_t* p) {
  return shuffle(load<u8v>(p), u8v{}, [](int i) { return i / kPartBytes + i % kPartBytes; });
}

// The best of the nine vectors around twice `coarser`, one pixel apart, for the window at
// `origin`: by the rule of Best, of the vectors tried row after row. A vector's cost is the SAD of
// the window's rows of even index: the levels below full size are smooth enough for half the rows
// to rank nine vectors one pixel apart as all of them do, at half the cost. A row of vectors is
// summed in the parts of vectors, a part for each vector, so that each searched row is read once
// for the three, from a column before the first window to one after the last.
Vec refine(const Level& second, const Level& first, Vec origin, Vec coarser) {
  constexpr int kRows = kRefineWindow / 2;
  constexpr int kParts = kLanes<u64v>;
  constexpr int kSteps = 3;
  constexpr int kVectors = (kSteps + kParts - 1) / kParts;
  static_assert(kRefineWindow == kPartBytes);
  const Vec limit = first.limit;
  const Vec centre = clamp({2 * coarser.x, 2 * coarser.y}, limit);
  // A step past a limit is left out: clamped, it would try the middle step's vector again, and
  // without it the others keep their order.
  const int first_x = centre.x > -limit.x ? 0 : 1;
  const int first_y = centre.y > -limit.y ? 0 : 1;
  const int end_x = centre.x < limit.x ? kSteps : kSteps - 1;
  const int end_y = centre.y < limit.y ? kSteps : kSteps - 1;

  u8v matched[kRows];
  for (int r = 0; r < kRows; ++r) {
    matched[r] = as<u8v>(splat<u64v>(load<uint64_t>(second.row(origin.y + 2 * r) + origin.x)));
  }
  // The least of the cost, the length and the place in the order, packed in a 32-bit lane: the
  // vector that Best keeps. A part's cost lies in the lower of its two such lanes; the upper ones,
  // and the steps left out, hold the largest key, which no step's reaches.
  constexpr int kLengthBits = 12;
  constexpr int kPlaceBits = 4;
  constexpr int kKeyShift = kLengthBits + kPlaceBits;
  static_assert(OFE_MAX_RANGE_X + OFE_MAX_RANGE_Y < 1 << kLengthBits);
  static_assert(kSteps * kSteps <= 1 << kPlaceBits);
  static_assert(kRows * kRefineWindow * 255 < 1 << (32 - kKeyShift));
  const i32v lane = iota<i32v>();
  u32v least = splat<u32v>(UINT32_MAX);
  for (int sy = first_y; sy < end_y; ++sy) {
    const int y = centre.y + sy - 1;
    const uint8_t* searched = first.row(origin.y + y) + origin.x + centre.x - 1;
    for (int k = 0; k < kVectors; ++k) {
      u64v costs{};
      for (int r = 0; r < kRows; ++r) {
        costs += sad(staggered(searched + 2 * r * first.stride + k * kParts), matched[r]);
      }
      const i32v sx = (lane >> 1) + static_cast<int32_t>(k * kParts);
      const i32v x = sx + static_cast<int32_t>(centre.x - 1);
      const i32v length = abs_diff(x, i32v{}) + static_cast<int32_t>(std::abs(y));
      const i32v place = sx + static_cast<int32_t>(kSteps * sy);
      const u32v key = as<u32v>(costs) << kKeyShift | as<u32v>(length << kPlaceBits | place);
      const auto taken = ((lane & 1) == 0) & (sx >= first_x) & (sx < end_x);
      least = min(least, taken ? key : splat<u32v>(UINT32_MAX));
    }
  }
  const int step = static_cast<int>(reduce_min(least) & ((1 << kPlaceBits) - 1));
  return {centre.x + step % kSteps - 1, centre.y + step / kSteps - 1};
}

Vec refine_at(const SearchInput& input, int k, int bx, int by, Vec coarser) {
  const Level& second = input.second->levels[k];
  const Vec origin = window_origin(second, k, kRefineWindow, bx, by);
  return refine(second, input.first->levels[k], origin, coarser);
}

// The coarse vectors of blocks bx to bx + count - 1, at most kCoarseGroup of them. Refined down to
// the quarter size only: the fine step's walk finds the last pixels at full size, in rows that it
// reads anyway. A refinement at the half size read a level of its own, the largest of the coarse
// ones, and took longer than the walk's extra steps, for vectors no better. Each block's steps
// wait on each other; those of a group are interleaved, so that the processor finds the work of
// the next block within its reach while one waits.
constexpr int kCoarseGroup = 2;

void coarse_vectors(const SearchInput& input, int bx, int count, int by, CoarsestRow& coarsest,
                    Vec* coarse) {
  const Level& second = input.second->levels[kCoarsestLevel];
  Vec v[kCoarseGroup];
  for (int i = 0; i < count; ++i) {
    v[i] = coarsest.search(window_origin(second, kCoarsestLevel, kCoarsestWindow, bx + i, by));
  }
  for (int k = kCoarsestLevel - 1; k >= kRefinedLevel; --k) {
    for (int i = 0; i < count; ++i) v[i] = refine_at(input, k, bx + i, by, v[i]);
  }
  constexpr int kScale = 1 << kRefinedLevel;
  for (int i = 0; i < count; ++i) coarse[i] = {kScale * v[i].x, kScale * v[i].y};
}

// The best two, each by the rule of Best, with their places in the order tried.
struct BestTwo {
  Best first;
  Best second;
  int first_place = 0;
  int second_place = 0;

  void offer(Vec v, uint32_t c, int place) {
    const Best last_first = first;
    if (first.offer(v, c)) {
      second = last_first;
      second_place = first_place;
      first_place = place;
    } else if (second.offer(v, c)) {
      second_place = place;
    }
  }
};

// The vectors within a range that a block has compared, one bit each: a test of one bit in place
// of a walk through the vectors compared, whose branches the processor foresaw badly. The blocks
// of one job share a set, and each takes back the bits it set, which costs less than clearing it.
class TriedSet {
 public:
  explicit TriedSet(Vec range) : range_{range}, width_{span(range.x)} {
    const int bits = width_ * span(range.y);
    std::fill_n(words_, (bits + kWordBits - 1) / kWordBits, uint64_t{0});
  }

  // False if `v`, which lies within the range, was in the set already.
  bool insert(Vec v) {
    const unsigned i = index(v);
    const uint64_t bit = uint64_t{1} << (i % kWordBits);
    uint64_t& word = words_[i / kWordBits];
    if (word & bit) return false;
    word |= bit;
    return true;
  }

  void erase(Vec v) {
    const unsigned i = index(v);
    words_[i / kWordBits] &= ~(uint64_t{1} << (i % kWordBits));
  }

 private:
  static constexpr int kWordBits = 64;
  static constexpr int kMaxBits = span(OFE_MAX_RANGE_X) * span(OFE_MAX_RANGE_Y);

  // Not negative: the vector lies within the range.
  unsigned index(Vec v) const {
    return static_cast<unsigned>((v.y + range_.y) * width_ + v.x + range_.x);
  }

  Vec range_;
  int width_;
  uint64_t words_[(kMaxBits + kWordBits - 1) / kWordBits];
};

// Compares full-size windows of one block, each vector once. It ranks vectors by the rows of even
// index, which on smoothed luma cost half and chose as well on real footage, and compares the best
// two whole at the end. Each 8x8 block counts up to kSubCostLimit, and half that on half its rows.
class BlockMatcher {
 public:
  BlockMatcher(const SearchInput& input, int bx, int by, TriedSet* tried = nullptr)
      : second_{input.second->levels[0]},
        first_{input.first->levels[0]},
        range_{input.range},
        tried_set_{tried} {
    origin_ = {std::min(bx * kBlockSide, second_.width - kBlockSide),
               std::min(by * kBlockSide, second_.height - kBlockSide)};
  }
  ~BlockMatcher() {
    if (!tried_set_) return;
    for (int i = 0; i < num_tried_; ++i) tried_set_->erase(tried_[i]);
  }
  BlockMatcher(const BlockMatcher&) = delete;
  BlockMatcher& operator=(const BlockMatcher&) = delete;

  Vec origin() const { return origin_; }
  int compared() const { return num_tried_; }

  // Compares the window at `v` unless it was compared before or lies outside the range.
  // Returns its cost, or UINT32_MAX for a window not compared now.
  uint32_t offer(Vec v) {
    if (!within(v, range_) || num_tried_ == kMaxTried || !tried_set_->insert(v)) return UINT32_MAX;
    const int place = num_tried_++;
    tried_[place] = v;
    half_sads<0>(v, even_[place]);
    const uint32_t cost = even_rows_cost(v, even_[place]);
    top_.offer(v, cost, place);
    return cost;
  }

  // Asks for the rows that comparing the window at `v` and beside it reads, ahead of their use.
  // Inlined always, as every function that only prefetches must be: the compiler sees no effect in
  // one and drops its calls.
  ZSU_INLINE void prefetch(Vec v) const {
    if (!within(v, range_)) return;
    for (int r = 0; r < kBlockSide; ++r) {
      const uint8_t* row = searched(v) + r * first_.stride;
      zsu::prefetch(row - 1);
      zsu::prefetch(row + kBlockSide);
      zsu::prefetch(matched() + r * second_.stride);
    }
  }

  // Compares the window at no motion, which every block tries first, and gives the SADs of its
  // 8x8 blocks.
  void offer_zero() {
    tried_set_->insert({0, 0});
    const int place = num_tried_++;
    tried_[place] = {0, 0};
    half_sads<0>({0, 0}, even_[place]);
    zero_sad_ = whole_sad({0, 0}, place, zero_subs_);
    top_.offer({0, 0}, even_rows_cost({0, 0}, even_[place]), place);
  }

  const uint32_t* zero_subs() const { return zero_subs_; }

  // The better of the best two at full size, with the SADs of its 8x8 blocks in `subs`.
  Best settle(uint32_t* subs) const {
    Best best;
    for (const auto& [candidate, place] :
         {std::pair{top_.first, top_.first_place}, std::pair{top_.second, top_.second_place}}) {
      if (candidate.cost == UINT32_MAX) continue;
      const Vec v = candidate.vector;
      uint32_t own[kSubs];
      const bool zero = v == Vec{0, 0};
      const uint32_t sad = zero ? zero_sad_ : whole_sad(v, place, own);
      if (best.offer(v, sad + penalty(v))) {
        std::copy_n(zero ? zero_subs_ : own, kSubs, subs);
      }
    }
    return best;
  }

  // Moves one pixel at a time, across or down while that lowers the cost, and diagonally when
  // neither does and that does. Of the diagonals, only the one between the cheaper neighbours
  // across and down is tried: on smoothed luma, the cost falls towards the true vector from both
  // sides of it. A neighbour compared before counts as dearer: the walk came from it, or found it
  // worse.
  void descend() {
    for (int step = 0; step < kMaxDescentSteps; ++step) {
      const Vec from = top_.first.vector;
      const uint32_t left = offer({from.x - 1, from.y});
      const uint32_t right = offer({from.x + 1, from.y});
      const uint32_t up = offer({from.x, from.y - 1});
      const uint32_t down = offer({from.x, from.y + 1});
      if (top_.first.vector != from) continue;
      offer({from.x + (right < left ? 1 : -1), from.y + (down < up ? 1 : -1)});
      if (top_.first.vector == from) return;
    }
  }

 private:
  // Rows 2i + Parity of the window at `v`.
  template <int Parity>
  void half_sads(Vec v, HalfSads& half) const {
    ofe::ZSU_BACKEND::half_sads<Parity>(matched(), second_.stride, searched(v), first_.stride,
                                        half);
  }

  // The limited SAD of the window at `v`, tried in `place`, and the SADs of its 8x8 blocks in
  // `subs`: the rows of odd index complete those of even index that ranked it.
  uint32_t whole_sad(Vec v, int place, uint32_t* subs) const {
    HalfSads odd;
    half_sads<1>(v, odd);
    return block_sad(even_[place], odd, kSubCostLimit, subs);
  }

  // Twice the limited SAD of the rows of even index, and the penalties.
  uint32_t even_rows_cost(Vec v, const HalfSads& even) const {
    return 2 * total(even, kSubCostLimit / 2) + penalty(v);
  }

  // On the length of `v` and on the pixels of its window beyond the picture.
  uint32_t penalty(Vec v) const {
    const Vec start{origin_.x + v.x, origin_.y + v.y};
    const int columns = std::min(start.x + kBlockSide, first_.width) - std::max(start.x, 0);
    const int rows = std::min(start.y + kBlockSide, first_.height) - std::max(start.y, 0);
    const int beyond = kBlockSide * kBlockSide - std::max(columns, 0) * std::max(rows, 0);
    return kLengthPenalty * length(v) + kBeyondPicturePenalty * beyond;
  }

  const uint8_t* matched() const { return second_.row(origin_.y) + origin_.x; }
  const uint8_t* searched(Vec v) const { return first_.row(origin_.y + v.y) + origin_.x + v.x; }

  const Level& second_;
  const Level& first_;
  Vec range_;
  TriedSet* tried_set_;  // Null for a matcher that only prefetches.
  Vec origin_;
  BestTwo top_;
  uint32_t zero_sad_ = 0;  // Limited, as every cost's SAD is.
  uint32_t zero_subs_[kSubs];
  Vec tried_[kMaxTried];      // What the set holds for this block, to take back.
  HalfSads even_[kMaxTried];  // Of the vectors tried, in their order.
  int num_tried_ = 0;
};

// From the window's 8x8 blocks to the block's: a window moved inside the picture covers the
// block's 8x8 blocks beyond the picture with its last ones.
void place_subs(const uint32_t* window_subs, Vec shift, uint16_t* block_subs) {
  // Most blocks lie inside the picture: a plain copy, which the compiler makes a few vector
  // instructions of.
  if (shift == Vec{0, 0}) {
    std::copy_n(window_subs, kSubs, block_subs);
    return;
  }
  for (int r = 0; r < kSubsPerSide; ++r) {
    for (int c = 0; c < kSubsPerSide; ++c) {
      const int wr = std::min(r + shift.y, kSubsPerSide - 1);
      const int wc = std::min(c + shift.x, kSubsPerSide - 1);
      block_subs[r * kSubsPerSide + c] = window_subs[wr * kSubsPerSide + wc];
    }
  }
}

// Asks for the rows of the searched frame that block (bx, by) reads at level k with no motion,
// and those of the block below it, when the block starts a cache line: the blocks of a row
// together ask for a band of whole rows. The searched frame was built a pass before, and another
// stream's work may have moved it out of the caches since; the processor does not foresee rows
// that lie so far apart, and the step would wait on each.
ZSU_INLINE void prefetch_band(const Level& level, int k, int bx, int by) {
  const int x = (bx * kBlockSide) >> k;
  if (x % kRowAlignment != 0) return;
  const int y0 = (by * kBlockSide) >> k;
  const int y1 = std::min(y0 + (2 * kBlockSide >> k), level.height);
  for (int y = y0; y < y1; ++y) zsu::prefetch(level.row(y) + x);
}

}  // namespace

void search_coarse_row(const SearchInput& input, int by, Vec* coarse_row) {
  CoarsestRow coarsest{input.second->levels[kCoarsestLevel], input.first->levels[kCoarsestLevel]};
  const int blocks = input.grid.blocks_x;
  for (int bx = 0; bx < blocks; bx += kCoarseGroup) {
    const int count = std::min(kCoarseGroup, blocks - bx);
    // The rows that the next block rows read.
    for (int i = 0; i < count; ++i) {
      for (int k = kRefinedLevel; k <= kCoarsestLevel; ++k) {
        prefetch_band(input.first->levels[k], k, bx + i, by + 1);
      }
    }
    coarse_vectors(input, bx, count, by, coarsest, coarse_row + bx);
  }
}

int search_fine_row(const SearchInput& input, int by, int bx0, int bx1, BlockResult* result_row) {
  const Grid& grid = input.grid;
  const Vec* coarse = input.coarse + by * grid.blocks_x;
  int compared = 0;
  TriedSet tried{input.range};
  for (int bx = bx0; bx < bx1; ++bx) {
    // The block's rows are far apart in memory, too far for the processor to foresee them.
    if (bx + 1 < grid.blocks_x) BlockMatcher{input, bx + 1, by}.prefetch(coarse[bx + 1]);
    BlockMatcher matcher{input, bx, by, &tried};
    matcher.offer_zero();
    matcher.offer(coarse[bx]);
    if (input.previous) matcher.offer(input.previous[by * grid.blocks_x + bx]);
    if (bx > 0) matcher.offer(coarse[bx - 1]);
    if (bx + 1 < grid.blocks_x) matcher.offer(coarse[bx + 1]);
    if (by > 0) matcher.offer(coarse[bx - grid.blocks_x]);
    if (by + 1 < grid.blocks_y) matcher.offer(coarse[bx + grid.blocks_x]);
    matcher.descend();

    uint32_t subs[kSubs];
    const Best best = matcher.settle(subs);
    BlockResult& result = result_row[bx];
    result.vector = best.vector;
    result.cost = best.cost;
    const Vec shift{(bx * kBlockSide - matcher.origin().x) / kSubSide,
                    (by * kBlockSide - matcher.origin().y) / kSubSide};
    place_subs(subs, shift, result.sad);
    place_subs(matcher.zero_subs(), shift, result.zero_sad);
    compared += matcher.compared();
  }
  return compared;
}

}  // namespace ofe::ZSU_BACKEND
