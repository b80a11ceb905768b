// Linkage and visibility of everything that the two libraries export.
#pragma once

#define MCNR_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define MCNR_BEGIN_DECLS extern "C" {
#define MCNR_END_DECLS }
#else
#define MCNR_BEGIN_DECLS
#define MCNR_END_DECLS
#endif
