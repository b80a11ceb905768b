/*
 * Composes an output picture from two inputs of the same size: one supplies the pixels inside a
 * rectangle, the other those outside, and a transition line may be drawn along the border. The
 * entry point runs its checks from cheap to detailed, each relying on the ones before it, and
 * writes no pixels until all have passed. It then works out the geometry once in luma pixels. An
 * empty rectangle becomes a plain plane copy; otherwise compose gathers the plane addresses and
 * runs the luma pass, then the chroma pass if there is one.
 */
#include <mcnr/foundation/image_plane.h>
#include <mcnr/foundation/image_roi_split.h>

#include <algorithm>

#include "foundation/image/image_roi_split_geometry.h"
#include "foundation/image/image_roi_split_planes.h"
#include "foundation/image/plane_size.h"
#include "foundation/os/log.h"

using namespace mcnr;

namespace {

constexpr const char* kName = "image_roi_split";

const image_fmt_desc_t& format(const image_t& image) { return image.base.fmt_desc; }

bool is_supported(const image_t& image) {
  // Only formats with a luma plane and at most one interleaved chroma plane pass, which is what
  // lets compose work with a luma and a chroma pass alone.
  switch (format(image).fmt) {
    case IMAGE_FMT_NV12:
    case IMAGE_FMT_NV12_Y:
    case IMAGE_FMT_NV21:
    case IMAGE_FMT_NV21_Y:
      return true;
    default:
      return false;
  }
}

bool same_size(const image_t& a, const image_t& b) {
  return format(a).width == format(b).width && format(a).height == format(b).height;
}

// Formats may still differ from one another here; whether that matters depends on the plane count,
// which check_chroma_formats looks at later.
int check_formats(const image_t& in_roi, const image_t& out_roi, const image_t& out) {
  if (!is_supported(in_roi)) {
    return ZR_FAIL(1, "%s: Invalid input in ROI image format %d\n", kName, format(in_roi).fmt);
  }
  if (!is_supported(out_roi)) {
    return ZR_FAIL(1, "%s: Invalid input out of ROI image format %d\n", kName, format(out_roi).fmt);
  }
  if (!is_supported(out)) {
    return ZR_FAIL(1, "%s: Invalid output image format %d\n", kName, format(out).fmt);
  }
  return 0;
}

// After this the output's width and height stand for all three images, and later steps read only
// those.
int check_sizes(const image_t& in_roi, const image_t& out_roi, const image_t& out) {
  const image_fmt_desc_t& o = format(out);
  if (!same_size(in_roi, out)) {
    return ZR_FAIL(1, "%s: Image input in ROI %ux%u and output %ux%u mismatch\n", kName,
                   format(in_roi).width, format(in_roi).height, o.width, o.height);
  }
  if (!same_size(out_roi, out)) {
    return ZR_FAIL(1, "%s: Image input out of ROI %ux%u and output %ux%u mismatch\n", kName,
                   format(out_roi).width, format(out_roi).height, o.width, o.height);
  }
  return 0;
}

// A corner equal to the picture size is accepted, since the bottom-right is exclusive: br_x 1920
// fits a width of 1920, 1921 does not. The top-left is not tested, because one at or past the
// bottom-right just gives an empty rectangle.
int check_corner(const image_roi_split_params_t& params, const image_t& out) {
  const image_fmt_desc_t& o = format(out);
  if (roi_corner_within(params, o.width, o.height)) return 0;
  if (params.br_x > o.width) {
    return ZR_FAIL(1, "%s: br_x %u is larger than width %u\n", kName, params.br_x, o.width);
  }
  // Reached only when br_x fits, so br_y must be the value that failed.
  return ZR_FAIL(1, "%s: br_y %u is larger than height %u\n", kName, params.br_y, o.height);
}

// Chroma is composed only when all three images have it, and then from one format alone.
int check_chroma_formats(uint32_t num_planes, const image_t& in_roi, const image_t& out_roi,
                         const image_t& out) {
  const int32_t fmt = format(out).fmt;
  if (num_planes > 1 && (format(in_roi).fmt != fmt || format(out_roi).fmt != fmt)) {
    return ZR_FAIL(1, "%s: Input and output formats must match when processingthe Chroma plane\n",
                   kName);
  }
  return 0;
}

// The three images' own planes hold the picture, whose size they all have by now.
int check_planes(const image_t& in_roi, const image_t& out_roi, const image_t& out) {
  const image_fmt_desc_t& o = format(out);
  // Holds references, so the images are not copied just to pair them with a name for the log line.
  const struct {
    const image_t& image;
    const char* name;
  } images[] = {{in_roi, "input in ROI"}, {out_roi, "input out of ROI"}, {out, "output"}};
  for (const auto& [image, name] : images) {
    if (!holds_420_picture(format(image))) {
      return ZR_FAIL(1, "%s: Image %s planes do not hold its %ux%u picture\n", kName, name, o.width,
                     o.height);
    }
  }
  return 0;
}

// Plane `index` of the three images; false when one of them has no address for it.
bool get_planes(const image_t& in_roi, const image_t& out_roi, image_t& out, uint32_t index,
                RoiPlanes* planes) {
  // The index must be below the image's plane count; compose asks for the chroma plane only when
  // the smallest of the three counts is above 1.
  auto stride = [index](const image_t& image) { return format(image).plane_desc[index].stride; };
  *planes = {
      .in_roi = {image_get_plane_ptr(&in_roi, index), stride(in_roi)},
      .out_roi = {image_get_plane_ptr(&out_roi, index), stride(out_roi)},
      .out = {image_get_plane_ptr(&out, index), stride(out)},
  };
  return planes->in_roi.ptr && planes->out_roi.ptr && planes->out.ptr;
}

int compose(const image_t& in_roi, const image_t& out_roi, const image_roi_split_params_t& params,
            image_t& out, uint32_t num_planes, const RoiGeometry& geometry) {
  RoiPlanes luma;
  RoiPlanes chroma;
  // Both planes are fetched before either is drawn, so a missing chroma address fails the call
  // without leaving a half-written output. The && keeps luma-only calls from asking for chroma.
  if (!get_planes(in_roi, out_roi, out, IMAGE_FMT_NV12_PLANE_Y, &luma) ||
      (num_planes > 1 && !get_planes(in_roi, out_roi, out, IMAGE_FMT_NV12_PLANE_UV, &chroma))) {
    return ZR_FAIL(1, "%s: Null args\n", kName);
  }
  const RoiPicture picture{format(out).width, format(out).height};
  image_roi_split_y(luma, picture, geometry, params.trans_line_cy);
  if (num_planes > 1) {
    // All three formats are equal whenever there is chroma, so the output's format alone decides
    // the order of U and V.
    image_roi_split_uv(chroma, picture, geometry, params.trans_line_cu, params.trans_line_cv,
                       format(out).fmt == IMAGE_FMT_NV21);
  }
  return 0;
}

}  // namespace

int image_roi_split(const image_t* image_in_roi, const image_t* image_out_roi,
                    const image_roi_split_params_t* params, image_t* image_out) {
  ZR_LOG_LOW("%s\n", kName);
  if (!image_in_roi || !image_out_roi || !params || !image_out) {
    return ZR_FAIL(1, "%s: Null args\n", kName);
  }
  const image_t& in_roi = *image_in_roi;
  const image_t& out_roi = *image_out_roi;
  if (int ret = check_formats(in_roi, out_roi, *image_out)) return ret;
  if (int ret = check_sizes(in_roi, out_roi, *image_out)) return ret;
  if (int ret = check_corner(*params, *image_out)) return ret;
  // The smallest count decides what is composed: if one image has 1 plane and the others 2, only
  // luma is written, and the formats may then differ.
  const uint32_t num_planes = std::min(
      {format(in_roi).num_planes, format(out_roi).num_planes, format(*image_out).num_planes});
  if (int ret = check_chroma_formats(num_planes, in_roi, out_roi, *image_out)) return ret;
  if (int ret = check_planes(in_roi, out_roi, *image_out)) return ret;

  const RoiGeometry geometry =
      roi_geometry(*params, format(*image_out).width, format(*image_out).height);
  // With tl_x 100 and br_x 100 there is nothing to take from the in-ROI image, so the out-of-ROI
  // planes are copied and no line is drawn, whatever its width.
  if (geometry.empty()) {
    return image_planes_copy_to(image_get_const_planes_intf(&out_roi), zr_index_t{0},
                                image_get_planes_intf(image_out), zr_index_t{0},
                                zr_extent_t{num_planes});
  }
  return compose(in_roi, out_roi, *params, *image_out, num_planes, geometry);
}
