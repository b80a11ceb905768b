/*
 * Keeps the living Fault in one global pointer, through which the static strikes() finds it from
 * any wrapper.
 */
#include "support/faults.h"

namespace mcnr::test {
namespace {

std::atomic<Fault*> active;

}  // namespace

Fault::Fault(std::string_view function, int calls_before)
    : function_{function}, calls_before_{calls_before} {
  active = this;
}

Fault::~Fault() { active = nullptr; }

std::string_view Fault::struck() const { return struck_.load(); }

bool Fault::strikes(const char* function) {
  Fault* fault = active;
  if (!fault || (fault->function_ != kAnyFunction && fault->function_ != function)) return false;
  // The counter meets 0 once: with calls_before at 2, the third matching call fails and later ones
  // pass.
  if (fault->calls_before_-- != 0) return false;
  fault->struck_ = function;
  return true;
}

}  // namespace mcnr::test
