/*
 * Puts the optical flow library's calls for sessions, memory, image buffers and the flow itself
 * behind wrappers, each of which a test can also make fail. Calls that create something fail with
 * null, the others with a status code chosen for each call. Deleting a session and closing an
 * optical flow handle take effect even when a failure is reported. Deregistering does not: a
 * struck call never reaches the library, and the registration is still there.
 */
#include <mcnr/platform/ofe.h>

#include "support/interpose.h"

// A struck creation makes no session, so the caller must cope with null and has nothing to delete.
// Handlers installed by Intercept do not see it either, since the fault is looked up first.
INTERPOSE_FALLIBLE(ofeCreateSession, ofeSession,
                   (ofeSessionCallback callback, void* user_data, const ofeConfigSession* config),
                   (callback, user_data, config), nullptr)
INTERPOSE_RELEASE(ofeDeleteSession, ofeStatus, (ofeSession session), (session), OFE_ERR_BAD_STATE)
INTERPOSE_FALLIBLE(ofeStartSession, ofeStatus, (ofeSession session), (session), OFE_ERR_BAD_STATE)
INTERPOSE_FALLIBLE(ofeStopSession, ofeStatus, (ofeSession session), (session), OFE_ERR_BAD_STATE)
INTERPOSE_FALLIBLE(ofeMemRegister, ofeStatus, (ofeSession session, ofeMem* mem), (session, mem),
                   OFE_ERR_NO_RESOURCES)
INTERPOSE_FALLIBLE(ofeMemDeregister, ofeStatus, (ofeSession session, ofeMem* mem), (session, mem),
                   OFE_ERR_BUSY)
INTERPOSE_FALLIBLE(ofeQueryImageInfo, ofeStatus,
                   (ofeColorFormat format, uint32_t width, uint32_t height, ofeImageInfo* info),
                   (format, width, height, info), OFE_ERR_UNSUPPORTED)
INTERPOSE_FALLIBLE(ofeInitOpticalFlow, ofeHandle,
                   (ofeSession session, const ofeConfigOpticalFlow* config,
                    const ofeAdvConfigOpticalFlow* adv_config, ofeOpticalFlowOutBuffReq* req,
                    ofeOpticalFlowCallback callback, void* user_data),
                   (session, config, adv_config, req, callback, user_data), nullptr)
INTERPOSE_RELEASE(ofeDeInitOpticalFlow, ofeStatus, (ofeHandle handle), (handle), OFE_ERR_BAD_STATE)
INTERPOSE_FALLIBLE(ofeRegisterOpticalFlowImageBuf, ofeStatus, (ofeHandle handle, ofeImage* image),
                   (handle, image), OFE_ERR_NO_RESOURCES)
INTERPOSE_FALLIBLE(ofeDeregisterOpticalFlowImageBuf, ofeStatus, (ofeHandle handle, ofeImage* image),
                   (handle, image), OFE_ERR_NOT_REGISTERED)
INTERPOSE_FALLIBLE(ofeOpticalFlow_Sync, ofeStatus,
                   (ofeHandle handle, ofeImage* first, ofeImage* second, uint32_t first_frame,
                    uint32_t pairs, ofeOpticalFlowOutput* output),
                   (handle, first, second, first_frame, pairs, output), OFE_ERR_CORRUPT_FRAME)
