#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/service/vpp_svc_mcnr.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "service/service_fixtures.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr uint16_t kWidth = 256;
constexpr uint16_t kHeight = 128;
const std::string kName = "vpp_svc_process_mcnr";

class Process : public testing::Test {
 protected:
  void SetUp() override {
    instance_.start(kWidth, kHeight);
    ab_.add(a_).add(b_);
    last_.add(b_);
    out_.add(output_);
  }

  PLXResult process(const FrameGroup& in, FrameGroup& out) {
    return vpp_svc_process_mcnr(instance_.hndl, &params_, &context_, nullptr, &in.desc, &out.desc);
  }

  Instance instance_;
  vpp_svc_nr_params_t params_{};
  nr_ctx_t context_{};
  LinearFrame a_{kWidth, kHeight}, b_{kWidth, kHeight}, c_{kWidth, kHeight};
  LinearFrame output_{kWidth, kHeight};
  // The sequence of A and B: both in its first call, B alone in its last, each output in output_.
  FrameGroup ab_{kWidth, kHeight}, last_{kWidth, kHeight}, out_{kWidth, kHeight};
};

// Frames A, B, C are the groups (A, B), (B, C), (C); A comes out as it went in, B and C filtered.
TEST_F(Process, RunsASequenceOneFrameBehind) {
  a_.paint(0);
  b_.paint(1);
  c_.paint(2);
  LinearFrame clean{kWidth, kHeight};
  clean.paint(0, 0);

  LogCapture log{LogCapture::kEverything};
  // The output group holds every buffer it may, and each is described by the input's attribute
  // of the same place.
  FrameGroup out{0, 0};
  out.add(output_);
  std::vector<uint8_t> spare(16);
  while (out.desc.pixel_dataLen < VPP_SVC_MAX_BUFFERS) out.add(spare.data(), 16);
  for (vpp_svc_buffer_attribute_t& attr : out.desc.bufferattributes) attr = {.index = 9};
  FrameGroup ab{kWidth, kHeight};
  ab.add(a_).add(b_);
  ab.desc.fieldformat = 3;
  for (uint32_t i = 0; i < VPP_SVC_MAX_BUFFERS; ++i) {
    vpp_svc_buffer_attribute_t& attr = ab.desc.bufferattributes[i];
    attr.offset = 5;
    attr.plane_stride[3] = 10 + i;
    attr.plane_sizebytes[3] = 20 + i;
  }
  ASSERT_EQ(process(ab, out), 0);
  EXPECT_EQ(context_.state, 1u);
  EXPECT_EQ(output_.bytes, a_.bytes);
  EXPECT_THAT(log.take(), Contains(kName + ": input_bufs to be consumed : 2\n"));
  // The output is described as the input.
  EXPECT_EQ(out.desc.width, kWidth);
  EXPECT_EQ(out.desc.height, kHeight);
  EXPECT_EQ(out.desc.fieldformat, 3);
  EXPECT_EQ(out.desc.numbuffers, 1);
  EXPECT_EQ(out.desc.bufferattributes[0].index, 0u);
  EXPECT_EQ(out.desc.bufferattributes[0].plane_stride[0], kWidth);
  EXPECT_EQ(out.desc.bufferattributes[0].plane_sizebytes[0], uint32_t{kWidth} * kHeight);
  for (uint32_t i = 0; i < VPP_SVC_MAX_BUFFERS; ++i) {
    const vpp_svc_buffer_attribute_t& attr = out.desc.bufferattributes[i];
    const vpp_svc_buffer_attribute_t& from = ab.desc.bufferattributes[i];
    EXPECT_EQ(attr.index, i);
    EXPECT_EQ(attr.offset, 0u);
    EXPECT_THAT(attr.plane_stride, ElementsAreArray(from.plane_stride)) << i;
    EXPECT_THAT(attr.plane_sizebytes, ElementsAreArray(from.plane_sizebytes)) << i;
  }
  EXPECT_EQ(out.raw[0].user_dataLen, static_cast<int>(output_.bytes.size()));

  FrameGroup bc{kWidth, kHeight};
  bc.add(b_).add(c_);
  ASSERT_EQ(process(bc, out), 0);
  EXPECT_EQ(context_.state, 1u);
  EXPECT_THAT(log.take(), Contains(kName + ": input_bufs to be consumed : 1\n"));
  EXPECT_LT(output_.luma_distance(clean), b_.luma_distance(clean));

  // A buffer that the group does not count as a frame brings none.
  FrameGroup last{kWidth, kHeight};
  last.add(c_).add(a_);
  last.desc.numbuffers = 1;
  ASSERT_EQ(process(last, out), 0);
  EXPECT_EQ(context_.state, 0u);
  EXPECT_THAT(log.take(), Contains(kName + ": state will go to reset\n"));
  EXPECT_LT(output_.luma_distance(clean), c_.luma_distance(clean));
}

TEST_F(Process, PassesALoneFrameThroughBeforeASequence) {
  a_.paint(0);
  FrameGroup in{kWidth, kHeight};
  in.add(a_);
  in.desc.numbuffers = 2;  // The second buffer has no address: a lone frame all the same.
  in.add(nullptr, 0);
  in.desc.numbuffers = 2;
  FrameGroup out{1, 1};
  out.add(output_);
  ASSERT_EQ(process(in, out), 0);
  EXPECT_EQ(output_.bytes, a_.bytes);
  EXPECT_EQ(out.desc.width, 1);  // Not described.
  EXPECT_EQ(context_.state, 0u);

  std::vector<uint8_t> short_output(a_.bytes.size() - 1, 7);
  FrameGroup too_short{kWidth, kHeight};
  too_short.add(short_output.data(), static_cast<int>(short_output.size()));
  LogCapture log;
  EXPECT_EQ(process(in, too_short), PLX_EFAILED);
  EXPECT_THAT(log.take(),
              ElementsAre(kName + ": 1 buffer received but core mcnr is uninitialized\n"));
  EXPECT_EQ(short_output[0], 7);

  // A longer output takes the input's bytes, and no more than its buffer holds.
  std::vector<uint8_t> input = a_.bytes, long_output(a_.bytes.size() + 64, 7);
  input.resize(long_output.size(), 9);
  FrameGroup lone{kWidth, kHeight};
  lone.add(input.data(), static_cast<int>(a_.bytes.size()));
  FrameGroup longer{kWidth, kHeight};
  longer.add(long_output.data(), static_cast<int>(long_output.size()));
  EXPECT_EQ(process(lone, longer), 0);
  EXPECT_TRUE(std::equal(a_.bytes.begin(), a_.bytes.end(), long_output.begin()));
  EXPECT_EQ(std::count(long_output.begin() + a_.bytes.size(), long_output.end(), 7), 64);
}

// Frame groups that the binding cannot read as they say: each once crashed it or read past
// an array. All end the sequence.
TEST_F(Process, RefusesGroupsItCannotRead) {
  using Change = std::function<void(FrameGroup & in, FrameGroup & out)>;
  const struct {
    const char* what;
    Change change;
  } kCases[] = {
      {"no output buffer", [](FrameGroup&, FrameGroup& out) { out.desc.pixel_dataLen = 0; }},
      {"no input frame", [](FrameGroup& in, FrameGroup&) { in.desc.numbuffers = 0; }},
      {"five output buffers", [](FrameGroup&, FrameGroup& out) { out.desc.pixel_dataLen = 5; }},
      {"five input buffers",
       [](FrameGroup& in, FrameGroup&) { in.desc.pixel_dataLen = in.desc.numbuffers = 5; }},
      {"more frames than buffers", [](FrameGroup& in, FrameGroup&) { in.desc.numbuffers = 3; }},
      {"input without address", [](FrameGroup& in, FrameGroup&) { in.raw[0].user_data = nullptr; }},
      {"output without address",
       [](FrameGroup&, FrameGroup& out) { out.raw[0].user_data = nullptr; }},
      {"negative input length", [](FrameGroup& in, FrameGroup&) { in.raw[1].user_dataLen = -1; }},
      {"negative output length",
       [](FrameGroup&, FrameGroup& out) { out.raw[0].user_dataLen = -5; }},
      {"no input array", [](FrameGroup& in, FrameGroup&) { in.desc.pixel_data = nullptr; }},
      {"no output array", [](FrameGroup&, FrameGroup& out) { out.desc.pixel_data = nullptr; }},
  };
  for (const auto& c : kCases) {
    FrameGroup in{kWidth, kHeight};
    in.add(a_).add(b_);
    FrameGroup out{kWidth, kHeight};
    out.add(output_);
    c.change(in, out);
    context_.state = 1;
    LogCapture log;
    EXPECT_EQ(process(in, out), PLX_EFAILED) << c.what;
    EXPECT_EQ(context_.state, 0u) << c.what;
    const std::vector<std::string> lines = log.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], testing::StartsWith(kName + ": Invalid number of input")) << c.what;
  }
}

TEST_F(Process, RefusesNullRecords) {
  FrameGroup in{kWidth, kHeight};
  in.add(a_).add(b_);
  FrameGroup out{kWidth, kHeight};
  out.add(output_);
  const auto call = [&](const vpp_svc_nr_params_t* params, nr_ctx_t* context,
                        const FrameGroup* from, FrameGroup* to) {
    return vpp_svc_process_mcnr(instance_.hndl, params, context, nullptr,
                                from ? &from->desc : nullptr, to ? &to->desc : nullptr);
  };
  EXPECT_EQ(call(nullptr, &context_, &in, &out), PLX_EFAILED);
  EXPECT_EQ(call(&params_, nullptr, &in, &out), PLX_EFAILED);
  EXPECT_EQ(call(&params_, &context_, nullptr, &out), PLX_EFAILED);
  EXPECT_EQ(call(&params_, &context_, &in, nullptr), PLX_EFAILED);
  EXPECT_EQ(call(&params_, &context_, &in, &out), 0);  // Nothing was left half done.
}

TEST_F(Process, RefusesFramesThatCannotBeDescribed) {
  const struct {
    const char* what;
    std::function<void(FrameGroup&)> change;
    PLXResult result;
    std::string line;
  } kCases[] = {
      {"zero stride", [](FrameGroup& in) { in.desc.bufferattributes[0].plane_stride[0] = 0; },
       PLX_EINVALID, kName + ": unable to generate input image_fmt_desc\n"},
      // The chroma plane, which follows the luma's bytes, would start inside a row.
      {"luma bytes not whole rows",
       [](FrameGroup& in) { in.desc.bufferattributes[0].plane_sizebytes[0] += 64; }, PLX_EINVALID,
       kName + ": unable to generate input image_fmt_desc\n"},
      {"rows shorter than the picture",
       [](FrameGroup& in) { in.desc.bufferattributes[0].plane_stride[0] = kWidth / 2; },
       PLX_EINVALID, kName + ": unable to generate input image_fmt_desc\n"},
      {"P010", [](FrameGroup& in) { in.desc.pixelformat = PIXEL_FMT_P010; }, PLX_EINVALID, ""},
      {"short buffer", [](FrameGroup& in) { in.raw[1].user_dataLen -= 1; }, PLX_EINVALID,
       kName + ": unable to generate input image 1\n"},
      {"other size", [](FrameGroup& in) { in.desc.height = 126; }, PLX_EFAILED,
       kName + ":    bufferdata_in (h, w) = (126, 256)\n"},
      {"other width", [](FrameGroup& in) { in.desc.width = 320; }, PLX_EFAILED,
       kName + ":    bufferdata_in (h, w) = (128, 320)\n"},
  };
  for (const auto& c : kCases) {
    FrameGroup in{kWidth, kHeight};
    in.add(a_).add(b_);
    FrameGroup out{kWidth, kHeight};
    out.add(output_);
    c.change(in);
    LogCapture log;
    EXPECT_EQ(process(in, out), c.result) << c.what;
    EXPECT_EQ(context_.state, 0u);
    if (!c.line.empty()) {
      EXPECT_THAT(log.take(), Contains(c.line)) << c.what;
    }
  }
}

TEST_F(Process, AppliesControlsOnlyWhenAskedTo) {
  params_ = {.update_flags = 0, .mode = 3, .level = 50};
  EXPECT_EQ(process(ab_, out_), 0);
  EXPECT_EQ(context_.state, 1u);

  params_.update_flags = 1;
  LogCapture log;
  EXPECT_EQ(process(ab_, out_), PLX_EINVALID);
  EXPECT_THAT(log.take(), ElementsAre(kName + ": invalid control setting, status=-2147482610\n"));
  EXPECT_EQ(context_.state, 0u);

  params_.mode = NR_MODE_MANUAL;
  EXPECT_EQ(process(ab_, out_), 0);
}

// Only the rectangle is filtered, and the line along its border has the context's width and
// colour, its chroma bytes in the frame's order.
TEST_F(Process, FiltersTheRectangleAndDrawsItsBorder) {
  constexpr int kX0 = 64, kY0 = 32, kX1 = 192, kY1 = 96;
  constexpr uint8_t kY = 235, kU = 100, kV = 200;
  context_.gen_params = {.roi_en = 1,
                         .roi_x_tl = kX0,
                         .roi_y_tl = kY0,
                         .roi_x_br = kX1,
                         .roi_y_br = kY1,
                         .transit_reg_wid = 4,
                         .transit_reg_yval = kY,
                         .transit_reg_c1val = kU,
                         .transit_reg_c2val = kV};
  a_.paint(0);
  b_.paint(1);
  ASSERT_EQ(process(ab_, out_), 0);
  ASSERT_EQ(process(last_, out_), 0);  // B, filtered.

  const auto luma = [&](int x, int y) { return output_.bytes[size_t(y) * kWidth + x]; };
  const auto colour = [&](int x, int y) {
    const size_t chroma = size_t(kWidth) * kHeight + size_t(y / 2) * kWidth + (x & ~1);
    return std::vector<int>{luma(x, y), output_.bytes[chroma], output_.bytes[chroma + 1]};
  };
  // Half of the line lies inside the rectangle, half outside.
  for (int y = kY0 - 2; y < kY0 + 2; ++y) EXPECT_THAT(colour(128, y), ElementsAre(kY, kU, kV)) << y;
  EXPECT_THAT(colour(128, kY1), ElementsAre(kY, kU, kV));
  EXPECT_THAT(colour(kX0, 64), ElementsAre(kY, kU, kV));
  EXPECT_THAT(colour(kX1, 64), ElementsAre(kY, kU, kV));
  EXPECT_NE(luma(128, kY0 + 2), kY);
  // Outside the rectangle and its line the frame is B as it came.
  const size_t above = size_t(kY0 - 2) * kWidth, below = size_t(kY1 + 2) * kWidth;
  const size_t luma_bytes = size_t(kWidth) * kHeight;
  EXPECT_TRUE(std::equal(b_.bytes.begin(), b_.bytes.begin() + above, output_.bytes.begin()));
  EXPECT_TRUE(std::equal(b_.bytes.begin() + below, b_.bytes.begin() + luma_bytes,
                         output_.bytes.begin() + below));
}

// A state that still says running where the engine holds no sequence starts one again, as the
// first call does, and the sequence's last call delivers its frame.
TEST_F(Process, StartsAgainWhereTheEngineHoldsNoSequence) {
  const std::vector<std::pair<const char*, std::function<void()>>> kBreaks = {
      {"stream opened again",
       [&] {
         ASSERT_EQ(vpp_svc_close_mcnr(instance_.hndl, &context_), 0);
         ASSERT_EQ(instance_.open(kWidth, kHeight), 0);
       }},
      {"failed call without a context",
       [&] {
         FrameGroup in{kWidth, kHeight};
         in.add(b_).add(c_);
         FrameGroup out{kWidth, kHeight};
         out.add(output_);
         EXPECT_EQ(
             vpp_svc_process_mcnr(instance_.hndl, &params_, nullptr, nullptr, &in.desc, &out.desc),
             PLX_EFAILED);
       }},
  };
  a_.paint(0);
  b_.paint(1);
  c_.paint(2);
  for (const auto& [what, break_sequence] : kBreaks) {
    SCOPED_TRACE(what);
    ASSERT_EQ(process(ab_, out_), 0);
    ASSERT_EQ(context_.state, 1u);
    break_sequence();

    ASSERT_EQ(process(ab_, out_), 0);
    EXPECT_EQ(output_.bytes, a_.bytes) << "the first frame of a sequence";
    EXPECT_EQ(context_.state, 1u);
    std::fill(output_.bytes.begin(), output_.bytes.end(), uint8_t{7});
    ASSERT_EQ(process(last_, out_), 0);
    EXPECT_LT(std::count(output_.bytes.begin(), output_.bytes.end(), 7), output_.bytes.size() / 2)
        << "delivered";
    EXPECT_EQ(context_.state, 0u);
  }
}

// A call the engine refuses fails, and the stream carries on afterwards.
TEST_F(Process, RecoversFromAnEngineFailure) {
  ASSERT_EQ(vpp_svc_lpm_mcnr(instance_.hndl, 1), 0);
  {
    LogCapture log;
    EXPECT_EQ(process(ab_, out_), PLX_EFAILED);
    EXPECT_THAT(log.take(), Contains(kName + ": core process failed\n"));
  }
  EXPECT_EQ(context_.state, 0u);
  ASSERT_EQ(vpp_svc_lpm_mcnr(instance_.hndl, 0), 0);
  a_.paint(5);
  b_.paint(6);
  EXPECT_EQ(process(ab_, out_), 0);
  EXPECT_EQ(output_.bytes, a_.bytes);
}

}  // namespace
}  // namespace mcnr::test
