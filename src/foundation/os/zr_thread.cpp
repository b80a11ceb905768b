/*
 * Creates and joins system threads from the library's own attribute record. Creation starts from
 * the system's defaults and overrides them with the fields that the caller has set, so a field
 * left at zero keeps the default.
 */
#include <mcnr/foundation/zr_os.h>

#include <cstring>

int ZSU_DEBUG = 0;

namespace {

constexpr int kDetachStateMask = 0xffff;

bool is_detach_state(int value) {
  return value == ZR_THREAD_DETACHED || value == ZR_THREAD_JOINABLE;
}

// The system's defaults, replaced by every field of `attr` that is not at its own default.
nuko_thread_attr_t system_attr(const zr_thread_attr_t* attr) {
  nuko_thread_attr_t record;
  nuko_thread_attr_init(&record);
  if (!attr) {
    record.detach_state = NUKO_THREAD_JOINABLE;
    return record;
  }
  // A priority of 0 counts as not set, so it cannot be asked for explicitly.
  if (attr->prio != 0) record.priority = attr->prio;
  if (attr->stack_size != 0) record.stack_size = attr->stack_size;
  if (attr->stack_addr) record.stack_addr = attr->stack_addr;
  if (attr->name[0]) {
    std::memcpy(record.name, attr->name, sizeof record.name);
    // A name that fills the whole field gives up its last byte to the terminator.
    record.name[sizeof record.name - 1] = '\0';
  }
  // Just the low 16 bits are looked at, and a value that is neither state leaves the system's
  // default.
  const int detach_state = attr->detach_state & kDetachStateMask;
  if (is_detach_state(detach_state)) record.detach_state = detach_state;
  return record;
}

}  // namespace

void zr_thread_attr_init(zr_thread_attr_t* attr) {
  // The fields not named here become zero, which system_attr takes as not set.
  if (attr) *attr = {.detach_state = ZR_THREAD_JOINABLE};
}

int zr_thread_impl_create(zr_thread_t* thread, const zr_thread_attr_t* attr,
                          zr_thread_func_t start_func, void* arg) {
  const nuko_thread_attr_t record = system_attr(attr);
  return nuko_thread_create(thread, &record, start_func, arg);
}

int zr_thread_impl_join(zr_thread_t thread, int* status) {
  nuko_thread_join(thread, status);
  return 0;
}
