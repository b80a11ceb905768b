/*
 * Drives the zr_appv1_kompdma calls through their cycle: init, open, conversions, low-power mode
 * and close. The context carries the state between them: `hndl` is the open session, or null when
 * there is none, and `lpm.st` is the geometry that leaving low-power mode reopens with.
 * OpenWrapper ties a session to a scope, and its round_trip() encodes a noise frame and decodes it
 * again for comparison. Other tests make an inner call fail with Fault, then use ResourceWatch to
 * see that engines and L2 went back. The wrapper's calls return 0 or 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/dma_app.h>
#include <mcnr/foundation/dma_transfer.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/foundation/zr_appv1_kompdma.h>
#include <mcnr/platform/nuko.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dma_fixtures.h"
#include "support/guarded_buffer.h"
#include "support/interpose.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::StartsWith;

// Gives both planes the same stride and checks nothing, so it can also build descriptions that the
// open must refuse.
image_fmt_desc_t linear_desc(int32_t fmt, uint32_t width, uint32_t height, uint32_t stride) {
  image_fmt_desc_t desc{};
  desc.fmt = fmt;
  desc.width = width;
  desc.height = height;
  desc.num_planes = 2;
  desc.plane_desc[0].stride = stride;
  desc.plane_desc[1].stride = stride;
  return desc;
}

image_fmt_desc_t nv12(uint32_t width, uint32_t height, uint32_t stride) {
  return linear_desc(IMAGE_FMT_NV12, width, height, stride);
}

// The fields of a frame-property record, which compare where the record's padding would not.
auto fields(const t_StDmaApp2_FrameProp& p) {
  // to_array copies the array members, so the tuples compare their elements. A plain array would
  // decay to a pointer into its own record, and two equal records would differ. A field missing
  // from this list is not compared.
  return std::tuple{std::to_array(p.pVAddr_src),
                    p.u16Src,
                    std::to_array(p.pVAddr_dst),
                    p.u16Dst,
                    p.u16H,
                    p.u16W,
                    p.u16Stride,
                    p.u16Format,
                    p.u16FormatisKOMP,
                    p.u16UsePixelPadding,
                    p.nFramePortion,
                    p.u16int_l2_width_sel};
}

// The descriptor points into `bytes` without owning them, so the storage must outlive it and must
// not be resized meanwhile.
buf_desc_t buffer_of(std::span<uint8_t> bytes) {
  buf_desc_t buffer;
  buf_desc_init(&buffer, -1, bytes.data(), bytes.size(), 0, 0);
  return buffer;
}

// A context with an open session, closed at the end of the test.
struct OpenWrapper {
  explicit OpenWrapper(const image_fmt_desc_t& desc) {
    // init has to come first, because open looks at the session handle in the context, and the
    // member starts out uninitialised. A failed open is left in `opened` for the test to check.
    zr_appv1_kompdma_init(&ctx);
    opened = zr_appv1_kompdma_open(&ctx, &desc);
  }
  // Closing a context without a session returns 0, so a test may close it or enter low-power mode
  // itself beforehand.
  ~OpenWrapper() { zr_appv1_kompdma_close(&ctx); }

  // Encodes `frame`, then decodes it again; the decoded frame, or nothing after a failure.
  std::optional<LinearFrame> round_trip(LinearFrame& frame) {
    std::vector<uint8_t> komp(komp_frame_bytes(frame.width, frame.height));
    // The target has the frame's own size and stride and starts as noise from seed 0, so a frame
    // made from another seed matches it only after the decode has written it.
    LinearFrame decoded{frame.width, frame.height, frame.stride, 0};
    const buf_desc_t linear = buffer_of(frame.bytes);
    const buf_desc_t compressed = buffer_of(komp);
    const buf_desc_t out = buffer_of(decoded.bytes);
    if (zr_appv1_kompdma_encode(&ctx, &linear, &compressed) != 0) return std::nullopt;
    if (zr_appv1_kompdma_decode(&ctx, &compressed, &out) != 0) return std::nullopt;
    return decoded;
  }

  zr_appv1_kompdma_ctx_t ctx;
  int opened;
};

// The refusals further down rest on these numbers: a width of 1900 is no multiple of 32, and a
// height of 8 is aligned but below 16.
TEST(KompDmaWrapper, Queries) {
  EXPECT_EQ(zr_appv1_kompdma_get_width_alignment(), 32u);
  EXPECT_EQ(zr_appv1_kompdma_get_height_alignment(), 8u);
  EXPECT_EQ(zr_appv1_kompdma_get_stride_alignment(), 256u);
  EXPECT_EQ(zr_appv1_kompdma_get_min_width(), 32u);
  EXPECT_EQ(zr_appv1_kompdma_get_min_height(), 16u);
}

TEST(KompDmaWrapper, OpenDescribesBothDirectionsAsOneKompNv12Frame) {
  for (const int32_t fmt : {IMAGE_FMT_NV12, IMAGE_FMT_NV21}) {
    SCOPED_TRACE(fmt);
    image_fmt_desc_t desc = linear_desc(fmt, 1920, 1080, 2048);
    // 1000 is no multiple of 256, so the open would fail if this stride were checked like the
    // first plane's.
    desc.plane_desc[1].stride = 1000;  // Only plane 0's stride is the frame's.
    OpenWrapper wrapper{desc};
    ASSERT_EQ(wrapper.opened, 0);
    const t_StDmaApp2_FrameProp& st = wrapper.ctx.stDecode;
    EXPECT_EQ(st.u16W, 1920);
    EXPECT_EQ(st.u16H, 1080);
    EXPECT_EQ(st.u16Stride, 2048);
    // NV21 is recorded as NV12 too, so the two formats open to the same record.
    EXPECT_EQ(st.u16Format, eFmt_NV12);
    EXPECT_EQ(st.u16FormatisKOMP, 1);
    EXPECT_EQ(st.u16UsePixelPadding, 0);
    EXPECT_EQ(st.u16Src, 1);
    EXPECT_EQ(st.u16Dst, 1);
    EXPECT_EQ(st.nFramePortion, DMA_FRAME_PORTION_WHOLE);
    EXPECT_EQ(st.u16int_l2_width_sel, DMA_L2_WIDTH_FULL);
    // The record is stored three times: once for each direction, and once in `lpm.st` for the
    // reopen.
    EXPECT_EQ(fields(wrapper.ctx.stEncode), fields(st));
    EXPECT_EQ(fields(wrapper.ctx.lpm.st), fields(st));
  }
}

TEST(KompDmaWrapper, OpenRefusesWhatTheEnginesCannotTake) {
  // Each description breaks one rule and meets those checked before it. A width of 0 is a multiple
  // of 32 and so reaches the minimum check, and 32768 is aligned and so reaches the upper bound.
  // 1084 is 135 * 8 + 4, and 1920 as a stride is 7 * 256 + 128.
  const struct {
    image_fmt_desc_t desc;
    const char* line;
  } cases[] = {
      {nv12(1900, 1080, 2048), "init_dma_prop : width must be a multiple of 32, but received 1900"},
      {nv12(0, 1080, 2048), "init_dma_prop : width must be at least 32, but received 0"},
      {nv12(1920, 1084, 2048), "init_dma_prop : height must be a multiple of 8, but received 1084"},
      {nv12(1920, 8, 2048), "init_dma_prop : height must be at least 16, but received 8"},
      {nv12(1920, 1080, 1920),
       "init_dma_prop : stride must be a multiple of 256, but received 1920"},
      {nv12(32768, 1080, 32768), "init_dma_prop : width must be below 32768, but received 32768"},
      {nv12(1920, 32768, 2048), "init_dma_prop : height must be below 32768, but received 32768"},
      {nv12(1920, 1080, 32768), "init_dma_prop : stride must be below 32768, but received 32768"},
      {linear_desc(IMAGE_FMT_NV12_KOMP, 1920, 1080, 2048),
       "init_dma_prop : unsupported image format used"},
      {linear_desc(IMAGE_FMT_NV12_Y, 1920, 1080, 2048),
       "init_dma_prop : unsupported image format used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ResourceWatch resources;
    LogCapture log;
    zr_appv1_kompdma_ctx_t ctx;
    zr_appv1_kompdma_init(&ctx);
    EXPECT_EQ(zr_appv1_kompdma_open(&ctx, &c.desc), 1);
    // A single line shows that the checks stop at the first rule broken.
    EXPECT_THAT(log.take(), ElementsAre(c.line));
    EXPECT_EQ(ctx.hndl, nullptr);
    EXPECT_EQ(resources.engines(), 0u);
  }
  LogCapture log;
  zr_appv1_kompdma_ctx_t ctx;
  zr_appv1_kompdma_init(&ctx);
  EXPECT_EQ(zr_appv1_kompdma_open(&ctx, nullptr), 1);
  EXPECT_EQ(zr_appv1_kompdma_open(nullptr, nullptr), 1);
  EXPECT_EQ(zr_appv1_kompdma_open_dual_desc(&ctx, nullptr, nullptr), 1);
  // With both arguments null, the open reports the context itself and does not get as far as the
  // description.
  EXPECT_THAT(log.take(), ElementsAre("init_dma_prop : Received NULL args",
                                      "zr_appv1_kompdma_open : Received NULL args",
                                      "init_dma_prop : Received NULL args"));
  // The smallest width, height and stride are themselves accepted.
  const image_fmt_desc_t smallest = nv12(32, 16, 256);
  OpenWrapper wrapper{smallest};
  EXPECT_EQ(wrapper.opened, 0);
}

TEST(KompDmaWrapper, NoEngineOrL2StaysHeldAfterAFailedOpen) {
  const image_fmt_desc_t desc = nv12(1920, 1080, 2048);
  // `calls_before` is how many calls of the function succeed before one fails. The cases follow
  // the open through the things it acquires, so a later failure has more to give back.
  const struct {
    const char* function;
    int calls_before;
  } cases[] = {
      {"malloc", 0},                               // The session block.
      {"malloc", 1},                               // The transfer handle's block.
      {"hDmaWrapper_AllocDmaSpecifyWaitType", 0},  // The read engine.
      {"hDmaWrapper_AllocDmaSpecifyWaitType", 1},  // The write engine.
      {"nDmaWrapper_LockCache", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.function << " " << c.calls_before);
    const ResourceWatch resources;
    const LogCapture log;
    zr_appv1_kompdma_ctx_t ctx;
    zr_appv1_kompdma_init(&ctx);
    {
      const Fault fault{c.function, c.calls_before};
      EXPECT_EQ(zr_appv1_kompdma_open(&ctx, &desc), 1);
      // Shows that the open failed because of this fault and not for some other reason.
      EXPECT_EQ(fault.struck(), c.function);
    }
    EXPECT_EQ(ctx.hndl, nullptr);
    EXPECT_EQ(resources.engines(), 0u);
    EXPECT_EQ(resources.l2_areas(), 0u);
    // A failed reopen leaves low-power mode to be tried again.
    EXPECT_EQ(zr_appv1_kompdma_open(&ctx, &desc), 0);
    EXPECT_EQ(zr_appv1_kompdma_enter_lpm(&ctx), 0);
    {
      const Fault fault{c.function, c.calls_before};
      // Leaving low-power mode acquires the same things as an open, so the same faults strike it.
      // The failed attempt must keep the geometry, or the second exit below would have nothing to
      // open with.
      EXPECT_EQ(zr_appv1_kompdma_exit_lpm(&ctx), 1);
    }
    EXPECT_EQ(resources.engines(), 0u);
    EXPECT_EQ(resources.l2_areas(), 0u);
    EXPECT_EQ(zr_appv1_kompdma_exit_lpm(&ctx), 0);
    EXPECT_EQ(zr_appv1_kompdma_close(&ctx), 0);
    EXPECT_EQ(resources.engines(), 0u);
    EXPECT_EQ(resources.l2_areas(), 0u);
  }
}

// An open that fails in low-power mode leaves the stream's geometry, which leaving the mode takes.
TEST(KompDmaWrapper, AFailedOpenKeepsTheGeometryOfTheLastOne) {
  const image_fmt_desc_t large = nv12(1920, 1080, 2048);
  for (const bool dual : {false, true}) {
    SCOPED_TRACE(dual ? "dual" : "single");
    OpenWrapper wrapper{nv12(256, 128, 256)};
    ASSERT_EQ(wrapper.opened, 0);
    ASSERT_EQ(zr_appv1_kompdma_enter_lpm(&wrapper.ctx), 0);
    {
      const LogCapture log;
      // `large` is a valid description, so the open gets past its checks and fails at the L2 lock.
      // By then the new geometry is known, and it must not replace the old one.
      const Fault fault{"nDmaWrapper_LockCache"};
      EXPECT_EQ(dual ? zr_appv1_kompdma_open_dual_desc(&wrapper.ctx, &large, &large)
                     : zr_appv1_kompdma_open(&wrapper.ctx, &large),
                1);
    }
    ASSERT_EQ(zr_appv1_kompdma_exit_lpm(&wrapper.ctx), 0);
    LinearFrame frame{256, 128, 256, 5};
    // Works only if the exit restored 256x128: with the larger geometry these buffers would be too
    // small and the conversion would be refused.
    const std::optional<LinearFrame> decoded = wrapper.round_trip(frame);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->same_pixels(frame));
  }
}

TEST(KompDmaWrapper, DualOpenSizesOneSessionForTheLargerDirection) {
  const image_fmt_desc_t decode = nv12(1920, 1080, 2048);
  const image_fmt_desc_t encode = nv12(1280, 720, 1280);
  ResourceWatch resources;
  zr_appv1_kompdma_ctx_t ctx;
  zr_appv1_kompdma_init(&ctx);
  ASSERT_EQ(zr_appv1_kompdma_open_dual_desc(&ctx, &decode, &encode), 0);
  EXPECT_EQ(ctx.stEncode.u16W, 1280);
  EXPECT_EQ(ctx.stEncode.u16H, 720);
  EXPECT_EQ(ctx.stEncode.u16Stride, 1280);
  EXPECT_EQ(ctx.lpm.st.u16W, 1920);
  EXPECT_EQ(ctx.lpm.st.u16H, 1080);
  EXPECT_EQ(ctx.lpm.st.u16Stride, 2048);

  const t_StDmaApp2_FrameProp larger = komp_prop(1920, 1080, 2048);
  // The L2 needed when both directions have the larger geometry, which is what the session is
  // expected to lock whichever direction that is.
  const auto bytes = static_cast<uint32_t>(nDmaApp2_RequiredLockedL2(&larger, &larger));
  EXPECT_EQ(zr_appv1_kompdma_enter_lpm(&ctx), 0);
  EXPECT_EQ(zr_appv1_kompdma_exit_lpm(&ctx), 0);
  // One lock from the open and one from leaving low-power mode, both of the same size. Entering
  // the mode locks nothing.
  EXPECT_THAT(resources.locked_bytes, ElementsAre(bytes, bytes));

  // Each direction keeps its own geometry.
  LinearFrame small{1280, 720, 1280, 7};
  LinearFrame decoded{1280, 720, 1280, 8};
  std::vector<uint8_t> komp(komp_frame_bytes(1280, 720));
  const buf_desc_t in = buffer_of(small.bytes);
  const buf_desc_t compressed = buffer_of(komp);
  const buf_desc_t out = buffer_of(decoded.bytes);
  EXPECT_EQ(zr_appv1_kompdma_encode(&ctx, &in, &compressed), 0);
  // The decode direction takes 1920 x 1080 frames: the small one is too small for it.
  {
    const LogCapture log;
    EXPECT_EQ(zr_appv1_kompdma_decode(&ctx, &compressed, &out), 1);
  }
  EXPECT_EQ(zr_appv1_kompdma_close(&ctx), 0);

  // The larger geometry is the session's, and the one it is reopened with, in either direction.
  ASSERT_EQ(zr_appv1_kompdma_open_dual_desc(&ctx, &encode, &decode), 0);
  EXPECT_EQ(fields(ctx.lpm.st), fields(ctx.stEncode));
  EXPECT_EQ(zr_appv1_kompdma_enter_lpm(&ctx), 0);
  EXPECT_EQ(zr_appv1_kompdma_exit_lpm(&ctx), 0);
  // The list has grown since the first open, hence four entries.
  EXPECT_THAT(resources.locked_bytes, ElementsAre(bytes, bytes, bytes, bytes));
  EXPECT_EQ(zr_appv1_kompdma_close(&ctx), 0);
}

// Encoding then decoding gives back every pixel, across sizes and low-power mode.
TEST(KompDmaWrapper, RoundTripReturnsEveryPixel) {
  // Runs from the smallest frame the wrapper takes up to 1920x1920. Several strides exceed the
  // width, such as 512 for 96, and same_pixels() leaves that padding out.
  const struct {
    uint32_t width, height, stride;
  } sizes[] = {{32, 16, 256},     {64, 24, 256},      {96, 40, 512},
               {256, 128, 256},   {288, 136, 512},    {1024, 504, 1024},
               {1280, 720, 1280}, {1920, 1080, 2048}, {1920, 1920, 1920 + 128}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    OpenWrapper wrapper{nv12(size.width, size.height, size.stride)};
    ASSERT_EQ(wrapper.opened, 0);
    LinearFrame frame{size.width, size.height, size.stride, size.width * size.height};
    std::optional<LinearFrame> decoded = wrapper.round_trip(frame);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->same_pixels(frame));

    // Entering low-power mode gives up the session and leaving it opens a new one, so the second
    // round trip runs on fresh engines with the stored geometry.
    ASSERT_EQ(zr_appv1_kompdma_enter_lpm(&wrapper.ctx), 0);
    ASSERT_EQ(zr_appv1_kompdma_exit_lpm(&wrapper.ctx), 0);
    LinearFrame next{size.width, size.height, size.stride, size.height};
    decoded = wrapper.round_trip(next);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->same_pixels(next));
  }
}

TEST(KompDmaWrapper, KompFramesFitWhatTheEngineIsToldAtTheLargestSize) {
  // The bound is 6 * 1024 * 1024 bytes.
  EXPECT_LE(komp_frame_bytes(1920, 1920), 6'291'456u);
  // The size is the same for a width rounded up to 8 and to 32, and a height rounded up to 8.
  EXPECT_EQ(komp_frame_bytes(1900, 1078), komp_frame_bytes(1920, 1080));
  EXPECT_EQ(komp_frame_bytes(1904, 1080), komp_frame_bytes(1920, 1080));
}

TEST(KompDmaWrapper, ConversionsCheckTheirBuffersBeforeAnyCacheOperationOrDma) {
  OpenWrapper wrapper{nv12(256, 128, 256)};
  ASSERT_EQ(wrapper.opened, 0);
  std::vector<uint8_t> linear(256 * 128 * 3 / 2);
  std::vector<uint8_t> komp(komp_frame_bytes(256, 128));
  const buf_desc_t good_linear = buffer_of(linear);
  const buf_desc_t good_komp = buffer_of(komp);
  buf_desc_t no_address = good_linear;
  no_address.ptr = nullptr;
  buf_desc_t short_linear = good_linear;
  // One byte less than 256 * 128 * 3 / 2 = 49152, the smallest shortfall there is. The KOMP buffer
  // below is cut by one byte in the same way.
  --short_linear.size;
  buf_desc_t short_komp = good_komp;
  --short_komp.size;

  int cleans = 0;
  int moves = 0;
  // Both hooks count and report success, so a conversion that got past its checks would show up in
  // the counters. The comma expression counts first and then yields the status.
  const Intercept<nuko_mem_cache_clean> clean{[&](auto...) { return ++cleans, NUKO_EOK; }};
  const Intercept<nDmaTransfer_Move> move{[&](auto...) { return ++moves, 0; }};
  // A decode takes KOMP as its source and linear as its destination, an encode the reverse. Each
  // case spoils one of the two buffers and leaves the other good.
  const struct {
    int (*convert)(zr_appv1_kompdma_ctx_t*, const buf_desc_t*, const buf_desc_t*);
    const buf_desc_t* src;
    const buf_desc_t* dst;
  } cases[] = {
      {zr_appv1_kompdma_decode, &good_komp, &no_address},
      {zr_appv1_kompdma_decode, &no_address, &good_linear},
      {zr_appv1_kompdma_decode, &good_komp, nullptr},
      {zr_appv1_kompdma_decode, &short_komp, &good_linear},
      {zr_appv1_kompdma_decode, &good_komp, &short_linear},
      {zr_appv1_kompdma_encode, &short_linear, &good_komp},
      {zr_appv1_kompdma_encode, &good_linear, &short_komp},
      {zr_appv1_kompdma_encode, nullptr, &good_komp},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(c.convert(&wrapper.ctx, c.src, c.dst), 1);
    EXPECT_EQ(log.take().size(), 1u);
  }
  EXPECT_EQ(cleans, 0);
  EXPECT_EQ(moves, 0);

  LogCapture log;
  EXPECT_EQ(zr_appv1_kompdma_decode(&wrapper.ctx, &good_komp, &no_address), 1);
  // The first address changes from run to run, so just the text before it and the null second
  // address are matched.
  EXPECT_THAT(log.take(),
              ElementsAre(AllOf(StartsWith("zr_appv1_kompdma_decode : Invalid buffer pointers (0x"),
                                EndsWith(", 0x0)"))));
}

TEST(KompDmaWrapper, DecodeMaintainsBothBuffersAndEncodeOnlyItsSource) {
  OpenWrapper wrapper{nv12(256, 128, 256)};
  ASSERT_EQ(wrapper.opened, 0);
  LinearFrame frame{256, 128, 256, 3};
  std::vector<uint8_t> komp(komp_frame_bytes(256, 128));
  const buf_desc_t linear = buffer_of(frame.bytes);
  const buf_desc_t compressed = buffer_of(komp);

  std::vector<std::pair<nuko_addr_t, size_t>> cleaned;
  // Records the range instead of cleaning it, while the conversion itself still runs. Flush and
  // invalidate writes the CPU's changes back to memory, where an engine reads them, and drops
  // cached lines that would hide what an engine writes.
  const Intercept<nuko_mem_cache_clean> clean{
      [&](nuko_addr_t address, size_t size, nuko_mem_cache_op_t op, nuko_mem_cache_type_t type) {
        EXPECT_EQ(op, NUKO_MEM_CACHE_FLUSH_INVALIDATE);
        EXPECT_EQ(type, NUKO_MEM_DCACHE);
        cleaned.emplace_back(address, size);
        return NUKO_EOK;
      }};
  const auto range = [](const buf_desc_t& buffer) {
    return std::pair<nuko_addr_t, size_t>{reinterpret_cast<nuko_addr_t>(buffer.ptr), buffer.size};
  };
  ASSERT_EQ(zr_appv1_kompdma_encode(&wrapper.ctx, &linear, &compressed), 0);
  EXPECT_THAT(cleaned, ElementsAre(range(linear)));
  // Drops the encode's range, so the next check sees the decode's alone: the source first, then
  // the destination, each over its full size.
  cleaned.clear();
  ASSERT_EQ(zr_appv1_kompdma_decode(&wrapper.ctx, &compressed, &linear), 0);
  EXPECT_THAT(cleaned, ElementsAre(range(compressed), range(linear)));
}

// A released session is forgotten: nothing converts through it, and nothing closes it twice.
TEST(KompDmaWrapper, NoCallReachesAReleasedSession) {
  // Both calls give the session up and have the same signature, so one body covers them.
  for (const auto release : {zr_appv1_kompdma_close, zr_appv1_kompdma_enter_lpm}) {
    ResourceWatch resources;
    OpenWrapper wrapper{nv12(256, 128, 256)};
    ASSERT_EQ(wrapper.opened, 0);
    ASSERT_EQ(release(&wrapper.ctx), 0);
    EXPECT_EQ(wrapper.ctx.hndl, nullptr);
    // Taken after the release. Equal counts at the end show that the second close and the second
    // entry into low-power mode released nothing more.
    const size_t frees = resources.frees();
    const size_t unlocks = resources.unlocks();

    LinearFrame frame{256, 128, 256, 3};
    std::vector<uint8_t> komp(komp_frame_bytes(256, 128));
    const buf_desc_t linear = buffer_of(frame.bytes);
    const buf_desc_t compressed = buffer_of(komp);
    {
      LogCapture log;
      EXPECT_EQ(zr_appv1_kompdma_encode(&wrapper.ctx, &linear, &compressed), 1);
      EXPECT_EQ(zr_appv1_kompdma_decode(&wrapper.ctx, &compressed, &linear), 1);
      EXPECT_THAT(log.take(),
                  ElementsAre("zr_appv1_kompdma_encode : the kompdma application is not open",
                              "zr_appv1_kompdma_decode : the kompdma application is not open"));
    }
    // Without a session there is nothing to do, and that counts as success.
    EXPECT_EQ(zr_appv1_kompdma_close(&wrapper.ctx), 0);
    EXPECT_EQ(zr_appv1_kompdma_enter_lpm(&wrapper.ctx), 0);
    EXPECT_EQ(resources.frees(), frees);
    EXPECT_EQ(resources.unlocks(), unlocks);
  }
  // A fresh context holds no session either.
  zr_appv1_kompdma_ctx_t ctx;
  // Fills the context with a nonzero pattern, so the handle is null afterwards only if init clears
  // it.
  std::memset(&ctx, 0xa5, sizeof ctx);
  zr_appv1_kompdma_init(&ctx);
  const LogCapture log;
  std::vector<uint8_t> bytes(1);
  const buf_desc_t buffer = buffer_of(bytes);
  EXPECT_EQ(zr_appv1_kompdma_decode(&ctx, &buffer, &buffer), 1);
  EXPECT_EQ(zr_appv1_kompdma_close(&ctx), 0);
}

TEST(KompDmaWrapper, AFailedCloseStillReleasesTheSession) {
  // The session layer reports the unlock, the last of its releases.
  for (const char* function : {"nDmaWrapper_UnlockCache"}) {
    SCOPED_TRACE(function);
    ResourceWatch resources;
    OpenWrapper wrapper{nv12(256, 128, 256)};
    ASSERT_EQ(wrapper.opened, 0);
    LogCapture log;
    {
      const Fault fault{function};
      // The close returns 1 and still forgets the handle. Keeping it would let the next close
      // release the same session again, and would make the open below refuse.
      EXPECT_EQ(zr_appv1_kompdma_close(&wrapper.ctx), 1);
    }
    EXPECT_THAT(log.take(),
                ElementsAre("zr_appv1_kompdma_close : unable to close the kompdma application"));
    EXPECT_EQ(wrapper.ctx.hndl, nullptr);
    EXPECT_EQ(resources.engines(), 0u);
    EXPECT_EQ(resources.l2_areas(), 0u);
    // And the wrapper opens again.
    const image_fmt_desc_t desc = nv12(256, 128, 256);
    // This session is closed by the wrapper's destructor, when the fault is over.
    EXPECT_EQ(zr_appv1_kompdma_open(&wrapper.ctx, &desc), 0);
  }
}

TEST(KompDmaWrapper, OpenAndReopenRefuseASecondSession) {
  ResourceWatch resources;
  const image_fmt_desc_t desc = nv12(256, 128, 256);
  OpenWrapper wrapper{desc};
  ASSERT_EQ(wrapper.opened, 0);
  void* const session = wrapper.ctx.hndl;
  LogCapture log;
  EXPECT_EQ(zr_appv1_kompdma_open(&wrapper.ctx, &desc), 1);
  // Leaving low-power mode opens a session, so it is refused while one is open, just like a second
  // open.
  EXPECT_EQ(zr_appv1_kompdma_exit_lpm(&wrapper.ctx), 1);
  EXPECT_EQ(log.take().size(), 2u);
  EXPECT_EQ(wrapper.ctx.hndl, session);
  // One read and one write engine. A second session would have brought the count to four.
  EXPECT_EQ(resources.engines(), 2u);
}

// Bytes that are not a KOMP frame decode to something or fail, and touch nothing beyond the two
// buffers, whose far ends are guard pages.
TEST(KompDmaWrapper, AnyBytesDecodeOrFailInsideTheirBuffers) {
  constexpr uint32_t kWidth = 256, kHeight = 128, kStride = 256;
  constexpr uint32_t kFrontBytes = 1024;
  constexpr uint32_t kChangedBytes = 3;
  OpenWrapper wrapper{nv12(kWidth, kHeight, kStride)};
  ASSERT_EQ(wrapper.opened, 0);
  LinearFrame frame{kWidth, kHeight, kStride, 11};
  const uint32_t komp_bytes = komp_frame_bytes(kWidth, kHeight);
  GuardedBuffer valid{komp_bytes};
  const buf_desc_t linear = buffer_of(frame.bytes);
  const buf_desc_t valid_komp = buffer_of(valid.bytes());
  // Encodes once, outside the loop, to get the valid frame that the changed inputs are copied
  // from.
  ASSERT_EQ(zr_appv1_kompdma_encode(&wrapper.ctx, &linear, &valid_komp), 0);

  const LogCapture log;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    // Noise, or a valid frame with a few bytes changed near its start, where a plane's header and
    // stored sizes lie, and anywhere.
    GuardedBuffer komp{komp_bytes, seed};
    // Odd seeds keep the noise that the buffer was filled with. Even seeds take the valid frame,
    // with changes in the first 1024 bytes when the seed is a multiple of 4 and anywhere
    // otherwise.
    const bool noise = seed % 2 != 0;
    if (!noise) {
      std::memcpy(komp.data(), valid.data(), komp_bytes);
      const uint32_t reach = seed % 4 == 0 ? kFrontBytes : komp_bytes;
      for (uint32_t i = 0; i < kChangedBytes; ++i) {
        // Spreads the changes by seed: seed 4 gives 31676 % 1024 = 956 for the first byte and
        // 136405 % 1024 = 213 for the second. The amounts 1, 2 and 3 add up to 6 at most, so a
        // byte hit more than once still ends up changed.
        komp.data()[(seed * 7919u + i * 104729u) % reach] += 1 + i;
      }
    }
    // Decodes the same input twice, with the output placed against the end and then against the
    // start of its guarded area, so that a write past either side is caught.
    for (const auto flush : {GuardedBuffer::Flush::kEnd, GuardedBuffer::Flush::kStart}) {
      GuardedBuffer out{kStride * kHeight * 3 / 2, seed, flush};
      const buf_desc_t src = buffer_of(komp.bytes());
      const buf_desc_t dst = buffer_of(out.bytes());
      const int ret = zr_appv1_kompdma_decode(&wrapper.ctx, &src, &dst);
      EXPECT_TRUE(ret == 0 || ret == 1);
      // Noise has to be refused. A frame with a few bytes changed may still decode, so either
      // result is accepted for it.
      if (noise) {
        EXPECT_EQ(ret, 1);
      }
    }
  }
  // The session is still good.
  std::optional<LinearFrame> decoded = wrapper.round_trip(frame);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->same_pixels(frame));
}

// The platform has engines and L2 for 16 streams, which convert side by side on their own threads.
TEST(KompDmaWrapper, SixteenStreamsConvertAtOnce) {
  constexpr int kStreams = 16;
  constexpr int kFrames = 3;
  const image_fmt_desc_t desc = nv12(1920, 64, 2048);
  std::vector<int> failures(kStreams);
  std::vector<std::thread> threads;
  threads.reserve(kStreams);
  for (int stream = 0; stream < kStreams; ++stream) {
    // `stream` is captured by value because the loop changes it. What is captured by reference
    // outlives the threads, since they are joined before the test ends.
    threads.emplace_back([&, stream] {
      OpenWrapper wrapper{desc};
      if (wrapper.opened != 0) {
        // Each thread writes just its own element and the vector is not resized, so no lock is
        // needed. Failures are counted here and checked on the main thread.
        ++failures[stream];
        return;
      }
      for (int i = 0; i < kFrames; ++i) {
        // The seeds run from 0 to 47 without repeats, so pixels that strayed from one stream into
        // another would show as a mismatch.
        LinearFrame frame{1920, 64, 2048, static_cast<uint32_t>(stream * kFrames + i)};
        const std::optional<LinearFrame> decoded = wrapper.round_trip(frame);
        if (!decoded || !decoded->same_pixels(frame)) ++failures[stream];
      }
    });
  }
  // The counters may be read only after the joins, and destroying a thread that is still joinable
  // would end the program.
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(failures, testing::Each(0));
}

}  // namespace
}  // namespace mcnr::test
