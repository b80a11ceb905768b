// Sessions, handles and registrations of the optical-flow engine, and what they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/ofe_stream.h"
#include "support/faults.h"
#include "support/heap_watch.h"

namespace mcnr::test {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 128;

// The change is made to configurations that are otherwise accepted, so a refusal can only come
// from the field it touches.
struct InitCase {
  const char* name;
  std::function<void(ofeConfigOpticalFlow&, ofeAdvConfigOpticalFlow&)> change;
};

// Only its address counts: the handle that would call it is refused.
void no_callback(ofeHandle, ofeStatus, void*) {}

// The image layout comes from the query and goes into each configuration below, so the query has
// to succeed first. One session then serves the refused handles and the accepted ones, which shows
// that a refusal leaves it usable.
TEST(OfeSession, RefusesConfigurationsItCannotRun) {
  ofeImageInfo info;
  ASSERT_EQ(ofeQueryImageInfo(OFE_COLORFORMAT_GRAY_8BIT, kWidth, kHeight, &info), OFE_SUCCESS);
  EXPECT_EQ(info.nWidthStride[0], 256u);
  EXPECT_EQ(info.nTotalSize, 256u * kHeight);
  // One side of each pair keeps a value accepted above, 256 wide or 128 high, so the refusal falls
  // on the other side.
  for (const auto& [width, height] :
       {std::pair{252, 128}, {256, 60}, {256, 132}, {1928, 128}, {256, 1924}}) {
    EXPECT_EQ(ofeQueryImageInfo(OFE_COLORFORMAT_GRAY_8BIT, width, height, &info), OFE_ERR_BAD_PARAM)
        << width << "x" << height;
  }

  // Each starts as the configuration that succeeds below and has one field spoilt. The type and
  // the priority go one above a named value.
  ofeConfigSession refused[3] = {ofe_session_config(), ofe_session_config(), ofe_session_config()};
  refused[0].bSecure = true;
  refused[1].eType = OFE_SESSION_CV + 1;
  refused[2].nPriority = OFE_PRIO_NRT_LOW + 1;
  for (const ofeConfigSession& config : refused) {
    EXPECT_EQ(ofeCreateSession(nullptr, nullptr, &config), nullptr);
  }

  const ofeConfigSession session_config = ofe_session_config();
  ofeSession session = ofeCreateSession(nullptr, nullptr, &session_config);
  ASSERT_NE(session, nullptr);
  // A record keeps x in 9 signed bits and y in 7, so 255 and 63 are the largest it can hold, and
  // 256 and 64 the first that do not fit. The image cases contradict the queried layout: a picture
  // 264 wide, for one, would need at least 264 * 128 = 33792 bytes, but the total still says
  // 32768.
  const InitCase cases[] = {
      {"range x beyond a record", [](auto&, auto& adv) { adv.nSearchRangeX = 256; }},
      {"range y beyond a record", [](auto&, auto& adv) { adv.nSearchRangeY = 64; }},
      {"negative range x", [](auto&, auto& adv) { adv.nSearchRangeX = -1; }},
      {"negative range y", [](auto&, auto& adv) { adv.nSearchRangeY = -1; }},
      {"another mode", [](auto& config, auto&) { config.eMode = 1; }},
      {"another stride", [](auto& config, auto&) { config.sImageInfo.nWidthStride[0] += 128; }},
      {"another size", [](auto& config, auto&) { config.sImageInfo.nWidth = 264; }},
      {"another total size", [](auto& config, auto&) { config.sImageInfo.nTotalSize += 1; }},
  };
  for (const InitCase& test : cases) {
    // Made anew for each case, so that one case's change does not reach the next.
    ofeConfigOpticalFlow config{.sImageInfo = info, .bStatsEnable = true};
    ofeAdvConfigOpticalFlow adv = ofe_adv_config();
    test.change(config, adv);
    ofeOpticalFlowOutBuffReq req{};
    EXPECT_EQ(ofeInitOpticalFlow(session, &config, &adv, &req, nullptr, nullptr), nullptr)
        << test.name;
  }
  ofeConfigOpticalFlow config{.sImageInfo = info, .bStatsEnable = true};
  const ofeAdvConfigOpticalFlow adv = ofe_adv_config();
  ofeOpticalFlowOutBuffReq req{};
  // The same arguments but for the callback succeed just below, so the callback alone is refused.
  EXPECT_EQ(ofeInitOpticalFlow(session, &config, &adv, &req, no_callback, nullptr), nullptr)
      << "an asynchronous callback";
  ofeHandle handle = ofeInitOpticalFlow(session, &config, &adv, &req, nullptr, nullptr);
  ASSERT_NE(handle, nullptr);
  // 8 x 4 blocks of 32x32, 16 records each: 512 vectors, 512 statistics.
  EXPECT_EQ(req.nMotionVectorBytes, 2048u);
  // A vector takes 4 bytes and its statistics 8, so 512 of each come to 2048 and 4096.
  EXPECT_EQ(req.nStatsBytes, 4096u);
  EXPECT_EQ(ofeDeInitOpticalFlow(handle), OFE_SUCCESS);
  config.bStatsEnable = false;
  // The request still holds 4096 from the handle before, so the zero expected below shows that
  // this call writes the field even when statistics are off.
  handle = ofeInitOpticalFlow(session, &config, &adv, &req, nullptr, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(req.nMotionVectorBytes, 2048u);
  EXPECT_EQ(req.nStatsBytes, 0u);
  EXPECT_EQ(ofeDeInitOpticalFlow(handle), OFE_SUCCESS);
  EXPECT_EQ(ofeDeleteSession(session), OFE_SUCCESS);
}

// The stream's constructor has already registered its buffers and images and started its session.
// The first four calls repeat or undo a step of that out of turn, and each must fail without
// changing anything, as the later steps build on the same stream.
TEST(OfeSession, ChecksRegistrations) {
  OfeStream stream{kWidth, kHeight};
  EXPECT_EQ(ofeMemRegister(stream.session, &stream.frames[0]), OFE_ERR_BAD_STATE);
  // Busy because images[0] is still registered over this buffer.
  EXPECT_EQ(ofeMemDeregister(stream.session, &stream.frames[0]), OFE_ERR_BUSY);
  EXPECT_EQ(ofeRegisterOpticalFlowImageBuf(stream.handle, &stream.images[0]), OFE_ERR_BAD_STATE);
  EXPECT_EQ(ofeStartSession(stream.session), OFE_ERR_BAD_STATE);

  // The descriptors below all point at these bytes. Each differs from a good one in a single way:
  // its type, a missing address or a size of zero.
  std::vector<uint8_t> bytes(stream.info.nTotalSize);
  ofeMem secure{
      .eType = OFE_MEM_SECURE_PIXEL, .nSize = stream.info.nTotalSize, .pAddress = bytes.data()};
  EXPECT_EQ(ofeMemRegister(stream.session, &secure), OFE_ERR_UNSUPPORTED);
  ofeMem nowhere{.nSize = stream.info.nTotalSize};
  EXPECT_EQ(ofeMemRegister(stream.session, &nowhere), OFE_ERR_BAD_PARAM);
  ofeMem empty{.nSize = 0, .pAddress = bytes.data()};
  EXPECT_EQ(ofeMemRegister(stream.session, &empty), OFE_ERR_BAD_PARAM);
  ofeMem mem{.nSize = stream.info.nTotalSize, .pAddress = bytes.data()};
  // The image keeps a pointer to mem, not a copy, so the size changed further down is the one its
  // registration meets.
  ofeImage image{&mem, stream.info};
  EXPECT_EQ(ofeRegisterOpticalFlowImageBuf(stream.handle, &image), OFE_ERR_NOT_REGISTERED);
  EXPECT_EQ(ofeDeregisterOpticalFlowImageBuf(stream.handle, &image), OFE_ERR_NOT_REGISTERED);
  // One byte less than the image needs. The buffer alone is accepted, as it is not tied to a
  // layout until an image is registered over it.
  mem.nSize -= 1;
  ASSERT_EQ(ofeMemRegister(stream.session, &mem), OFE_SUCCESS);
  EXPECT_EQ(ofeRegisterOpticalFlowImageBuf(stream.handle, &image), OFE_ERR_BAD_PARAM);
  // Not busy, since the image over it was refused. The second call finds nothing left to remove.
  EXPECT_EQ(ofeMemDeregister(stream.session, &mem), OFE_SUCCESS);
  EXPECT_EQ(ofeMemDeregister(stream.session, &mem), OFE_ERR_NOT_REGISTERED);

  // The image has to go before its memory, which would otherwise be busy as above. This also frees
  // the places that the counts below rely on.
  EXPECT_EQ(ofeDeregisterOpticalFlowImageBuf(stream.handle, &stream.images[1]), OFE_SUCCESS);
  EXPECT_EQ(ofeMemDeregister(stream.session, &stream.frames[1]), OFE_SUCCESS);

  // A session holds 16 buffers, of which the stream's frame and outputs now take three; a handle
  // holds 8 images, of which the stream's frame takes one.
  constexpr int kFreeBuffers = 16 - 3, kFreeImages = 8 - 1;
  // One more than fits. They share the same bytes, which does not make them duplicates: each
  // descriptor takes a place of its own.
  std::vector<ofeMem> buffers(kFreeBuffers + 1,
                              ofeMem{.nSize = stream.info.nTotalSize, .pAddress = bytes.data()});
  for (int i = 0; i < kFreeBuffers; ++i) {
    ASSERT_EQ(ofeMemRegister(stream.session, &buffers[i]), OFE_SUCCESS);
  }
  EXPECT_EQ(ofeMemRegister(stream.session, &buffers[kFreeBuffers]), OFE_ERR_NO_RESOURCES);
  // Several images may lie over one buffer, so the limit on images is reached without needing more
  // buffers.
  std::vector<ofeImage> images(kFreeImages + 1, ofeImage{&buffers[0], stream.info});
  for (int i = 0; i < kFreeImages; ++i) {
    ASSERT_EQ(ofeRegisterOpticalFlowImageBuf(stream.handle, &images[i]), OFE_SUCCESS);
  }
  EXPECT_EQ(ofeRegisterOpticalFlowImageBuf(stream.handle, &images[kFreeImages]),
            OFE_ERR_NO_RESOURCES);
  // Images first again, because buffers[0] stays busy until the last of them is gone.
  for (int i = 0; i < kFreeImages; ++i) ofeDeregisterOpticalFlowImageBuf(stream.handle, &images[i]);
  for (int i = 0; i < kFreeBuffers; ++i) ofeMemDeregister(stream.session, &buffers[i]);
}

struct PassCase {
  const char* name;
  ofeStatus expected;
  // Takes the pointer by reference so that a case can put another image in place of the stream's
  // own.
  std::function<void(OfeStream&, ofeImage*& first)> change;
};

// Each case spoils one thing in a stream that could otherwise run, then expects its own status and
// untouched outputs.
TEST(OfeSession, RefusesPassesThatCannotRunAndWritesNothing) {
  const PassCase cases[] = {
      {"a stopped session", OFE_ERR_SESSION_STOPPED,
       [](OfeStream& s, ofeImage*&) { ofeStopSession(s.session); }},
      {"an image never registered", OFE_ERR_NOT_REGISTERED,
       [](OfeStream& s, ofeImage*& first) {
         // Static because the pass reads it after this function has returned. Its contents equal
         // those of the registered image, so only its address tells them apart.
         static ofeImage copy;
         copy = s.images[0];
         first = &copy;
       }},
      {"the second image deregistered", OFE_ERR_NOT_REGISTERED,
       [](OfeStream& s, ofeImage*&) { ofeDeregisterOpticalFlowImageBuf(s.handle, &s.images[1]); }},
      {"vectors in memory not registered", OFE_ERR_NOT_REGISTERED,
       [](OfeStream& s, ofeImage*&) { ofeMemDeregister(s.session, &s.vectors); }},
      {"no statistics buffer", OFE_ERR_NOT_REGISTERED,
       [](OfeStream& s, ofeImage*&) { s.output.pStats = nullptr; }},
      {"too small a vector buffer", OFE_ERR_BAD_PARAM,
       [](OfeStream& s, ofeImage*&) { s.output.nMVSize -= 1; }},
      {"too small a statistics buffer", OFE_ERR_BAD_PARAM,
       [](OfeStream& s, ofeImage*&) { s.stats_mem.nSize -= 1; }},
      {"vectors in the statistics buffer", OFE_ERR_BAD_PARAM,
       [](OfeStream& s, ofeImage*&) { s.output.pMotionVector = &s.stats_mem; }},
      {"vectors over the last statistics", OFE_ERR_BAD_PARAM,
       [](OfeStream& s, ofeImage*&) {
         // Static for the same reason: the output still points at it during the pass.
         static ofeMem inside;
         inside = s.vectors;
         // With 4096 bytes of statistics and 2048 of vectors, this starts at byte 2048 and ends
         // where the statistics end. It is registered and large enough, which leaves the overlap
         // as the only ground for refusal.
         inside.pAddress = s.stats_bytes.data() + s.stats_bytes.size() - s.vector_bytes.size();
         ofeMemRegister(s.session, &inside);
         s.output.pMotionVector = &inside;
       }},
  };
  for (const PassCase& test : cases) {
    // A new stream for each case, since the changes stop sessions and remove registrations.
    OfeStream stream{kWidth, kHeight};
    ofeImage* first = &stream.images[0];
    test.change(stream, first);
    // The buffers start as zeros, and a pass writes zeros too, past its last record. Another value
    // makes even those writes show.
    std::fill(stream.vector_bytes.begin(), stream.vector_bytes.end(), 0xa5);
    std::fill(stream.stats_bytes.begin(), stream.stats_bytes.end(), 0xa5);
    // Called directly because the stream's own pass can only name an image by its index, and one
    // case needs an image from outside.
    EXPECT_EQ(ofeOpticalFlow_Sync(stream.handle, first, &stream.images[1], 1, 1, &stream.output),
              test.expected)
        << test.name;
    EXPECT_TRUE(std::all_of(stream.vector_bytes.begin(), stream.vector_bytes.end(), [](uint8_t b) {
      return b == 0xa5;
    })) << test.name;
    EXPECT_TRUE(std::all_of(stream.stats_bytes.begin(), stream.stats_bytes.end(), [](uint8_t b) {
      return b == 0xa5;
    })) << test.name;
  }
  OfeStream stream{kWidth, kHeight};
  // The other calls give 1 as the fifth argument. Everything else here is in order, so the 2 is
  // what is refused.
  EXPECT_EQ(ofeOpticalFlow_Sync(stream.handle, &stream.images[0], &stream.images[1], 1, 2,
                                &stream.output),
            OFE_ERR_BAD_PARAM);
  ASSERT_EQ(ofeStopSession(stream.session), OFE_SUCCESS);
  EXPECT_EQ(ofeStopSession(stream.session), OFE_ERR_BAD_STATE);
  // Registrations outlast a stop: the pass below runs without registering anything again.
  ASSERT_EQ(ofeStartSession(stream.session), OFE_SUCCESS);
  EXPECT_EQ(stream.pass(0, 1, true), OFE_SUCCESS);

  // Outputs that only meet at an end do not overlap.
  std::vector<uint8_t> both(stream.req.nStatsBytes + stream.req.nMotionVectorBytes);
  // Statistics take bytes 0 to 4095 and vectors start at 4096, so a comparison that counted the
  // end as part of the buffer would wrongly refuse this.
  ofeMem stats_first{.nSize = stream.req.nStatsBytes, .pAddress = both.data()};
  ofeMem vectors_after{.nSize = stream.req.nMotionVectorBytes,
                       .pAddress = both.data() + stream.req.nStatsBytes};
  ASSERT_EQ(ofeMemRegister(stream.session, &stats_first), OFE_SUCCESS);
  ASSERT_EQ(ofeMemRegister(stream.session, &vectors_after), OFE_SUCCESS);
  ofeOpticalFlowOutput adjacent{&vectors_after, &stats_first, stream.req.nMotionVectorBytes,
                                stream.req.nStatsBytes};
  EXPECT_EQ(
      ofeOpticalFlow_Sync(stream.handle, &stream.images[0], &stream.images[1], 1, 1, &adjacent),
      OFE_SUCCESS);

  // Without statistics, a pass needs no statistics buffer.
  const ofeConfigOpticalFlow config{.sImageInfo = stream.info, .bStatsEnable = false};
  const ofeAdvConfigOpticalFlow adv = ofe_adv_config();
  ofeOpticalFlowOutBuffReq req{};
  // A second handle on a session that is already running and has one. It shares the session's
  // registered memory, but images belong to a handle and have to be registered with this one too.
  ofeHandle plain = ofeInitOpticalFlow(stream.session, &config, &adv, &req, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  for (ofeImage& image : stream.images) {
    ASSERT_EQ(ofeRegisterOpticalFlowImageBuf(plain, &image), OFE_SUCCESS);
  }
  ofeOpticalFlowOutput vectors_only{&stream.vectors, nullptr, req.nMotionVectorBytes, 0};
  EXPECT_EQ(ofeOpticalFlow_Sync(plain, &stream.images[0], &stream.images[1], 1, 1, &vectors_only),
            OFE_SUCCESS);
  EXPECT_EQ(ofeDeInitOpticalFlow(plain), OFE_SUCCESS);
}

// What a session and a handle are left with when one allocation fails. A session takes one block,
// its record; a handle two memaligns, its record and then the block of its pyramids and arrays.
enum class Made { kNothing, kSession, kHandle };

// The fault lets calls_before calls of the function through and fails the next: 0 strikes the
// first call, 1 the second.
struct AllocationCase {
  std::string_view function;
  int calls_before;
  Made made;                   // Whether the fault struck, and where: kHandle if it did not.
  size_t blocks_with_session;  // The live blocks before the session is deleted.
};

TEST(OfeSession, LeavesNothingWhenAnAllocationFails) {
  const ofeConfigSession session_config = ofe_session_config();
  ofeImageInfo info;
  ASSERT_EQ(ofeQueryImageInfo(OFE_COLORFORMAT_GRAY_8BIT, kWidth, kHeight, &info), OFE_SUCCESS);
  const ofeConfigOpticalFlow config{.sImageInfo = info, .bStatsEnable = true};
  const ofeAdvConfigOpticalFlow adv = ofe_adv_config();
  // A live session is one block and a handle adds two, hence 1 and 3. When the second memalign
  // fails the count is 1 and not 2, because the handle's record has to be given back.
  const AllocationCase cases[] = {
      // The session's record, after the call of ofeCreateSession itself. Any function counts: the
      // compiler may take the zeroed record from calloc.
      {Fault::kAnyFunction, 1, Made::kNothing, 0},
      {"memalign", 0, Made::kSession, 1},  // The handle's record.
      {"memalign", 1, Made::kSession, 1},  // Its pyramids and arrays.
      {"memalign", 2, Made::kHandle, 3},   // There is no third.
      // Nor any other call that can fail: ofeCreateSession, the session's record,
      // ofeInitOpticalFlow and the two memaligns are all.
      {Fault::kAnyFunction, 5, Made::kHandle, 3},
  };
  for (const AllocationCase& test : cases) {
    SCOPED_TRACE(testing::Message()
                 << (test.function == Fault::kAnyFunction ? "any function" : test.function) << " "
                 << test.calls_before);
    // Created after the trace message, so that the blocks of that message are not among those it
    // counts.
    HeapWatch heap;
    ofeSession session = nullptr;
    ofeHandle handle = nullptr;
    bool struck = false;
    {
      // Lives only as long as the calls under test, so that it cannot strike the expectations or
      // the deletion that follow. Whether it struck is read before it goes.
      const Fault fault{test.function, test.calls_before};
      session = ofeCreateSession(nullptr, nullptr, &session_config);
      ofeOpticalFlowOutBuffReq req{};
      if (session) handle = ofeInitOpticalFlow(session, &config, &adv, &req, nullptr, nullptr);
      struck = !fault.struck().empty();
    }
    EXPECT_EQ(struck, test.made != Made::kHandle);
    EXPECT_EQ(session != nullptr, test.made != Made::kNothing);
    EXPECT_EQ(handle != nullptr, test.made == Made::kHandle);
    EXPECT_EQ(heap.live_blocks(), test.blocks_with_session);
    // The handle is not ended by itself: where there is one, deleting the session has to bring the
    // count from 3 to 0.
    if (session) {
      EXPECT_EQ(ofeDeleteSession(session), OFE_SUCCESS);
    }
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
}

}  // namespace
}  // namespace mcnr::test
