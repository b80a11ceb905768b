/*
 * Builds the per-worker thread attributes from which a thread group is started. Init allocates one
 * record per worker and must come first; the setters then write a priority or an equal share of a
 * stack into each record, and destroy frees them. A group's init reads the records and, on
 * success, writes back what its threads were made with.
 */
#include <mcnr/foundation/zr_thread_group.h>

#include <cstdlib>
#include <span>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

// A record whose allocation failed holds no workers, and may only be destroyed.
bool usable(const zr_thread_group_attr_t* attr) {
  return attr && (attr->thread_attr || attr->num_threads == 0);
}

std::span<zr_thread_attr_t> workers(const zr_thread_group_attr_t& attr) {
  return {attr.thread_attr, attr.num_threads};
}

// A joint stack size gives each worker an equal part that is a multiple of 8.
bool splits_evenly(const zr_thread_group_attr_t& attr, size_t stack_size) {
  // With 4 workers the size must be a multiple of 32: 64 gives 16 bytes each, while 40 leaves 8
  // over and is refused. The callers return early for 0 workers, which would make this a division
  // by zero.
  return stack_size % (size_t{ZR_THREAD_GROUP_STACK_ALIGNMENT} * attr.num_threads) == 0;
}

}  // namespace

int zr_thread_group_attr_init(zr_thread_group_attr_t* attr, uint32_t num_threads) {
  if (!attr) return kFailed;
  attr->thread_attr =
      static_cast<zr_thread_attr_t*>(std::malloc(sizeof(zr_thread_attr_t) * num_threads));
  // Set before the allocation is checked: a count above 0 beside a null array is how usable
  // recognizes a failed init.
  attr->num_threads = num_threads;
  if (num_threads == 0) return kOk;
  if (!attr->thread_attr) return kFailed;
  for (zr_thread_attr_t& worker : workers(*attr)) zr_thread_attr_init(&worker);
  return kOk;
}

int zr_thread_group_attr_destroy(zr_thread_group_attr_t* attr) {
  if (attr) {
    std::free(attr->thread_attr);
    // A second destroy then frees null, which does nothing. The count stays, so the setters refuse
    // a destroyed record that had workers.
    attr->thread_attr = nullptr;
  }
  return kOk;
}

int zr_thread_group_attr_set_joint_priority(zr_thread_group_attr_t* attr, int prio) {
  if (!usable(attr)) return kFailed;
  for (zr_thread_attr_t& worker : workers(*attr)) worker.prio = prio;
  return kOk;
}

int zr_thread_group_attr_set_joint_priority_default(zr_thread_group_attr_t* attr) {
  // Priority 0 makes thread creation keep the system's own default.
  return zr_thread_group_attr_set_joint_priority(attr, 0);
}

int zr_thread_group_attr_set_joint_priority_self(zr_thread_group_attr_t* attr) {
  if (!usable(attr)) return kFailed;
  for (uint32_t i = 0; i < attr->num_threads; ++i) {
    // Stops at the first failure; workers before this one keep the priority they were just given.
    if (zr_thread_group_attr_set_priority_self(attr, i)) return kFailed;
  }
  return kOk;
}

int zr_thread_group_attr_set_joint_stack(zr_thread_group_attr_t* attr, void* stack_addr_p,
                                         size_t stack_size) {
  if (!usable(attr)) return kFailed;
  if (attr->num_threads == 0) return kOk;
  if (!splits_evenly(*attr, stack_size)) return kFailed;
  // Only the start needs this check: each part is a multiple of the alignment, so the later pieces
  // stay aligned too.
  if (reinterpret_cast<uintptr_t>(stack_addr_p) % ZR_THREAD_GROUP_STACK_ALIGNMENT) return kFailed;
  const size_t part = stack_size / attr->num_threads;
  auto* next = static_cast<uint8_t*>(stack_addr_p);
  for (zr_thread_attr_t& worker : workers(*attr)) {
    worker.stack_addr = next;
    worker.stack_size = part;
    next += part;
  }
  return kOk;
}

int zr_thread_group_attr_set_joint_stack_size(zr_thread_group_attr_t* attr, size_t stack_size) {
  if (!usable(attr)) return kFailed;
  if (attr->num_threads == 0) return kOk;
  if (!splits_evenly(*attr, stack_size)) return kFailed;
  // The stack address is left alone: init made it null, and a group that allocates its stacks
  // fills it in.
  for (zr_thread_attr_t& worker : workers(*attr))
    worker.stack_size = stack_size / attr->num_threads;
  return kOk;
}
