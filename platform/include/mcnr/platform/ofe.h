// The optical-flow engine: block motion between two frames of luma, in software.
//
// A session holds registered memory; an optical-flow handle made in it holds one frame layout, its
// registered images and its own worker threads. A pass compares two registered images of a handle
// and writes, for every 8x8 block of the second image, the displacement to its match in the first
// image: the block at (x, y) of the second image looks like (x + mv_x, y + mv_y) of the first. One
// vector is chosen for each 32x32 block and given to its sixteen 8x8 blocks, so that the median of
// any 32x32 block is its vector.
//
//   ofeCreateSession -> ofeMemRegister -> ofeInitOpticalFlow -> ofeRegisterOpticalFlowImageBuf
//     -> ofeStartSession -> ofeOpticalFlow_Sync ... -> ofeStopSession -> ofeDeInitOpticalFlow
//     -> ofeMemDeregister -> ofeDeleteSession
//
// Threads: calls on one session, and on the handles made in it, come one at a time, from any
// thread. Different sessions are independent. Memory: a session and a handle allocate when they
// are made, a handle at most 16 MiB, and nothing else does. Results are OFE_SUCCESS or an error
// code, and a call that fails changes nothing, unless its comment says otherwise.
#pragma once

#include <mcnr/platform/api.h>
#include <stdbool.h>
#include <stdint.h>

MCNR_BEGIN_DECLS

typedef enum ofeStatus {
  OFE_SUCCESS = 0,
  OFE_ERR_BAD_PARAM = 1,        // A null argument, or a value outside what the call accepts.
  OFE_ERR_UNSUPPORTED = 2,      // A layout, mode or kind of memory that this engine does not offer.
  OFE_ERR_NO_RESOURCES = 3,     // No memory or threads, or a table of registrations is full.
  OFE_ERR_NOT_REGISTERED = 4,   // Memory or an image that is not registered where it is used.
  OFE_ERR_SESSION_STOPPED = 5,  // A pass in a session that is not started.
  OFE_ERR_BAD_STATE = 6,        // Started twice, stopped twice, or registered twice.
  OFE_ERR_BUSY = 7,             // Memory that a registered image still uses.
  OFE_ERR_CORRUPT_FRAME = 8,    // A KOMP frame whose luma does not decode.
} ofeStatus;

typedef struct ofeSessionRecord* ofeSession;
typedef struct ofeHandleRecord* ofeHandle;

// Sizes

enum {
  OFE_MAX_PLANES = 4,
  OFE_MIN_WIDTH = 64,
  OFE_MIN_HEIGHT = 64,
  OFE_MAX_WIDTH = 1920,
  OFE_MAX_HEIGHT = 1920,
  OFE_SIZE_ALIGNMENT = 8,      // Widths and heights are multiples of it.
  OFE_STRIDE_ALIGNMENT = 128,  // Of the rows of linear luma.
  OFE_MAX_RANGE_X = 255,       // What a vector record holds.
  OFE_MAX_RANGE_Y = 63,
};

// Memory

typedef enum ofeMemSecureType {
  OFE_MEM_NON_SECURE = 0,
  OFE_MEM_SECURE_PIXEL = 1,  // Protected kinds, which this platform does not have.
  OFE_MEM_SECURE_NON_PIXEL = 2,
} ofeMemSecureType;

// A buffer in the caller's address space, which the engine reads and writes through `pAddress`.
// The record itself stays the caller's and must not change while it is registered: the engine
// knows the buffer by the record's address.
typedef struct ofeMem {
  uint8_t eType;  // An ofeMemSecureType.
  uint32_t nSize;
  int32_t nFD;       // Not used: the caller maps the buffer.
  uint32_t nOffset;  // Not used.
  void* pAddress;
} ofeMem;

// Images

typedef enum ofeColorFormat {
  OFE_COLORFORMAT_GRAY_8BIT = 0,  // Linear luma, one byte a pixel, rows nWidthStride[0] apart.
  OFE_COLORFORMAT_GRAY_KOMP = 1,  // The luma of a frame in the KOMP layout.
} ofeColorFormat;

// The layout of one frame as ofeQueryImageInfo gives it. Planes past nPlane are zero.
typedef struct ofeImageInfo {
  uint8_t eFormat;  // An ofeColorFormat.
  uint32_t nWidth;
  uint32_t nHeight;
  uint32_t nPlane;
  uint32_t nTotalSize;  // Bytes the engine reads from the start of the buffer.
  uint32_t nWidthStride[OFE_MAX_PLANES];
  uint32_t nAlignedSize[OFE_MAX_PLANES];
} ofeImageInfo;

// A frame: registered memory and its layout. Known by the record's address while registered.
typedef struct ofeImage {
  ofeMem* pBuffer;
  ofeImageInfo sImageInfo;
} ofeImage;

// Sessions

typedef enum ofeSessionType { OFE_SESSION_CV = 0 } ofeSessionType;

typedef enum ofePriority {
  OFE_PRIO_RT = 0,  // Recorded only: the host schedules every thread alike.
  OFE_PRIO_NRT_HIGH = 1,
  OFE_PRIO_NRT_LOW = 2,
} ofePriority;

typedef enum ofeEvent { OFE_EVENT_SESSION_ERROR = 0 } ofeEvent;

// Told of events that end a session's usefulness. Nothing fails after it is made in this engine,
// so it is never called; it is kept as the interface has it.
typedef void (*ofeSessionCallback)(ofeSession hSession, ofeEvent eEvent, void* pSessionUserData);

typedef struct ofeConfigSession {
  uint8_t eType;            // OFE_SESSION_CV.
  uint8_t nPriority;        // An ofePriority.
  bool bSecure;             // Refused: there is no protected memory.
  uint32_t nDspAccessMask;  // Not used.
} ofeConfigSession;

// Null when the configuration is refused or the session cannot be made. A new session is stopped.
MCNR_API ofeSession ofeCreateSession(ofeSessionCallback pCallback, void* pSessionUserData,
                                     const ofeConfigSession* pConfig);

// Ends the handles still made in the session and forgets its registrations. Always succeeds for a
// session: its handles and their images must not be used afterwards.
MCNR_API ofeStatus ofeDeleteSession(ofeSession hSession);

// Passes run only between a start and a stop.
MCNR_API ofeStatus ofeStartSession(ofeSession hSession);
MCNR_API ofeStatus ofeStopSession(ofeSession hSession);

// A buffer with an address, a size and a kind the session accepts, registered once. At most 16.
MCNR_API ofeStatus ofeMemRegister(ofeSession hSession, ofeMem* pMem);

// Refused with OFE_ERR_BUSY while a registered image lies in the buffer.
MCNR_API ofeStatus ofeMemDeregister(ofeSession hSession, ofeMem* pMem);

// The layout of a frame of luma. Linear rows are OFE_STRIDE_ALIGNMENT-aligned; a KOMP frame's
// luma is its first plane. Refuses sizes outside OFE_MIN_ to OFE_MAX_ or not multiples of
// OFE_SIZE_ALIGNMENT.
MCNR_API ofeStatus ofeQueryImageInfo(ofeColorFormat eFormat, uint32_t nWidth, uint32_t nHeight,
                                     ofeImageInfo* pInfo);

// Optical flow

typedef enum ofeOpticalFlowMode {
  OFE_OPTICALFLOW_SEVEN_PASS = 0,  // The only mode.
} ofeOpticalFlowMode;

typedef struct ofeConfigOpticalFlow {
  uint32_t nActualFps;  // Not used.
  uint32_t nOperationalFps;
  ofeImageInfo sImageInfo;  // As ofeQueryImageInfo gives it.
  bool bStatsEnable;        // Whether passes write statistics records.
  uint8_t eMode;            // An ofeOpticalFlowMode.
} ofeConfigOpticalFlow;

typedef struct ofeOFConfidenceInfo {
  uint32_t nLambda;
  uint32_t nConfidenceS1;
  uint32_t nConfidenceS2;
  uint32_t nConfidenceS3;
  uint32_t nConfidenceS4;
  uint32_t nBestCandidateRepeat;
} ofeOFConfidenceInfo;

// Of these the search reads the range only, which bounds both components of every vector:
// |mv_x| <= nSearchRangeX, |mv_y| <= nSearchRangeY. The others are accepted as they come.
typedef struct ofeAdvConfigOpticalFlow {
  uint32_t nMvDist;
  uint32_t nMvWeights[7];
  uint32_t nMedianFiltType;
  uint32_t nThresholdMedFilt;
  uint16_t nSmoothnessPenaltyThresh;
  int16_t nSearchRangeX;  // 0 to OFE_MAX_RANGE_X.
  int16_t nSearchRangeY;  // 0 to OFE_MAX_RANGE_Y.
  bool bEnableEic;
  ofeOFConfidenceInfo sEicInfo;
} ofeAdvConfigOpticalFlow;

// The bytes that one pass writes.
typedef struct ofeOpticalFlowOutBuffReq {
  uint32_t nMotionVectorBytes;
  uint32_t nStatsBytes;  // 0 without statistics.
} ofeOpticalFlowOutBuffReq;

// Where a pass writes: registered buffers of at least the sizes ofeInitOpticalFlow reported. With
// statistics, a pass refuses with OFE_ERR_BAD_PARAM vectors and statistics whose bytes of those
// sizes overlap.
typedef struct ofeOpticalFlowOutput {
  ofeMem* pMotionVector;
  ofeMem* pStats;  // May be null without statistics.
  uint32_t nMVSize;
  uint32_t nStatsSize;
} ofeOpticalFlowOutput;

// Passes are synchronous only: an asynchronous callback is refused.
typedef void (*ofeOpticalFlowCallback)(ofeHandle hHandle, ofeStatus eStatus, void* pUserData);

// Makes a handle for frames of one layout, and fills `pReq`. Its passes run on a thread for each
// of three quarters of the vector units, rounded down, at least 1 and at most 8: the caller's
// thread and the handle's workers; a pass that starts 10 ms or more after the handle's last one
// ended runs on the caller's thread alone. Null when refused or out of resources.
MCNR_API ofeHandle ofeInitOpticalFlow(ofeSession hSession, const ofeConfigOpticalFlow* pConfig,
                                      const ofeAdvConfigOpticalFlow* pAdvConfig,
                                      ofeOpticalFlowOutBuffReq* pReq,
                                      ofeOpticalFlowCallback pCallback, void* pUserData);

// Ends the handle's workers and frees what it holds; its images are no longer registered.
MCNR_API ofeStatus ofeDeInitOpticalFlow(ofeHandle hHandle);

// An image of the handle's layout, in registered memory large enough for it. At most 8.
MCNR_API ofeStatus ofeRegisterOpticalFlowImageBuf(ofeHandle hHandle, ofeImage* pImage);
MCNR_API ofeStatus ofeDeregisterOpticalFlowImageBuf(ofeHandle hHandle, ofeImage* pImage);

// One vector record: bits 0-8 mv_x and bits 9-15 mv_y, signed; bits 16-31 are 0.
//
// The records of a frame W x H pixels come in line pairs: line pair b covers the 8x8 rows 2b and
// 2b + 1 and starts at record 4 x ceil(W / 16) x b. Each 16x16 unit of the pair, from the left,
// gives four records: its top-left, bottom-left, top-right and bottom-right 8x8 block. The pairs
// cover whole 32x32 blocks: 2 x ceil(H / 32) of them. When ceil(W / 16) is odd, a pair is four
// records short of two rows of 32x32 blocks, and the four records after the last pair repeat its
// last unit. The rest of the buffer is zero. Blocks beyond the picture have the vector of their
// 32x32 block.
//
// Statistics records, in the same order, 8 bytes each (ofeOpticalFlowStats).
typedef struct ofeOpticalFlowStats {
  uint16_t nSad;      // Of the 8x8 block at its vector, on the luma that the search compares.
  uint16_t nZeroSad;  // The same at vector (0, 0).
  uint32_t nCost;     // The cost by which the 32x32 vector was chosen: the SADs of its 8x8
                      // blocks, each counted up to 512, and a penalty.
} ofeOpticalFlowStats;

// One pass of `pSecond` against `pFirst`, both registered images of the handle; complete on
// return. With bFirstFrame 0 the pass continues a sequence: the last pass's vectors are predictors,
// and if `pFirst` is the last pass's second image it must be unchanged since, for the engine reuses
// what it learnt of it. nPairs is 1. A refused pass writes nothing, nor does one that meets a
// corrupt frame.
MCNR_API ofeStatus ofeOpticalFlow_Sync(ofeHandle hHandle, ofeImage* pFirst, ofeImage* pSecond,
                                       uint32_t bFirstFrame, uint32_t nPairs,
                                       ofeOpticalFlowOutput* pOutput);

MCNR_END_DECLS
