// 32-bit words that threads share. Each operation is one atomic read-modify-write in sequentially
// consistent order and has the value that the word held before it. The operations take either
// type; plain reads of `type_holder_` are for a word that no other thread changes at the time.
#pragma once

#include <stdint.h>

typedef union zr_atomic_uint32_t {
  volatile uint32_t atomic_;
  uint32_t type_holder_;
} zr_atomic_uint32_t;

typedef union zr_atomic_int_t {
  volatile int32_t atomic_;
  int32_t type_holder_;
} zr_atomic_int_t;

// Stores `value`.
#define zr_atomic_impl_zentara_xchg32(target, value) \
  __atomic_exchange_n(&(target)->atomic_, (value), __ATOMIC_SEQ_CST)

#define zr_atomic_impl_zentara_fetch_inc32(target) \
  __atomic_fetch_add(&(target)->atomic_, 1, __ATOMIC_SEQ_CST)

#define zr_atomic_impl_zentara_fetch_dec32(target) \
  __atomic_fetch_sub(&(target)->atomic_, 1, __ATOMIC_SEQ_CST)

// Adds `value` unless the word equals `unless`, in which case it stores nothing.
#define zr_atomic_impl_zentara_fetch_add_unless32(target, value, unless) \
  ((__typeof__((target)->type_holder_))zr_atomic_impl_add_unless_bits_(  \
      (volatile uint32_t*)&(target)->atomic_, (uint32_t)(value), (uint32_t)(unless)))

// The word read atomically, for a word that other threads may be changing.
#define zr_atomic_impl_zentara_load32(target) __atomic_load_n(&(target)->atomic_, __ATOMIC_SEQ_CST)

// Both types in one: a signed word adds as its unsigned twin does, bit for bit.
static inline uint32_t zr_atomic_impl_add_unless_bits_(volatile uint32_t* word, uint32_t value,
                                                       uint32_t unless) {
  uint32_t old = __atomic_load_n(word, __ATOMIC_RELAXED);
  while (old != unless && !__atomic_compare_exchange_n(word, &old, old + value, 1, __ATOMIC_SEQ_CST,
                                                       __ATOMIC_RELAXED)) {
  }
  return old;
}
