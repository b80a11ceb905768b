#pragma once

#include <utility>

namespace mcnr {

// Undoes a step when the scope is left, unless the work succeeded and the guard was dismissed.
template <class Undo>
class ScopeGuard {
 public:
  explicit ScopeGuard(Undo undo) : undo_{std::move(undo)} {}
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ~ScopeGuard() {
    if (armed_) undo_();
  }

  void dismiss() { armed_ = false; }

 private:
  Undo undo_;
  bool armed_ = true;
};

}  // namespace mcnr
