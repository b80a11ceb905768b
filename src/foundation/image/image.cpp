// Images and their planes interface.
#include <mcnr/foundation/image.h>
#include <mcnr/foundation/zr_opt_mem.h>

#include <algorithm>

#include "foundation/image/plane_size.h"
#include "foundation/os/log.h"

namespace mcnr {
namespace {

// Binds a caller's memory to an image format and answers where each plane starts in it. image_init
// checks that the planes fit the buffer, stores both descriptors in the image, lays the planes end
// to end and fills a table of callbacks whose context is the image itself. Code that holds only
// that table comes back through the callbacks to the same descriptors and offsets.
const image_t* as_image(const void* ctx) { return static_cast<const image_t*>(ctx); }

// Images keep a descriptor per plane: the walker's scratch is not needed.
void planes_intf_get_plane_desc(const void* ctx, uint32_t index, image_plane_desc_t* /*scratch*/,
                                const image_plane_desc_t** desc_ptr, int /*prev_index*/) {
  *desc_ptr = &as_image(ctx)->base.fmt_desc.plane_desc[index];
}

const uint8_t* planes_intf_get_const_plane_ptr(const void* ctx, uint32_t index) {
  return image_get_plane_ptr(as_image(ctx), index);
}

uint8_t* planes_intf_get_plane_ptr(void* ctx, uint32_t index) {
  return image_get_plane_ptr(as_image(ctx), index);
}

uint32_t planes_intf_get_num_planes(const void* ctx) {
  return as_image(ctx)->base.fmt_desc.num_planes;
}

// Whether the planes are whole and fit the buffer, counted without wrapping.
bool fits(const image_fmt_desc_t& fmt_desc, const buf_desc_t& buf_desc) {
  const std::optional<uint64_t> total = total_plane_bytes(fmt_desc);
  if (!total || *total > buf_desc.size) return false;
  const image_plane_desc_t* planes = fmt_desc.plane_desc;
  // A total that fits is not enough, each plane's own geometry must hold too; with no planes this
  // is true.
  return std::all_of(planes, planes + fmt_desc.num_planes, plane_geometry_holds);
}

void set_plane_offsets(image_base_t* base) {
  uint32_t offset = 0;
  for (uint32_t i = 0; i < base->fmt_desc.num_planes; ++i) {
    // Planes follow each other without a gap: sizes 3072 and 1536 give offsets 0 and 3072.
    base->plane_offset[i] = offset;
    offset += image_plane_desc_get_size(&base->fmt_desc.plane_desc[i]);
  }
}

}  // namespace
}  // namespace mcnr

int image_init(image_t* image, const image_fmt_desc_t* fmt_desc, const buf_desc_t* buf_desc) {
  if (!image || !fmt_desc || !buf_desc) return 1;
  if (buf_desc->offset != 0) {
    return ZR_FAIL(1, "%s: buf desc with non-zero offset not supported\n", "image_init");
  }
  // The last check that can fail comes before the first write, so a rejected call leaves the image
  // as it was.
  if (!mcnr::fits(*fmt_desc, *buf_desc)) return 1;

  buf_desc_init_from_desc(&image->buf_desc, buf_desc);  // Cannot fail: neither is null.
  image->base.fmt_desc = *fmt_desc;
  // The planes fit a 32-bit size, so each running sum does too.
  mcnr::set_plane_offsets(&image->base);
  // This pointer and ctx below point into the image itself, so a plain copy of the struct would
  // still refer to the first image.
  image->base.buf_desc = &image->buf_desc;
  image->base.planes_intf = {.ctx = image,
                             .get_plane_desc_ = mcnr::planes_intf_get_plane_desc,
                             .get_const_plane_ptr_ = mcnr::planes_intf_get_const_plane_ptr,
                             .get_plane_ptr_ = mcnr::planes_intf_get_plane_ptr,
                             .get_num_planes_ = mcnr::planes_intf_get_num_planes};
  return 0;
}

// Leaves the pixel memory alone; freeing it stays with whoever supplied the buffer.
void image_destroy(image_t* /*image*/) {}

uint8_t* image_get_plane_ptr(const image_t* image, uint32_t index) {
  if (!image) return nullptr;
  const buf_desc_t* buf_desc = image->base.buf_desc;
  if (!buf_desc->ptr || index >= image->base.fmt_desc.num_planes) return nullptr;
  return static_cast<uint8_t*>(buf_desc->ptr) + buf_desc->offset + image->base.plane_offset[index];
}

void image_mem_fill(image_t* image, int val) {
  if (!image) return;
  // Covers the whole buffer, row padding and bytes after the last plane included.
  zr_opt_memset(image->buf_desc.ptr, val, image->buf_desc.size);
}
