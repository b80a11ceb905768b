#include <mcnr/foundation/buf_desc_grp.h>

namespace {

constexpr int kFailure = 1;

}  // namespace

int buf_desc_grp_map(buf_desc_grp_t* desc_grp) {
  if (!desc_grp) return kFailure;
  for (uint32_t i = 0; i < desc_grp->num_desc; ++i) {
    if (const int ret = buf_desc_map(&desc_grp->desc[i])) {
      buf_desc_grp_unmap_range(desc_grp, 0, i);  // The mapping's error is the one to report.
      return ret;
    }
  }
  return 0;
}

int buf_desc_grp_unmap(buf_desc_grp_t* desc_grp) {
  if (!desc_grp) return kFailure;
  return buf_desc_grp_unmap_range(desc_grp, 0, desc_grp->num_desc);
}

int buf_desc_grp_unmap_range(buf_desc_grp_t* desc_grp, uint32_t start, uint32_t end) {
  if (!desc_grp) return kFailure;
  if (start >= end) return 0;
  if (end > desc_grp->num_desc) return kFailure;
  for (uint32_t i = start; i < end; ++i) {
    if (const int ret = buf_desc_unmap(&desc_grp->desc[i])) return ret;
  }
  return 0;
}
