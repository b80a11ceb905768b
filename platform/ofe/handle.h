// What sessions, handles and passes share.
#pragma once

#include <mcnr/platform/ofe.h>

#include <algorithm>
#include <iterator>

#include "ofe/state.h"

namespace ofe {

// The entry of the handle's images that holds `image`, or a free one for null; null when there is
// none. For a handle const or not.
template <class Handle>
auto find_image(Handle& handle, const ofeImage* image) {
  auto* slot = std::find(std::begin(handle.images), std::end(handle.images), image);
  return slot == std::end(handle.images) ? nullptr : slot;
}

// Ends the handle's workers and frees it, and takes it off its session's table.
void destroy_handle(ofeHandle handle);

bool session_has_memory(const ofeSessionRecord& session, const ofeMem* mem);

// The layout of luma frames, or an error for what is not offered.
ofeStatus luma_layout(int format, uint32_t width, uint32_t height, ofeImageInfo* info);

}  // namespace ofe

namespace ofe {

// Vectors compared at full size in the handle's last pass, all blocks together.
int last_pass_comparisons(const ofeHandleRecord& handle);

}  // namespace ofe
