// Motion-vector fields in guarded memory, for kernels that read or write them.
#pragma once

#include <mcnr/foundation/mv.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/guarded_buffer.h"

namespace mcnr::test {

// A field of random vectors whose rows are `stride` vectors apart, followed by `guard` vectors and
// then by a page that faults when touched.
class GuardedField {
 public:
  GuardedField(uint32_t width, uint32_t height, uint32_t stride, uint32_t guard, uint32_t seed)
      : memory_{sizeof(mv_t) * (height ? (height - 1) * size_t{stride} + width + guard : 0), seed} {
    mv_field_init(&field, width, height, stride, reinterpret_cast<mv_t*>(memory_.data()));
  }

  // Every byte, the row padding and the guard vectors included.
  std::vector<uint8_t> bytes() const { return {memory_.data(), memory_.data() + memory_.size()}; }
  mv_t at(uint32_t i, uint32_t j) const { return *mv_field_const_at(&field, i, j); }

  mv_field_t field;

 private:
  GuardedBuffer memory_;
};

}  // namespace mcnr::test
