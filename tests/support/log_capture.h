#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace mcnr::test {

// While it lives, the library's log comes here in place of stderr, under the given mask. Only one
// lives at a time.
class LogCapture {
 public:
  static constexpr uint32_t kWarningsAndErrors = 0x3c;
  static constexpr uint32_t kEverything = 0x3f;

  explicit LogCapture(uint32_t mask = kWarningsAndErrors);
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture();

  // The texts logged since the last call, as they were formatted.
  std::vector<std::string> take();

 private:
  uint32_t outer_mask_;
};

// Whether one of the texts is `line`, or begins with `prefix`.
inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
inline bool contains_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.starts_with(prefix); });
}

}  // namespace mcnr::test
