// The constructors that allocate one buffer per descriptor.
#include <mcnr/foundation/buf_desc_grp.h>

namespace {

constexpr int kFailure = 1;

// What the init callbacks learn of their constructor's arguments.
struct AllocArgs {
  const buf_desc_grp_alloc_req_t* req;
  uint32_t alignment;
};

const AllocArgs& alloc_args(void* cb_args) { return *static_cast<const AllocArgs*>(cb_args); }

int contig_init_cb(buf_desc_t* desc, uint32_t index, void* cb_args) {
  return buf_desc_contig_alloc_init(desc, alloc_args(cb_args).req[index].size);
}

int heap_aligned_init_cb(buf_desc_t* desc, uint32_t index, void* cb_args) {
  const AllocArgs& args = alloc_args(cb_args);
  return buf_desc_heap_aligned_alloc_init(desc, args.req[index].size, args.alignment);
}

int heap_init_cb(buf_desc_t* desc, uint32_t index, void* cb_args) {
  return buf_desc_heap_alloc_init(desc, alloc_args(cb_args).req[index].size);
}

int init_allocated(buf_desc_grp_t* desc_grp, uint32_t num_desc, AllocArgs args,
                   buf_desc_grp_init_buf_desc_cb init_cb,
                   buf_desc_grp_destroy_buf_desc_cb destroy_cb) {
  if (!args.req && num_desc > 0) {
    buf_desc_grp_nullify(desc_grp);
    return kFailure;
  }
  return buf_desc_grp_init_using_cb(desc_grp, num_desc, init_cb, destroy_cb, &args);
}

}  // namespace

void destroy_contig_cb(buf_desc_t* desc, uint32_t /*index*/, void* /*cb_args*/) {
  buf_desc_contig_alloc_destroy(desc);
}

void destroy_heap_cb(buf_desc_t* desc, uint32_t /*index*/, void* /*cb_args*/) {
  buf_desc_heap_alloc_destroy(desc);
}

int buf_desc_grp_contig_alloc_init(buf_desc_grp_t* desc_grp, const buf_desc_grp_alloc_req_t* req,
                                   uint32_t num_desc) {
  return init_allocated(desc_grp, num_desc, {.req = req, .alignment = 0}, contig_init_cb,
                        destroy_contig_cb);
}

void buf_desc_grp_contig_alloc_destroy(buf_desc_grp_t* desc_grp) {
  buf_desc_grp_destroy_using_cb(desc_grp, destroy_contig_cb, nullptr);
}

int buf_desc_grp_heap_aligned_alloc_init(buf_desc_grp_t* desc_grp, uint32_t alignment,
                                         const buf_desc_grp_alloc_req_t* req, uint32_t num_desc) {
  return init_allocated(desc_grp, num_desc, {.req = req, .alignment = alignment},
                        heap_aligned_init_cb, destroy_heap_cb);
}

int buf_desc_grp_heap_alloc_init(buf_desc_grp_t* desc_grp, const buf_desc_grp_alloc_req_t* req,
                                 uint32_t num_desc) {
  return init_allocated(desc_grp, num_desc, {.req = req, .alignment = 0}, heap_init_cb,
                        destroy_heap_cb);
}

void buf_desc_grp_heap_alloc_destroy(buf_desc_grp_t* desc_grp) {
  buf_desc_grp_destroy_using_cb(desc_grp, destroy_heap_cb, nullptr);
}
