// The library as the video service uses it: loaded by file name, its entry points and tuning table
// found by name, one stream driven through its whole life.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/buf_desc.h>
#include <mcnr/foundation/image_fmt_def.h>
#include <mcnr/foundation/zr_appv1_kompdma.h>
#include <mcnr/service/vpp_svc_mcnr.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// The library, loaded while it lives.
class Library {
 public:
  Library() : handle_{dlopen(MCNR_LIBRARY, RTLD_NOW | RTLD_LOCAL)} {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (handle_) dlclose(handle_);
  }

  bool loaded() const { return handle_; }
  void* find(const char* name) const { return dlsym(handle_, name); }

 private:
  void* handle_;
};

// A function or datum of the library by its name, typed as its header declares it.
// The argument is a name, which is declared here, so it cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define MCNR_FIND(name) \
  decltype(&::name) name { reinterpret_cast<decltype(&::name)>(lib.find(#name)) }
// NOLINTEND(bugprone-macro-parentheses)

// What the service calls, and what the test needs to make and read compressed frames.
struct Api {
  explicit Api(const Library& library) : lib{library} {}

  const Library& lib;
  MCNR_FIND(vpp_svc_get_inout_bufs_req_mcnr);
  MCNR_FIND(vpp_svc_get_ctx_size_mcnr);
  MCNR_FIND(vpp_svc_get_scratch_bufs_req_mcnr);
  MCNR_FIND(vpp_svc_get_scratch_bufs_len_mcnr);
  MCNR_FIND(vpp_svc_get_perf_requirements_mcnr);
  MCNR_FIND(vpp_svc_get_num_tuning_params_mcnr);
  MCNR_FIND(vpp_svc_get_tuning_params_mcnr);
  MCNR_FIND(get_internal_ctx_logflag);
  MCNR_FIND(vpp_svc_set_logflag_mcnr);
  MCNR_FIND(vpp_svc_init_mcnr);
  MCNR_FIND(vpp_svc_set_scratch_bufs_mcnr);
  MCNR_FIND(vpp_svc_open_mcnr);
  MCNR_FIND(vpp_svc_process_mcnr);
  MCNR_FIND(vpp_svc_apply_tuning_params_frombuff_mcnr);
  MCNR_FIND(vpp_svc_lpm_mcnr);
  MCNR_FIND(vpp_svc_close_mcnr);
  MCNR_FIND(vpp_svc_unset_scratch_bufs_mcnr);
  MCNR_FIND(vpp_svc_deinit_mcnr);
  const t_StVppSvcTuningDef* astMcnrTuningParams{
      static_cast<const t_StVppSvcTuningDef*>(lib.find("astMcnrTuningParams"))};

  MCNR_FIND(zr_appv1_image_dsp_utils_get_komp_frame_size);
  MCNR_FIND(zr_appv1_kompdma_init);
  MCNR_FIND(zr_appv1_kompdma_open);
  MCNR_FIND(zr_appv1_kompdma_encode);
  MCNR_FIND(zr_appv1_kompdma_decode);
  MCNR_FIND(zr_appv1_kompdma_close);
  MCNR_FIND(image_fmt_nv12_get_desc);
};

constexpr uint16_t kWidth = 320;
constexpr uint16_t kHeight = 240;
constexpr uint32_t kDmaStride = 512;  // The width rounded up to 256, as compressed frames move.

// Pixel values of frame `index` of a still picture, with noise unless `noise` is 0.
std::vector<uint8_t> picture(int index, int noise, uint32_t stride) {
  std::vector<uint8_t> bytes(size_t{stride} * kHeight * 3 / 2, 128);
  std::mt19937 random(static_cast<uint32_t>(index) + 7);
  std::uniform_int_distribution<int> grain(-noise, noise);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const int clean = 40 + static_cast<int>((3 * x + y) % 160);
      bytes[size_t{y} * stride + x] = static_cast<uint8_t>(clean + (noise ? grain(random) : 0));
    }
  }
  return bytes;
}

double luma_distance(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                     uint32_t stride) {
  double sum = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      sum += std::abs(a[size_t{y} * stride + x] - b[size_t{y} * stride + x]);
    }
  }
  return sum / (double{kWidth} * kHeight);
}

// Converts frames between linear memory and the compressed layout.
class Komp {
 public:
  explicit Komp(const Api& api) : api_{api} {
    EXPECT_EQ(api.zr_appv1_image_dsp_utils_get_komp_frame_size(IMAGE_FMT_NV12_KOMP, kWidth, kHeight,
                                                               &frame_size_),
              0);
    api.zr_appv1_kompdma_init(&dma_);
    image_fmt_desc_t linear;
    EXPECT_EQ(api.image_fmt_nv12_get_desc(kWidth, kHeight, kDmaStride, kHeight, &linear), 0);
    EXPECT_EQ(api.zr_appv1_kompdma_open(&dma_, &linear), 0);
  }
  ~Komp() { api_.zr_appv1_kompdma_close(&dma_); }

  uint32_t frame_size() const { return frame_size_; }
  std::vector<uint8_t> encode(std::vector<uint8_t> linear) {
    std::vector<uint8_t> komp(frame_size_);
    const buf_desc_t src = desc(linear);
    const buf_desc_t dst = desc(komp);
    EXPECT_EQ(api_.zr_appv1_kompdma_encode(&dma_, &src, &dst), 0);
    return komp;
  }
  std::vector<uint8_t> decode(std::vector<uint8_t> komp) {
    std::vector<uint8_t> linear(size_t{kDmaStride} * kHeight * 3 / 2);
    const buf_desc_t src = desc(komp);
    const buf_desc_t dst = desc(linear);
    EXPECT_EQ(api_.zr_appv1_kompdma_decode(&dma_, &src, &dst), 0);
    return linear;
  }

 private:
  static buf_desc_t desc(std::vector<uint8_t>& bytes) {
    return {-1, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0, 0};
  }

  const Api& api_;
  zr_appv1_kompdma_ctx_t dma_;
  uint32_t frame_size_ = 0;
};

// The scratch buffers, as the service allocates them.
struct Scratch {
  explicit Scratch(const Api& api) {
    std::vector<unsigned int> sizes(api.vpp_svc_get_scratch_bufs_req_mcnr());
    api.vpp_svc_get_scratch_bufs_len_mcnr(nullptr, sizes.data());
    for (const unsigned int size : sizes) {
      memory.emplace_back(
          static_cast<uint8_t*>(std::aligned_alloc(4096, (size + 4095) / 4096 * 4096)));
      bufs.push_back({-1, memory.back().get(), 0, size, 0});
    }
  }
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::vector<std::unique_ptr<uint8_t, Free>> memory;
  std::vector<vpp_pers_buf_t> bufs;
};

class Stream : public testing::TestWithParam<vpp_svc_pixel_fmt_t> {
 protected:
  bool komp() const { return GetParam() == PIXEL_FMT_NV12_KOMP; }
  uint32_t stride() const { return komp() ? kDmaStride : kWidth; }

  // Frame i as the service holds it.
  std::vector<uint8_t>& frame(int i) {
    while (frames_.size() <= static_cast<size_t>(i)) {
      const std::vector<uint8_t> linear = picture(static_cast<int>(frames_.size()), 16, stride());
      frames_.push_back(komp() ? komp_->encode(linear) : linear);
    }
    return frames_[i];
  }
  std::vector<uint8_t> linear(const std::vector<uint8_t>& bytes) {
    return komp() ? komp_->decode(bytes) : bytes;
  }

  vpp_svc_frame_group_descriptor_t group(vpp_svc_raw_buffer_t* raw, int count, uint16_t height) {
    vpp_svc_frame_group_descriptor_t desc{};
    desc.width = kWidth;
    desc.height = height;
    desc.pixelformat = GetParam();
    desc.numbuffers = static_cast<uint16_t>(count);
    desc.pixel_data = raw;
    desc.pixel_dataLen = count;
    for (int i = 0; i < count; ++i) {
      desc.bufferattributes[i].plane_stride[0] = desc.bufferattributes[i].plane_stride[1] =
          stride();
      desc.bufferattributes[i].plane_sizebytes[0] = stride() * height;
      desc.bufferattributes[i].plane_sizebytes[1] = stride() * height / 2;
    }
    return desc;
  }

  // One call with frames `first` and, unless it is negative, `second`; the output lands in out_.
  PLXResult process(int first, int second, uint16_t height = kHeight) {
    vpp_svc_raw_buffer_t in_raw[2] = {{frame(first).data(), static_cast<int>(frame(first).size())}};
    if (second >= 0) in_raw[1] = {frame(second).data(), static_cast<int>(frame(second).size())};
    const vpp_svc_frame_group_descriptor_t in = group(in_raw, second >= 0 ? 2 : 1, height);
    vpp_svc_raw_buffer_t out_raw[1] = {{out_.data(), static_cast<int>(out_.size())}};
    vpp_svc_frame_group_descriptor_t out = group(out_raw, 1, 0);
    out.width = 0;
    const PLXResult ret = api_.vpp_svc_process_mcnr(hndl_, &params_, &context_, nullptr, &in, &out);
    if (ret == 0 && context_.state) {
      EXPECT_EQ(out.width, kWidth);
      EXPECT_EQ(out.height, kHeight);
    }
    params_.update_flags = 0;
    return ret;
  }

  // Closer to the clean picture than its input by `factor`: a sequence gains with its length.
  void expect_filtered(int index, double factor = 0.8) {
    const std::vector<uint8_t> clean = picture(0, 0, stride());
    const std::vector<uint8_t> got = linear(out_);
    const std::vector<uint8_t> noisy = linear(frame(index));
    EXPECT_LT(luma_distance(got, clean, stride()), factor * luma_distance(noisy, clean, stride()))
        << "frame " << index;
  }

  Library library_;
  Api api_{library_};
  std::optional<Komp> komp_;
  std::vector<std::vector<uint8_t>> frames_;
  std::vector<uint8_t> out_;
  vpp_func_hndl_t hndl_ = nullptr;
  vpp_svc_nr_params_t params_{.update_flags = 1, .mode = NR_MODE_AUTO, .level = 0};
  nr_ctx_t context_{};
};

// That the library exports nothing else is checked against its headers by the install tests.
TEST(Library, FindsTheEntryPointsAndTheTable) {
  const Library library;
  ASSERT_TRUE(library.loaded()) << dlerror();
  const Api api{library};
  EXPECT_TRUE(api.vpp_svc_get_inout_bufs_req_mcnr && api.vpp_svc_get_ctx_size_mcnr &&
              api.vpp_svc_get_scratch_bufs_req_mcnr && api.vpp_svc_get_scratch_bufs_len_mcnr &&
              api.vpp_svc_get_perf_requirements_mcnr && api.vpp_svc_get_num_tuning_params_mcnr &&
              api.vpp_svc_get_tuning_params_mcnr && api.get_internal_ctx_logflag &&
              api.vpp_svc_set_logflag_mcnr && api.vpp_svc_init_mcnr &&
              api.vpp_svc_set_scratch_bufs_mcnr && api.vpp_svc_open_mcnr &&
              api.vpp_svc_process_mcnr && api.vpp_svc_apply_tuning_params_frombuff_mcnr &&
              api.vpp_svc_lpm_mcnr && api.vpp_svc_close_mcnr &&
              api.vpp_svc_unset_scratch_bufs_mcnr && api.vpp_svc_deinit_mcnr);

  // The table the service copies is the one it can read in place.
  ASSERT_TRUE(api.astMcnrTuningParams);
  unsigned int num = 0;
  api.vpp_svc_get_num_tuning_params_mcnr(&num);
  std::vector<t_StVppSvcTuningDef> copy(num);
  ASSERT_EQ(api.vpp_svc_get_tuning_params_mcnr(reinterpret_cast<unsigned char*>(copy.data()),
                                               static_cast<int>(num * sizeof copy[0])),
            0);
  EXPECT_EQ(std::memcmp(copy.data(), api.astMcnrTuningParams, num * sizeof copy[0]), 0);
  EXPECT_STREQ(api.astMcnrTuningParams[MCNRTUNE_AUTO_HL_CTRLS].pcId, "MCNRTUNE_AUTO_HL_CTRLS");
}

// Auto mode, then a manual level, new tunings, low-power mode between frames, a frame of the wrong
// size and the new sequence after it, and the end of the stream.
TEST_P(Stream, LivesThroughEveryStage) {
  ASSERT_TRUE(library_.loaded()) << dlerror();
  if (komp()) komp_.emplace(api_);
  out_.assign(komp() ? komp_->frame_size() : frame(0).size(), 0);

  Scratch scratch{api_};
  ASSERT_EQ(api_.vpp_svc_init_mcnr(&hndl_, 0), 0);
  ASSERT_EQ(api_.vpp_svc_set_scratch_bufs_mcnr(hndl_, scratch.bufs.data()), 0);
  const vpp_svc_frame_props_t props{.width = kWidth, .height = kHeight, .pixelformat = GetParam()};
  ASSERT_EQ(api_.vpp_svc_open_mcnr(hndl_, &context_, &props), 0);

  ASSERT_EQ(process(0, 1), 0);
  EXPECT_EQ(linear(out_), linear(frame(0)));  // The first frame of a sequence comes out as it is.
  for (int i = 1; i < 4; ++i) {
    ASSERT_EQ(process(i, i + 1), 0);
    expect_filtered(i);
  }

  params_ = {.update_flags = 1, .mode = NR_MODE_MANUAL, .level = 90};
  ASSERT_EQ(process(4, 5), 0);
  expect_filtered(4);

  ASSERT_EQ(api_.vpp_svc_lpm_mcnr(hndl_, 1), 0);
  ASSERT_EQ(api_.vpp_svc_lpm_mcnr(hndl_, 0), 0);
  const unsigned int gain[] = {1, MCNRTUNE_LUMABLEND_GAIN, 1, 0x8000};  // Half the luma blend.
  ASSERT_EQ(api_.vpp_svc_apply_tuning_params_frombuff_mcnr(hndl_, gain, sizeof gain), 0);
  params_.update_flags = 1;
  ASSERT_EQ(process(5, 6), 0);
  expect_filtered(5);

  EXPECT_EQ(process(6, 7, kHeight - 8), PLX_EFAILED);
  EXPECT_EQ(context_.state, 0u);
  ASSERT_EQ(process(7, 8), 0);
  EXPECT_EQ(linear(out_), linear(frame(7)));
  ASSERT_EQ(process(8, 9), 0);
  expect_filtered(8, 1.0);
  ASSERT_EQ(process(9, -1), 0);
  expect_filtered(9, 1.0);
  EXPECT_EQ(context_.state, 0u);

  EXPECT_EQ(api_.vpp_svc_close_mcnr(hndl_, &context_), 0);
  EXPECT_EQ(api_.vpp_svc_unset_scratch_bufs_mcnr(hndl_), 0);
  EXPECT_EQ(api_.vpp_svc_deinit_mcnr(hndl_), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, Stream, testing::Values(PIXEL_FMT_NV12, PIXEL_FMT_NV12_KOMP),
                         [](const testing::TestParamInfo<vpp_svc_pixel_fmt_t>& param) {
                           return param.param == PIXEL_FMT_NV12 ? "Linear" : "Komp";
                         });

}  // namespace
