// Checksums for comparing the data of two runs. Despite their names they are plain 64-bit sums
// that wrap, and padding does not count. The logging functions put `id` at the start of each line,
// which goes out under the checksum bit of the logging mask; with the bit clear they compute
// nothing.
//
// Images, motion fields and motion information must not be null, and motion information with
// records must have an address. The functions keep no state and only read what they are given:
// any thread may call them on data that no thread writes meanwhile.
#pragma once

#include <mcnr/engine/mbi.h>
#include <mcnr/foundation/image.h>
#include <mcnr/foundation/mv.h>
#include <mcnr/platform/api.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

// The sum of the visible bytes of a plane; 0 if either argument is null.
MCNR_API int64_t image_fmt_nv12_plane_get_crc(void* plane_ptr,
                                              const image_plane_desc_t* plane_desc);

// Log the sum of the luma plane, of the chroma plane, and of both in turn. A plane that the image
// lacks, or that has no address, sums to 0.
MCNR_API void image_nv12_y_log_crc(const image_t* image, const char* id);
MCNR_API void image_nv12_uv_log_crc(const image_t* image, const char* id);
MCNR_API void image_nv12_log_crc(const image_t* image, const char* id);

// Logs the signed sums of the x and of the y components.
MCNR_API void mv_field_log_crc(const mv_field_t* mv_field, const char* id);

// The sum of the first `mbi_size` bytes.
MCNR_API int64_t mbi_get_crc(const mbi_t* mbi);
MCNR_API void mbi_log_crc(const mbi_t* mbi, const char* id);

MCNR_END_DECLS
