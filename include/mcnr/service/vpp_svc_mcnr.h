// The entry points through which the VPP service drives the library, one instance per stream:
//
//   init, set_scratch_bufs, open, process..., close, unset_scratch_bufs, deinit
//
// A closed instance may be opened again. The calls on one instance come one at a time, from one
// thread; instances are independent of each other, except that they share the logging mask and
// the platform's DMA engines and L2 areas, which serve 16 compressed streams at once. The service
// owns every buffer and record that it passes.
//
// A PLXResult is PLX_SUCCESS or, unless its function says otherwise, PLX_EFAILED: for a null
// pointer, a call out of order, or a failure that the log explains. A function without a result
// ignores a null pointer.
#pragma once

#include <mcnr/platform/api.h>
#include <mcnr/platform/plx.h>
#include <mcnr/service/vpp_svc_mcnr_tuning.h>
#include <mcnr/service/vpp_svc_types.h>

MCNR_BEGIN_DECLS

// Queries. They need no instance and may be called from any thread.

// The buffers of one process call: two inputs, one output.
MCNR_API void vpp_svc_get_inout_bufs_req_mcnr(vpp_svc_inout_buf_req_t* buf_req);

// Always 1: an instance allocates its own context.
MCNR_API unsigned int vpp_svc_get_ctx_size_mcnr(void);

// The number of scratch buffers.
MCNR_API unsigned int vpp_svc_get_scratch_bufs_req_mcnr(void);

// Writes the size of each scratch buffer, good for every frame size; zeros on failure. `buflen`
// has room for vpp_svc_get_scratch_bufs_req_mcnr entries. `hndl` is not used.
MCNR_API void vpp_svc_get_scratch_bufs_len_mcnr(vpp_func_hndl_t hndl, unsigned int* buflen);

// What a stream of the given size needs of the DSP for which the model was calibrated. Fills
// mips, max_bw_Bps, percent_usage and dma_en, and leaves the DMA fields as they were.
MCNR_API PLXResult vpp_svc_get_perf_requirements_mcnr(const usecase_info_t* usecase_info_p,
                                                      perf_requirements_t* perf_requirements_p);

// Writes MCNRTUNE_ID_NUM.
MCNR_API void vpp_svc_get_num_tuning_params_mcnr(unsigned int* pNum);

// Copies astMcnrTuningParams. PLX_EINVALID, with nothing written, unless `pBuf` has room for all
// of it; PLX_EBADPARM for a null `pBuf`.
MCNR_API PLXResult vpp_svc_get_tuning_params_mcnr(unsigned char* pBuf, int pBufLen);

// The logging mask of the whole library (see zr_log.h).
MCNR_API unsigned int get_internal_ctx_logflag(void);
MCNR_API void vpp_svc_set_logflag_mcnr(unsigned int flag);

// The life of an instance

// Stores the new instance, or null, in `*p_hndl`. A non-zero `secure_en` asks for protected
// memory for the motion search, which this platform does not have: setting the scratch then fails.
MCNR_API PLXResult vpp_svc_init_mcnr(vpp_func_hndl_t* p_hndl, unsigned int secure_en);

// Takes one record per scratch buffer, in the order of vpp_svc_get_scratch_bufs_len_mcnr. The
// buffers stay valid and in place until vpp_svc_unset_scratch_bufs_mcnr; the records need not.
// A buffer starts at `va`, or at the start of `hndl`'s memory: its `offset` is not applied, and
// one that is not 0 on the third or fourth buffer makes every open fail.
MCNR_API PLXResult vpp_svc_set_scratch_bufs_mcnr(vpp_func_hndl_t hndl,
                                                 const vpp_pers_buf_t* bufinfo);

// Opens a stream of NV12 or NV21 frames, linear or KOMP, from 256x128 to 1920x1920, and starts its
// threads. Even a failed call sets the size that frames must have. Those formats have even sizes:
// a stream opened at an odd width or height filters nothing, and refuses every group with a second
// frame (PLX_EINVALID). `context` is not used.
MCNR_API PLXResult vpp_svc_open_mcnr(vpp_func_hndl_t hndl, nr_ctx_t* context,
                                     const vpp_svc_frame_props_t* frame_props);

// Filters one frame into the first buffer of the output group and describes the output, which has
// the input's layout. A group's second frame is the one that comes next, so a sequence of frames
// A, B, C is the calls (A, B), (B, C), (C): a group without a second frame ends the sequence. The
// output is one frame behind: A comes out unchanged, then B and C filtered. A lone frame before a
// sequence has started is copied as it is: the bytes of its first buffer, whatever its format,
// into the output's first buffer if that is as long, and the output's description is left alone.
// No frame buffer is used after the call has returned.
//
// A mode and level apply when `update_flags` is set, from the next frame filtered on, together
// with the instance's tunings; NR_MODE_PASSTHROUGH keeps the strength in force and applies no
// tunings.
//
// Frame groups hold 1 to VPP_SVC_MAX_BUFFERS raw buffers, no more frames than buffers, and no
// buffer of negative length; anything else is PLX_EFAILED, as is a frame size other than the one
// opened. PLX_EINVALID stands for refused parameters and for frames that cannot be described in
// their pixel format: an unsupported format, a zero stride, a buffer too short for its frame.
// Every failure ends the sequence, and the next call starts a new one, as does the first call after
// the stream is opened again, whatever `context` says. `mcnr_block_p` is not used.
MCNR_API PLXResult vpp_svc_process_mcnr(vpp_func_hndl_t hndl, const vpp_svc_nr_params_t* params_p,
                                        nr_ctx_t* context, pipeline_block_t* mcnr_block_p,
                                        const vpp_svc_frame_group_descriptor_t* bufferdata_in_p,
                                        vpp_svc_frame_group_descriptor_t* bufferdata_out_p);

// Stores the values of a tuning buffer (vpp_svc_systune_t) of `pRawBufLen` bytes. They act from the
// next process call that has update_flags set with the manual or the automatic mode, and last as
// long as the instance.
//
// PLX_EBADPARM for a null pointer or fewer than 16 bytes, PLX_EINVALID at a record with an unknown
// identifier or the wrong number of values. A buffer that ends before its records do gives a
// warning and PLX_SUCCESS. The records before a bad or missing one stay stored.
MCNR_API PLXResult vpp_svc_apply_tuning_params_frombuff_mcnr(vpp_func_hndl_t hndl,
                                                             const unsigned int* pRawBuf,
                                                             int pRawBufLen);

// Enters (`lpm_en` not 0) or leaves low-power mode, in which an open stream gives back its engines
// and filters no frames. Entering twice, or leaving when not in it, succeeds and does nothing. A
// running sequence goes on afterwards.
MCNR_API PLXResult vpp_svc_lpm_mcnr(vpp_func_hndl_t hndl, unsigned int lpm_en);

// Ends the stream's threads. `context` is not used.
MCNR_API PLXResult vpp_svc_close_mcnr(vpp_func_hndl_t hndl, nr_ctx_t* context);

MCNR_API PLXResult vpp_svc_unset_scratch_bufs_mcnr(vpp_func_hndl_t hndl);

// Destroys the instance. One that is still open or holds scratch is closed and gives its scratch
// back first, so that nothing of it runs on afterwards, and the call reports a failure; the handle
// is gone in either case.
MCNR_API PLXResult vpp_svc_deinit_mcnr(vpp_func_hndl_t hndl);

MCNR_END_DECLS
