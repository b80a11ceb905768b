// The median of a few values, one group at a time.
#include <mcnr/foundation/mv_ds_4x_median.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kMaxValues = 16;
// Above this many values the pivot is the median of the first, the middle and the last.
constexpr int kMaxPlainPivot = 8;
// At most this many values are ordered directly.
constexpr int kMaxDirect = 3;

int16_t median_of_three(int16_t a, int16_t b, int16_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

int16_t choose_pivot(const int16_t* values, int n) {
  const int16_t middle = values[n / 2];
  return n > kMaxPlainPivot ? median_of_three(values[0], middle, values[n - 1]) : middle;
}

// The value of rank k among at most kMaxDirect.
int16_t select_directly(const int16_t* values, int n, int k) {
  constexpr std::pair<int, int> kSortThree[] = {{0, 1}, {1, 2}, {0, 1}};
  int16_t ordered[kMaxDirect];
  std::copy_n(values, n, ordered);
  for (const auto& [a, b] : kSortThree) {
    if (b < n && ordered[a] > ordered[b]) std::swap(ordered[a], ordered[b]);
  }
  return ordered[k];
}

// The median of one component of `n` vectors, which the caller has checked.
template <class Component>
int8_t median_of(const mv_t* buf, int n, Component component) {
  int16_t values[kMaxValues];
  std::transform(buf, buf + n, values, component);
  return static_cast<int8_t>(find_median(values, n));
}

}  // namespace

// Quickselect: each round partitions the values around a pivot into the other of two arrays,
// dropping those equal to the pivot, and goes on in the part that holds rank k.
int find_median(const int16_t* buf, int n) {
  if (!buf || n < 1 || n > kMaxValues) return 0;

  int16_t arrays[2][kMaxValues];
  std::copy_n(buf, n, arrays[0]);
  const int16_t* values = arrays[0];
  int16_t* spare = arrays[1];
  int16_t* current = arrays[0];  // The array that `values` lies in.
  int k = (n - 1) / 2;
  while (n > kMaxDirect) {
    const int16_t pivot = choose_pivot(values, n);
    int lower = 0;  // Values below the pivot, from the front of `spare`.
    int upper = n;  // Values above it, from the back.
    for (int i = 0; i < n; ++i) {
      if (values[i] < pivot) spare[lower++] = values[i];
      if (values[i] > pivot) spare[--upper] = values[i];
    }
    // `upper` values are not above the pivot.
    if (lower > k) {
      values = spare;
      n = lower;
    } else if (upper > k) {
      return pivot;
    } else {
      values = spare + upper;
      n -= upper;
      k -= upper;
    }
    std::swap(spare, current);
  }
  return select_directly(values, n, k);
}

mv_t find_median_mvec(const mv_t* buf, int n) {
  if (!buf || n < 1 || n > kMaxValues) return {.x = 0, .y = 0};
  return {.x = median_of(buf, n, [](mv_t mv) -> int16_t { return mv.x; }),
          .y = median_of(buf, n, [](mv_t mv) -> int16_t { return mv.y; })};
}
