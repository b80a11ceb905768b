#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mcnr_dsp_api.h>
#include <mcnr/service/vpp_svc_mcnr.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/buffer/memfd.h"
#include "service/handle.h"
#include "service/service_fixtures.h"
#include "support/faults.h"
#include "support/heap_watch.h"
#include "support/log_capture.h"
#include "support/thread_count.h"

namespace mcnr::test {
namespace {

using testing::Contains;
using testing::ElementsAre;

TEST(Lifecycle, QueriesNeedNoInstance) {
  EXPECT_EQ(vpp_svc_get_ctx_size_mcnr(), 1u);
  EXPECT_EQ(vpp_svc_get_scratch_bufs_req_mcnr(), 6u);
  vpp_svc_inout_buf_req_t req{9, 9, 9, 9};
  vpp_svc_get_inout_bufs_req_mcnr(&req);
  EXPECT_EQ(req.input * 1000 + req.input_meta * 100 + req.output * 10 + req.output_meta, 2010u);

  unsigned int lengths[MCNR_SCRATCH_MAX];
  vpp_svc_get_scratch_bufs_len_mcnr(nullptr, lengths);
  buf_desc_grp_alloc_req_t engine[MCNR_SCRATCH_MAX];
  ASSERT_EQ(mcnr_get_scratch_req(engine, MCNR_SCRATCH_MAX), MCNR_OK);
  for (int i = 0; i < MCNR_SCRATCH_MAX; ++i) EXPECT_EQ(lengths[i], engine[i].size) << i;
}

TEST(Lifecycle, InitKeepsTheDefaultsAndDeinitLeavesNothing) {
  const HeapWatch heap;
  vpp_func_hndl_t hndl = nullptr;
  ASSERT_EQ(vpp_svc_init_mcnr(&hndl, 0), 0);
  const vpp_svc_mcnr_hndl_t& instance = *to_instance(hndl);
  EXPECT_EQ(instance.default_gauss_var, 271u);
  EXPECT_EQ(instance.default_luma_blend, 56u);
  EXPECT_EQ(instance.default_chroma_blend, 30u);
  EXPECT_EQ(instance.width + instance.height, 0);
  EXPECT_TRUE(instance.adv_tunings == default_adv_tunings);
  EXPECT_EQ(vpp_svc_deinit_mcnr(hndl), 0);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

TEST(Lifecycle, FailedInitStoresNullAndLeavesNothing) {
  for (const int calls_before : {0, 1}) {  // The handle, then the engine's context.
    const HeapWatch heap;
    LogCapture log;
    vpp_func_hndl_t hndl = &hndl;
    {
      const Fault fault{"malloc", calls_before};
      EXPECT_EQ(vpp_svc_init_mcnr(&hndl, 0), PLX_EFAILED);
    }
    EXPECT_EQ(hndl, nullptr);
    EXPECT_EQ(heap.live_blocks(), 0u);
    if (calls_before == 1) {
      EXPECT_THAT(log.take(), testing::IsSupersetOf({"vpp_svc_init_mcnr: Failed to init MCNR\n",
                                                     "vpp_svc_init_mcnr: Deallocate MCNR function "
                                                     "handle\n"}));
    }
  }
}

TEST(Lifecycle, RefusesNullPointers) {
  const vpp_svc_frame_props_t props{.width = 256, .height = 128};
  const struct {
    const char* name;
    std::function<PLXResult()> call;
    const char* what;
  } kCases[] = {
      {"vpp_svc_set_scratch_bufs_mcnr",
       [] { return vpp_svc_set_scratch_bufs_mcnr(nullptr, nullptr); }, "handle"},
      {"vpp_svc_open_mcnr", [&] { return vpp_svc_open_mcnr(nullptr, nullptr, &props); }, "handle"},
      {"vpp_svc_close_mcnr", [] { return vpp_svc_close_mcnr(nullptr, nullptr); }, "handle"},
      {"vpp_svc_unset_scratch_bufs_mcnr", [] { return vpp_svc_unset_scratch_bufs_mcnr(nullptr); },
       "handle"},
      {"vpp_svc_deinit_mcnr", [] { return vpp_svc_deinit_mcnr(nullptr); }, "handle"},
      {"vpp_svc_lpm_mcnr", [] { return vpp_svc_lpm_mcnr(nullptr, 1); }, "handle"},
      {"vpp_svc_process_mcnr",
       [] { return vpp_svc_process_mcnr(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       "handle"},
      {"vpp_svc_init_mcnr", [] { return vpp_svc_init_mcnr(nullptr, 0); }, "handle"},
  };
  for (const auto& c : kCases) {
    LogCapture log{LogCapture::kEverything};
    EXPECT_EQ(c.call(), PLX_EFAILED) << c.name;
    const std::string name = c.name;
    EXPECT_THAT(log.take(), ElementsAre(name + ": Enter\n", name + ": NULL " + c.what + "\n",
                                        name + ": Exit\n"));
  }

  Instance instance;
  EXPECT_EQ(vpp_svc_set_scratch_bufs_mcnr(instance.hndl, nullptr), PLX_EFAILED);
  EXPECT_EQ(vpp_svc_open_mcnr(instance.hndl, nullptr, nullptr), PLX_EFAILED);
  vpp_svc_get_scratch_bufs_len_mcnr(nullptr, nullptr);
  vpp_svc_get_inout_bufs_req_mcnr(nullptr);
  vpp_svc_get_num_tuning_params_mcnr(nullptr);
}

// A scratch buffer may come as a file descriptor alone, whose memory the engine maps.
TEST(Lifecycle, TakesScratchByItsFileDescriptor) {
  std::vector<std::unique_ptr<MemFd>> files;
  Instance instance;
  std::vector<vpp_pers_buf_t> bufs = instance.scratch.bufs;
  for (vpp_pers_buf_t& buf : bufs) {
    files.push_back(std::make_unique<MemFd>(buf.size));
    buf = {.hndl = files.back()->fd(), .va = nullptr, .pa = 0, .size = buf.size, .offset = 0};
  }
  ASSERT_EQ(vpp_svc_set_scratch_bufs_mcnr(instance.hndl, bufs.data()), 0);
  EXPECT_EQ(instance.open(256, 128), 0);
}

TEST(Lifecycle, CallsOutOfOrderFailAndChangeNothing) {
  Instance instance;
  LogCapture log;
  EXPECT_EQ(instance.open(256, 128), PLX_EFAILED);
  EXPECT_THAT(log.take(), Contains("vpp_svc_open_mcnr: Failed to open\n"));
  EXPECT_EQ(vpp_svc_close_mcnr(instance.hndl, nullptr), PLX_EFAILED);
  EXPECT_THAT(log.take(), Contains("vpp_svc_close_mcnr: Failed to close\n"));
  EXPECT_EQ(vpp_svc_lpm_mcnr(instance.hndl, 1), PLX_EFAILED);
  EXPECT_THAT(log.take(), Contains("vpp_svc_lpm_mcnr: mcnr_enter_lpm failed\n"));

  ASSERT_EQ(instance.set_scratch(), 0);
  EXPECT_EQ(instance.set_scratch(), PLX_EFAILED);
  EXPECT_THAT(log.take(),
              Contains("vpp_svc_set_scratch_bufs_mcnr: Failed to set scratch buffers\n"));
  ASSERT_EQ(instance.open(256, 128), 0);
  EXPECT_EQ(vpp_svc_unset_scratch_bufs_mcnr(instance.hndl), PLX_EFAILED);
  EXPECT_THAT(log.take(),
              Contains("vpp_svc_unset_scratch_bufs_mcnr: Failed to unset scratch buffers\n"));

  // The stream is open still; closed, it opens again at another size.
  EXPECT_EQ(vpp_svc_lpm_mcnr(instance.hndl, 1), 0);
  EXPECT_EQ(vpp_svc_lpm_mcnr(instance.hndl, 1), 0);
  EXPECT_EQ(vpp_svc_lpm_mcnr(instance.hndl, 0), 0);
  EXPECT_EQ(vpp_svc_lpm_mcnr(instance.hndl, 0), 0);
  EXPECT_EQ(vpp_svc_close_mcnr(instance.hndl, nullptr), 0);
  EXPECT_EQ(instance.open(640, 480), 0);
  EXPECT_EQ(vpp_svc_close_mcnr(instance.hndl, nullptr), 0);
  EXPECT_EQ(vpp_svc_unset_scratch_bufs_mcnr(instance.hndl), 0);
}

// An instance destroyed while open or holding scratch once left the engine and its threads
// running on the service's freed memory.
TEST(Lifecycle, DeinitOfAnOpenInstanceStopsTheEngineFirst) {
  {
    // A stream's life in full first, so that threads that run-time libraries start on the first
    // thread creation count among those before.
    Instance warm_up;
    warm_up.start(256, 128);
  }
  enum class Held { kScratch, kStream, kStreamInLowPowerMode, kScratchOfAClosedStream };
  for (const Held held : {Held::kStream, Held::kStreamInLowPowerMode, Held::kScratch,
                          Held::kScratchOfAClosedStream}) {
    SCOPED_TRACE(static_cast<int>(held));
    const int threads = count_threads();
    const HeapWatch heap;
    auto instance = std::make_unique<Instance>();
    ASSERT_EQ(instance->set_scratch(), 0);
    if (held != Held::kScratch) {
      ASSERT_EQ(instance->open(256, 128), 0);
    }
    if (held == Held::kStreamInLowPowerMode) {
      ASSERT_EQ(vpp_svc_lpm_mcnr(instance->hndl, 1), 0);
    }
    if (held == Held::kScratchOfAClosedStream) {
      ASSERT_EQ(vpp_svc_close_mcnr(instance->hndl, nullptr), 0);
    }
    {
      LogCapture log;
      // A stream in low-power mode closes without its session, which it could not have again.
      const Fault no_session{"ofeStartSession"};
      EXPECT_EQ(vpp_svc_deinit_mcnr(std::exchange(instance->hndl, nullptr)), PLX_EFAILED);
      EXPECT_THAT(log.take(), Contains("vpp_svc_deinit_mcnr: Failed to term MCNR\n"));
    }
    EXPECT_EQ(heap.live_blocks(), 0u);
    instance.reset();  // Frees the scratch, which nothing may use any more.
    EXPECT_TRUE(threads_back_to(threads));
  }
}

TEST(Lifecycle, OpenMapsThePixelFormat) {
  const struct {
    vpp_svc_pixel_fmt_t fmt;
    int engine_fmt;
  } kCases[] = {{PIXEL_FMT_NV12, 1},      {PIXEL_FMT_NV21, 1}, {PIXEL_FMT_NV12_KOMP, 7},
                {PIXEL_FMT_NV21_KOMP, 7}, {PIXEL_FMT_P010, 0}, {PIXEL_FMT_TP10_KOMP, 0}};
  Instance instance;
  ASSERT_EQ(instance.set_scratch(), 0);
  for (const auto& c : kCases) {
    LogCapture log{LogCapture::kEverything};
    const PLXResult ret = instance.open(512, 256, c.fmt);
    const std::string code = std::to_string(c.engine_fmt);
    std::string line =
        "vpp_svc_open_mcnr: configuration (w, h, in_fmt, out_fmt, mbi_en) = (512, 256, ";
    line.append(code).append(", ").append(code).append(", 1)\n");
    EXPECT_THAT(log.take(), Contains(line));
    EXPECT_EQ(ret, c.engine_fmt ? 0 : PLX_EFAILED) << c.fmt;
    if (ret == 0) {
      EXPECT_EQ(vpp_svc_close_mcnr(instance.hndl, nullptr), 0);
    }
  }
  // A failed open records the size all the same.
  EXPECT_EQ(instance.open(300, 200, PIXEL_FMT_P010), PLX_EFAILED);
  EXPECT_EQ(to_instance(instance.hndl)->width, 300);
  EXPECT_EQ(to_instance(instance.hndl)->height, 200);
}

}  // namespace
}  // namespace mcnr::test
