// Platform calls made from C, with any int where the interface takes an enumeration.
#pragma once

#include <mcnr/platform/kompdma.h>
#include <mcnr/platform/ofe.h>

MCNR_BEGIN_DECLS

uint32_t c_caller_framesize(int format, uint16_t width, uint16_t height, uint16_t stride);
// Whether every call that sizes or describes a format refuses `format`.
int c_caller_refused_everywhere(int format);
t_DmaWrapper_DmaEngineHandle c_caller_alloc_dma(int wait_type);
ofeStatus c_caller_query_image_info(int format, ofeImageInfo* info);
void c_caller_populate(t_StDmaWrapper_WorkDescrip* work, int format, int direction,
                       const t_StDmaWrapper_FrameProp* l2_frame,
                       const t_StDmaWrapper_FrameProp* ddr_frame);

MCNR_END_DECLS
