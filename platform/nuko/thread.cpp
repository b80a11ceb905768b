#include <mcnr/platform/nuko.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

// A thread created here. The record goes when the thread is joined or, if it is detached, ends.
struct Thread {
  nuko_thread_t id;
  nuko_thread_attr_t attr;
  void (*entry)(void*);
  void* arg;
  pthread_t native;
  Thread* next;
};

std::atomic<nuko_thread_t> last_id;
thread_local nuko_thread_t own_id;
thread_local int own_priority = NUKO_THREAD_DEFAULT_PRIORITY;

std::mutex threads_mutex;
Thread* threads;

nuko_thread_t new_id() { return last_id.fetch_add(1, std::memory_order_relaxed) + 1; }

// The link that points at the thread, or the null one that ends the list. Needs threads_mutex.
Thread** find_link(nuko_thread_t id) {
  Thread** link = &threads;
  while (*link && (*link)->id != id) link = &(*link)->next;
  return link;
}

// Takes a thread off the list and hands it to the caller, if it has the given detach state.
Thread* take(nuko_thread_t id, int detach_state) {
  const std::lock_guard lock{threads_mutex};
  Thread** link = find_link(id);
  Thread* thread = *link;
  if (!thread || thread->attr.detach_state != detach_state) return nullptr;
  *link = thread->next;
  return thread;
}

void* run(void* record) {
  const auto* thread = static_cast<Thread*>(record);
  own_id = thread->id;
  own_priority = thread->attr.priority;
  if (thread->attr.name[0]) pthread_setname_np(pthread_self(), thread->attr.name);
  thread->entry(thread->arg);
  std::free(take(own_id, NUKO_THREAD_DETACHED));
  return nullptr;
}

}  // namespace

void nuko_thread_attr_init(nuko_thread_attr_t* attr) {
  *attr = {.priority = NUKO_THREAD_DEFAULT_PRIORITY, .detach_state = NUKO_THREAD_DETACHED};
}

int nuko_thread_create(nuko_thread_t* thread, const nuko_thread_attr_t* attr, void (*entry)(void*),
                       void* arg) {
  if (!thread || !attr || !entry) return NUKO_EINVALID;
  const bool detached = attr->detach_state == NUKO_THREAD_DETACHED;
  if (!detached && attr->detach_state != NUKO_THREAD_JOINABLE) return NUKO_EINVALID;

  auto* created = static_cast<Thread*>(std::malloc(sizeof(Thread)));
  if (!created) return NUKO_EMEM;

  // The lock keeps a short-lived thread from looking for its record before that is on the list.
  const std::lock_guard lock{threads_mutex};
  *created = {.id = new_id(), .attr = *attr, .entry = entry, .arg = arg, .next = threads};
  created->attr.name[NUKO_THREAD_NAME_SIZE - 1] = '\0';
  if (pthread_create(&created->native, nullptr, run, created) != 0) {
    std::free(created);
    return NUKO_ENOTHREAD;
  }
  if (detached) pthread_detach(created->native);
  threads = created;
  *thread = created->id;
  return NUKO_EOK;
}

int nuko_thread_join(nuko_thread_t thread, int* status) {
  if (thread == own_id) return NUKO_EINVALID;
  Thread* joined = take(thread, NUKO_THREAD_JOINABLE);
  if (!joined) return NUKO_ENOTHREAD;
  pthread_join(joined->native, nullptr);
  std::free(joined);
  if (status) *status = 0;
  return NUKO_EOK;
}

nuko_thread_t nuko_thread_get_id() {
  if (own_id == 0) own_id = new_id();
  return own_id;
}

int nuko_thread_get_priority(nuko_thread_t thread) {
  if (thread == nuko_thread_get_id()) return own_priority;
  const std::lock_guard lock{threads_mutex};
  const Thread* found = *find_link(thread);
  return found ? found->attr.priority : -1;
}
