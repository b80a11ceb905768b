// The results of the filter and of the engine above it. Every function that returns one of these
// returns MCNR_OK for success.
#pragma once

enum {
  MCNR_OK = 0,
  MCNR_ERR = 1,                   // A step failed or a calling rule was broken; the log says which.
  MCNR_ERR_NULL_ARG = 2,          // A required pointer is null.
  MCNR_ERR_MEM = 3,               // The heap is exhausted.
  MCNR_ERR_RESOURCE = 4,          // A platform resource could not be had.
  MCNR_ERR_INVALID_FMT = 5,       // A pixel format, or a pair of them, is not supported.
  MCNR_ERR_INVALID_RES = 6,       // The frame size is outside the limits.
  MCNR_ERR_INVALID_MBI_FMT = 7,   // The motion info is in a format that cannot be read.
  MCNR_ERR_OPEN_MISMATCH = 8,     // What is passed does not match what the stream was opened with.
  MCNR_ERR_INVALID_INPUT = 9,     // An input does not fit the open stream.
  MCNR_ERR_INVALID_OUTPUT = 10,   // The output does not fit the open stream.
  MCNR_ERR_INVALID_SCRATCH = 11,  // A scratch buffer is missing, too small or unusable.
  MCNR_ERR_CALL_SEQ = 12,         // The call is not allowed in the current state.
  MCNR_RET_MAX = 13,
};
