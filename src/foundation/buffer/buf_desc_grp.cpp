/*
 * Builds and tears down arrays of buffer descriptors, leaving the setup and cleanup of the entries
 * to callbacks. Copying an array or a group takes the same path with a callback that copies one
 * descriptor, so the copies refer to the same memory as their sources. The group owns only the
 * array itself.
 */
#include <mcnr/foundation/buf_desc_grp.h>

#include <cstdlib>

namespace {

constexpr int kFailure = 1;

int copy_desc_cb(buf_desc_t* desc, uint32_t index, void* cb_args) {
  return buf_desc_init_from_desc(desc, static_cast<const buf_desc_t*>(cb_args) + index);
}

void destroy_first(buf_desc_grp_t* desc_grp, uint32_t count,
                   buf_desc_grp_destroy_buf_desc_cb destroy_cb, void* cb_args) {
  if (!destroy_cb) return;
  for (uint32_t i = 0; i < count; ++i) destroy_cb(&desc_grp->desc[i], i, cb_args);
}

void release_array(buf_desc_grp_t* desc_grp) {
  std::free(desc_grp->desc);
  buf_desc_grp_nullify(desc_grp);
}

}  // namespace

void buf_desc_grp_nullify(buf_desc_grp_t* desc_grp) {
  if (desc_grp) *desc_grp = {.desc = nullptr, .num_desc = 0};
}

int buf_desc_grp_is_null(const buf_desc_grp_t* desc_grp) {
  return !desc_grp || (!desc_grp->desc && desc_grp->num_desc == 0);
}

int buf_desc_grp_init_using_cb(buf_desc_grp_t* desc_grp, uint32_t num_desc,
                               buf_desc_grp_init_buf_desc_cb init_cb,
                               buf_desc_grp_destroy_buf_desc_cb destroy_cb, void* cb_args) {
  if (!desc_grp) return kFailure;
  buf_desc_grp_nullify(desc_grp);
  // An empty group is a success and needs neither an array nor `init_cb`.
  if (num_desc == 0) return 0;
  if (!init_cb) return kFailure;

  // The entries reach `init_cb` zeroed, which differs from a null descriptor: their fd is 0, not
  // -1.
  desc_grp->desc = static_cast<buf_desc_t*>(std::calloc(num_desc, sizeof(buf_desc_t)));
  if (!desc_grp->desc) return kFailure;
  desc_grp->num_desc = num_desc;

  for (uint32_t i = 0; i < num_desc; ++i) {
    if (const int ret = init_cb(&desc_grp->desc[i], i, cb_args)) {
      // Only the entries before i are destroyed: a failure at index 2 undoes 0 and 1, so `init_cb`
      // has to clean up the entry it fails on.
      destroy_first(desc_grp, i, destroy_cb, cb_args);
      release_array(desc_grp);
      return ret;
    }
  }
  return 0;
}

void buf_desc_grp_destroy_using_cb(buf_desc_grp_t* desc_grp,
                                   buf_desc_grp_destroy_buf_desc_cb destroy_cb, void* cb_args) {
  if (!desc_grp) return;
  destroy_first(desc_grp, desc_grp->num_desc, destroy_cb, cb_args);
  release_array(desc_grp);
}

int buf_desc_grp_init(buf_desc_grp_t* desc_grp, const buf_desc_t* desc_arr, uint32_t num_desc) {
  if (!desc_arr && num_desc > 0) {
    buf_desc_grp_nullify(desc_grp);
    return kFailure;
  }
  // The cast only fits the `void*` parameter: `copy_desc_cb` reads the source and never writes to
  // it.
  return buf_desc_grp_init_using_cb(desc_grp, num_desc, copy_desc_cb, nullptr,
                                    const_cast<buf_desc_t*>(desc_arr));
}

int buf_desc_grp_init_from_desc_grp(buf_desc_grp_t* desc_grp, const buf_desc_grp_t* desc_grp_src) {
  if (!desc_grp_src) return kFailure;
  return buf_desc_grp_init(desc_grp, desc_grp_src->desc, desc_grp_src->num_desc);
}

void buf_desc_grp_destroy(buf_desc_grp_t* desc_grp) {
  // Without a callback only the array is freed, and the memory its descriptors refer to stays
  // allocated.
  buf_desc_grp_destroy_using_cb(desc_grp, nullptr, nullptr);
}
