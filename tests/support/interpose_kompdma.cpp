/*
 * Puts the calls that go to the DMA library, and the transfer move built on it, behind wrappers
 * that a test can step into. Queries of sizes, strides and alignments, the filling of descriptors
 * and the transfer move can be watched or replaced but not struck by a fault. Where a fault
 * strikes an allocation, a cache lock or a step of a move, it returns in place of the call.
 * Freeing, unlocking and finishing a frame run first, and only their result is then replaced.
 */
#include <mcnr/foundation/dma_transfer.h>
#include <mcnr/platform/kompdma.h>

#include "support/interpose.h"

// A struck allocation hands back null and reaches neither a handler nor the library, so there is
// no engine to free. The fault is matched by the function's name as it is spelt here. The
// parameter types must agree with the header's declaration: `real` takes its type from there, and
// the assignment in the generated initialiser does not compile if they differ.
INTERPOSE_FALLIBLE(hDmaWrapper_AllocDmaSpecifyWaitType, t_DmaWrapper_DmaEngineHandle,
                   (t_EDma_WaitType type), (type), nullptr)
INTERPOSE_RELEASE(nDmaWrapper_FreeDma, int, (t_DmaWrapper_DmaEngineHandle engine), (engine), -1)
INTERPOSE_FALLIBLE(nDmaWrapper_LockCache, void*, (uint32_t reserved, uint32_t bytes),
                   (reserved, bytes), nullptr)
INTERPOSE_RELEASE(nDmaWrapper_UnlockCache, int, (void* address, uint32_t bytes), (address, bytes),
                  -1)
INTERPOSE(nDmaWrapper_GetMinRoiSize, int,
          (t_eDmaFmt format, int komp, t_StDmaWrapper_RoiAlignInfo* size), (format, komp, size))
INTERPOSE(nDmaWrapper_GetRecommendedIntermBufStride, uint32_t,
          (t_eDmaFmt format, t_StDmaWrapper_RoiAlignInfo block, int komp), (format, block, komp))
INTERPOSE(nDmaWrapper_GetRecommendedIntermBufSize, uint32_t,
          (t_eDmaFmt format, int pad16, t_StDmaWrapper_RoiAlignInfo block, int komp,
           uint16_t stride),
          (format, pad16, block, komp, stride))
INTERPOSE(nDmaWrapper_GetDescbuffsize, uint32_t, (const t_eDmaFmt* formats, uint32_t count),
          (formats, count))
INTERPOSE(nDmaWrapper_GetFmtAlignment, int,
          (t_eDmaFmt format, int komp, t_StDmaWrapper_RoiAlignInfo* align), (format, komp, align))
INTERPOSE(nDmaWrapper_WorkDescrip_populate, int,
          (t_StDmaWrapper_WorkDescrip * descriptor, t_eDmaFmt format,
           t_eDmaWrapper_TransationType direction, const t_StDmaWrapper_FrameProp* l2_frame,
           const t_StDmaWrapper_FrameProp* ddr_frame, int komp, int pad16, uint32_t reserved),
          (descriptor, format, direction, l2_frame, ddr_frame, komp, pad16, reserved))
INTERPOSE_FALLIBLE(nDmaWrapper_Prepare, int,
                   (t_DmaWrapper_DmaEngineHandle engine, const t_StDmaWrapper_PrepareParm* prepare),
                   (engine, prepare), -1)
INTERPOSE_FALLIBLE(nDmaWrapper_Update, int,
                   (t_DmaWrapper_DmaEngineHandle engine, const t_StDmaWrapper_UpdateParm* updates),
                   (engine, updates), -1)
INTERPOSE_FALLIBLE(nDmaWrapper_Move, int, (t_DmaWrapper_DmaEngineHandle engine), (engine), -1)
INTERPOSE_FALLIBLE(nDmaWrapper_Wait, int, (t_DmaWrapper_DmaEngineHandle engine), (engine), -1)
INTERPOSE_RELEASE(nDmaWrapper_FinishFrame, int, (t_DmaWrapper_DmaEngineHandle engine), (engine), -1)
INTERPOSE_FALLIBLE(nDmaWrapper_DmaStatus_Get, int,
                   (t_DmaWrapper_DmaEngineHandle engine, uint32_t* counters), (engine, counters),
                   -1)
INTERPOSE(nDmaTransfer_Move, int, (t_HandleDma_transfer handle, t_StDmaTransfer_MoveParm parm),
          (handle, parm))
