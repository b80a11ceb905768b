/*
 * Checks the image descriptor builders, the dispatchers that pick a builder by format code, and
 * the size arithmetic on descriptors and compressed frames. Two tables drive the builder tests:
 * one pairs a call with the fields and planes it must produce, the other lists calls that must
 * return 1. Descriptors are mostly filled with a known byte pattern before a call, so a byte
 * comparison afterwards shows what was written and what was left alone. The compressed frame tests
 * stand apart: they relate reported sizes to one another and check the single log line of a
 * refusal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/foundation/image_fmt_def.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

// A bpp is a fraction of bytes over samples, not bits: a row takes width * first / second bytes.
// With {1, 1} a row of 63 samples takes 63 bytes.
constexpr image_bpp_t kByte{1, 1};
// Two interleaved chroma values make one sample here, so 960 samples need a stride of at least
// 1920.
constexpr image_bpp_t kPair{2, 1};
// Seven samples take 21 bytes, the smallest stride the packed formats accept at that width.
constexpr image_bpp_t kTriple{3, 1};

// Fields of a descriptor that no builder should write.
constexpr uint8_t kUntouched = 0xa5;

// Fills the bytes of the whole struct, not just its named fields, so that memcmp against a second
// call's result can reveal a stray write anywhere. The pattern is nonzero, so a builder that
// clears a field it should leave alone is caught too.
image_fmt_desc_t untouched_desc() {
  image_fmt_desc_t desc;
  std::memset(&desc, kUntouched, sizeof desc);
  return desc;
}

// Compares bytes rather than fields, so a field added to the plane descriptor is covered without a
// change here. Expected planes must therefore give a value for every field that the builder sets.
bool plane_eq(const image_plane_desc_t& a, const image_plane_desc_t& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

using Builder = std::function<int(image_fmt_desc_t*)>;

// One successful call and its full result. The builder gets the descriptor pointer from the
// caller, which lets the null descriptor test reuse the same entries with nullptr.
struct BuiltCase {
  const char* name;
  // Has to return 0 when given a real descriptor and 1 when given null.
  Builder build;
  int32_t fmt;
  uint32_t width;
  uint32_t height;
  // The length is also the expected num_planes. For the two-plane formats, watch the chroma
  // scanlines: with height 1080 and 1088 luma scanlines, the plain builder gives 1080 / 2 = 540
  // and the padded one 1088 / 2 = 544.
  std::vector<image_plane_desc_t> planes;
};

// Each builder, and what it builds; planes are {width, height, bpp, stride, scanlines}.
const std::vector<BuiltCase> kBuilt = {
    {"null", [](auto d) { return image_fmt_null_get_desc(d); }, IMAGE_FMT_NULL, 0, 0, {}},
    {"nv12",
     [](auto d) { return image_fmt_nv12_get_desc(1920, 1080, 2048, 1088, d); },
     IMAGE_FMT_NV12,
     1920,
     1080,
     {{1920, 1080, kByte, 2048, 1088}, {960, 540, kPair, 2048, 540}}},
    {"nv12_padded",
     [](auto d) { return image_fmt_nv12_get_desc_padded(1920, 1080, 2048, 1088, d); },
     IMAGE_FMT_NV12,
     1920,
     1080,
     {{1920, 1080, kByte, 2048, 1088}, {960, 540, kPair, 2048, 544}}},
    {"nv12_tp",
     [](auto d) { return image_fmt_nv12_get_desc_tp(1920, 1080, d); },
     IMAGE_FMT_NV12,
     1920,
     1080,
     {{1920, 1080, kByte, 1920, 1080}, {960, 540, kPair, 1920, 540}}},
    {"nv12_y",
     [](auto d) { return image_fmt_nv12_y_get_desc(63, 31, 64, 33, d); },
     IMAGE_FMT_NV12_Y,
     63,
     31,
     {{63, 31, kByte, 64, 33}}},
    {"nv12_y_tp",
     [](auto d) { return image_fmt_nv12_y_get_desc_tp(63, 31, d); },
     IMAGE_FMT_NV12_Y,
     63,
     31,
     {{63, 31, kByte, 63, 31}}},
    {"nv12_uv",
     [](auto d) { return image_fmt_nv12_uv_get_desc(960, 540, 1920, 544, d); },
     IMAGE_FMT_NV12_UV,
     960,
     540,
     {{960, 540, kPair, 1920, 544}}},
    {"nv12_uv_tp",
     [](auto d) { return image_fmt_nv12_uv_get_desc_tp(15, 7, d); },
     IMAGE_FMT_NV12_UV,
     15,
     7,
     {{15, 7, kPair, 30, 7}}},
    {"nv21",
     [](auto d) { return image_fmt_nv21_get_desc(64, 32, 128, 40, d); },
     IMAGE_FMT_NV21,
     64,
     32,
     {{64, 32, kByte, 128, 40}, {32, 16, kPair, 128, 16}}},
    {"nv21_padded",
     [](auto d) { return image_fmt_nv21_get_desc_padded(64, 32, 128, 40, d); },
     IMAGE_FMT_NV21,
     64,
     32,
     {{64, 32, kByte, 128, 40}, {32, 16, kPair, 128, 20}}},
    {"nv21_tp",
     [](auto d) { return image_fmt_nv21_get_desc_tp(6, 2, d); },
     IMAGE_FMT_NV21,
     6,
     2,
     {{6, 2, kByte, 6, 2}, {3, 1, kPair, 6, 1}}},
    {"nv21_y",
     [](auto d) { return image_fmt_nv21_y_get_desc(5, 3, 5, 3, d); },
     IMAGE_FMT_NV21_Y,
     5,
     3,
     {{5, 3, kByte, 5, 3}}},
    {"nv21_y_tp",
     [](auto d) { return image_fmt_nv21_y_get_desc_tp(5, 3, d); },
     IMAGE_FMT_NV21_Y,
     5,
     3,
     {{5, 3, kByte, 5, 3}}},
    {"nv21_vu",
     [](auto d) { return image_fmt_nv21_vu_get_desc(5, 3, 10, 4, d); },
     IMAGE_FMT_NV21_VU,
     5,
     3,
     {{5, 3, kPair, 10, 4}}},
    {"nv21_vu_tp",
     [](auto d) { return image_fmt_nv21_vu_get_desc_tp(5, 3, d); },
     IMAGE_FMT_NV21_VU,
     5,
     3,
     {{5, 3, kPair, 10, 3}}},
    {"yuv444_planar",
     [](auto d) { return image_fmt_yuv444_planar_get_desc(7, 5, 8, 6, 0, d); },
     IMAGE_FMT_YUV444_PLANAR,
     7,
     5,
     {{7, 5, kByte, 8, 6}, {7, 5, kByte, 8, 6}, {7, 5, kByte, 8, 6}}},
    {"rgb8_planar_compressed",
     [](auto d) { return image_fmt_rgb8_planar_get_desc(7, 5, 8, 6, 1, d); },
     IMAGE_FMT_RGB8_PLANAR,
     7,
     5,
     {{7, 5, kByte, 8, 6}, {7, 5, kByte, 8, 6}, {7, 5, kByte, 8, 5}}},
    {"bgr8_planar",
     [](auto d) { return image_fmt_bgr8_planar_get_desc(7, 5, 7, 5, 0, d); },
     IMAGE_FMT_BGR8_PLANAR,
     7,
     5,
     {{7, 5, kByte, 7, 5}, {7, 5, kByte, 7, 5}, {7, 5, kByte, 7, 5}}},
    {"yuv444_planar_tp",
     [](auto d) { return image_fmt_yuv444_planar_get_desc_tp(7, 5, d); },
     IMAGE_FMT_YUV444_PLANAR,
     7,
     5,
     {{7, 5, kByte, 7, 5}, {7, 5, kByte, 7, 5}, {7, 5, kByte, 7, 5}}},
    {"rgb8_planar_tp",
     [](auto d) { return image_fmt_rgb8_planar_get_desc_tp(7, 5, d); },
     IMAGE_FMT_RGB8_PLANAR,
     7,
     5,
     {{7, 5, kByte, 7, 5}, {7, 5, kByte, 7, 5}, {7, 5, kByte, 7, 5}}},
    {"bgr8_planar_tp",
     [](auto d) { return image_fmt_bgr8_planar_get_desc_tp(7, 5, d); },
     IMAGE_FMT_BGR8_PLANAR,
     7,
     5,
     {{7, 5, kByte, 7, 5}, {7, 5, kByte, 7, 5}, {7, 5, kByte, 7, 5}}},
    // The packed formats count three bytes per sample.
    {"yuv444_packed",
     [](auto d) { return image_fmt_yuv444_packed_get_desc(7, 5, 21, 5, d); },
     IMAGE_FMT_YUV444_PACKED,
     7,
     5,
     {{7, 5, kTriple, 21, 5}}},
    {"rgb888",
     [](auto d) { return image_fmt_rgb888_get_desc(7, 5, 24, 6, d); },
     IMAGE_FMT_RGB888,
     7,
     5,
     {{7, 5, kTriple, 24, 6}}},
    {"bgr888",
     [](auto d) { return image_fmt_bgr888_get_desc(7, 5, 21, 5, d); },
     IMAGE_FMT_BGR888,
     7,
     5,
     {{7, 5, kTriple, 21, 5}}},
    {"yuv444_packed_tp",
     [](auto d) { return image_fmt_yuv444_packed_get_desc_tp(7, 5, d); },
     IMAGE_FMT_YUV444_PACKED,
     7,
     5,
     {{7, 5, kTriple, 21, 5}}},
    {"rgb888_tp",
     [](auto d) { return image_fmt_rgb888_get_desc_tp(7, 5, d); },
     IMAGE_FMT_RGB888,
     7,
     5,
     {{7, 5, kTriple, 21, 5}}},
    // The widest row whose three bytes a sample still fit 32 bits.
    {"rgb888_tp widest",
     [](auto d) { return image_fmt_rgb888_get_desc_tp(0x5555'5555, 1, d); },
     IMAGE_FMT_RGB888,
     0x5555'5555,
     1,
     {{0x5555'5555, 1, kTriple, UINT32_MAX, 1}}},
    {"bgr888_tp",
     [](auto d) { return image_fmt_bgr888_get_desc_tp(7, 5, d); },
     IMAGE_FMT_BGR888,
     7,
     5,
     {{7, 5, kTriple, 21, 5}}},
};

TEST(ImageFmtBuilders, BuildTheirPlanesAndLeaveTheOtherPlaneDescriptorsAlone) {
  for (const BuiltCase& c : kBuilt) {
    SCOPED_TRACE(c.name);
    image_fmt_desc_t desc = untouched_desc();
    // A failed ASSERT leaves the whole test, so the table entries after it go unchecked in that
    // run; the EXPECT lines below let the loop go on.
    ASSERT_EQ(c.build(&desc), 0);
    EXPECT_EQ(desc.fmt, c.fmt);
    EXPECT_EQ(desc.width, c.width);
    EXPECT_EQ(desc.height, c.height);
    ASSERT_EQ(desc.num_planes, c.planes.size());
    // Runs over all plane slots, not just the used ones. For an NV12 case, slots 0 and 1 are
    // compared with the table and slots from 2 up must still hold the fill pattern.
    for (size_t i = 0; i < IMAGE_MAX_PLANES; ++i) {
      const image_plane_desc_t expected =
          i < c.planes.size() ? c.planes[i] : untouched_desc().plane_desc[i];
      EXPECT_TRUE(plane_eq(desc.plane_desc[i], expected)) << "plane " << i;
    }
  }
}

TEST(ImageFmtBuilders, TotalPlaneSizeIsTheirBytesBackToBack) {
  image_fmt_desc_t desc;
  // The stride and scanlines count, not the visible size: 2048 * 1088 + 2048 * 540 = 2,228,224 +
  // 1,105,920 = 3,334,144 bytes.
  ASSERT_EQ(image_fmt_nv12_get_desc(1920, 1080, 2048, 1088, &desc), 0);
  EXPECT_EQ(image_fmt_desc_get_total_plane_size(&desc), 2048u * 1088 + 2048 * 540);
  // Only the chroma scanlines differ from the build above, 544 against 540, which adds 4 * 2048 =
  // 8192 bytes.
  ASSERT_EQ(image_fmt_nv12_get_desc_padded(1920, 1080, 2048, 1088, &desc), 0);
  EXPECT_EQ(image_fmt_desc_get_total_plane_size(&desc), 3'342'336u);
  ASSERT_EQ(image_fmt_nv12_get_desc_tp(1920, 1080, &desc), 0);
  EXPECT_EQ(image_fmt_desc_get_total_plane_size(&desc), 3'110'400u);
  // The descriptor is reused on purpose of the check: the null builder leaves the plane slots
  // alone, so they still hold the NV12 planes of the previous build. A total of 0 requires the sum
  // to follow num_planes instead of the slots' contents.
  ASSERT_EQ(image_fmt_null_get_desc(&desc), 0);
  EXPECT_EQ(image_fmt_desc_get_total_plane_size(&desc), 0u);
}

// Refusals: each leaves the descriptor as it was.
const std::vector<std::pair<const char*, Builder>> kRefused = {
    {"nv12 odd width", [](auto d) { return image_fmt_nv12_get_desc(63, 32, 64, 32, d); }},
    {"nv12 odd height", [](auto d) { return image_fmt_nv12_get_desc(64, 31, 64, 32, d); }},
    {"nv12 stride short", [](auto d) { return image_fmt_nv12_get_desc(64, 32, 63, 32, d); }},
    {"nv12 scanlines short", [](auto d) { return image_fmt_nv12_get_desc(64, 32, 64, 31, d); }},
    {"nv12_padded odd", [](auto d) { return image_fmt_nv12_get_desc_padded(64, 3, 64, 4, d); }},
    {"nv12_tp odd", [](auto d) { return image_fmt_nv12_get_desc_tp(3, 2, d); }},
    {"nv21 odd", [](auto d) { return image_fmt_nv21_get_desc(2, 3, 2, 4, d); }},
    {"nv21_padded short", [](auto d) { return image_fmt_nv21_get_desc_padded(4, 2, 3, 2, d); }},
    {"nv21_tp odd", [](auto d) { return image_fmt_nv21_get_desc_tp(2, 1, d); }},
    {"nv12_y stride short", [](auto d) { return image_fmt_nv12_y_get_desc(63, 31, 62, 31, d); }},
    {"nv21_y scanlines", [](auto d) { return image_fmt_nv21_y_get_desc(63, 31, 63, 30, d); }},
    {"nv12_uv stride short", [](auto d) { return image_fmt_nv12_uv_get_desc(960, 2, 1919, 2, d); }},
    {"nv21_vu scanlines", [](auto d) { return image_fmt_nv21_vu_get_desc(8, 4, 16, 3, d); }},
    // Twice the width does not fit 32 bits: no stride holds such a row.
    {"nv12_uv wide", [](auto d) { return image_fmt_nv12_uv_get_desc(1u << 31, 1, 0, 1, d); }},
    {"nv12_uv_tp wide", [](auto d) { return image_fmt_nv12_uv_get_desc_tp(1u << 31, 1, d); }},
    {"nv12_komp odd", [](auto d) { return image_fmt_nv12_komp_get_desc(1919, 1080, d); }},
    {"nv21_komp odd", [](auto d) { return image_fmt_nv21_komp_get_desc(1920, 1079, d); }},
    {"nv12_komp too wide", [](auto d) { return image_fmt_nv12_komp_get_desc(65536, 8, d); }},
    {"yuv444_planar stride",
     [](auto d) { return image_fmt_yuv444_planar_get_desc(7, 5, 6, 5, 0, d); }},
    {"rgb8_planar scanlines",
     [](auto d) { return image_fmt_rgb8_planar_get_desc(7, 5, 7, 4, 1, d); }},
    {"bgr8_planar stride", [](auto d) { return image_fmt_bgr8_planar_get_desc(7, 5, 0, 5, 0, d); }},
    {"yuv444_packed stride",
     [](auto d) { return image_fmt_yuv444_packed_get_desc(7, 5, 20, 5, d); }},
    {"rgb888 scanlines", [](auto d) { return image_fmt_rgb888_get_desc(7, 5, 21, 4, d); }},
    {"bgr888 stride", [](auto d) { return image_fmt_bgr888_get_desc(7, 5, 7, 5, d); }},
    {"rgb888_tp wide", [](auto d) { return image_fmt_rgb888_get_desc_tp(0x5555'5556, 1, d); }},
    {"get_desc 15", [](auto d) { return image_fmt_get_desc(IMAGE_MAX_FMT, 8, 8, 8, 8, 0, d); }},
    {"get_desc -1", [](auto d) { return image_fmt_get_desc(-1, 8, 8, 8, 8, 0, d); }},
    {"get_desc_tp 15", [](auto d) { return image_fmt_get_desc_tp(IMAGE_MAX_FMT, 8, 8, d); }},
    {"get_desc_tp -1", [](auto d) { return image_fmt_get_desc_tp(-1, 8, 8, d); }},
};

TEST(ImageFmtBuilders, RefuseWithoutALineAndLeaveTheDescriptorAsItWas) {
  for (const auto& [name, build] : kRefused) {
    SCOPED_TRACE(name);
    // Made afresh for each case and before the call, so the empty result below concerns this one
    // refusal.
    LogCapture log{LogCapture::kEverything};
    // Because the whole descriptor is compared, a builder must finish its checks before its first
    // write; setting fmt and then refusing would fail here.
    image_fmt_desc_t desc = untouched_desc();
    // EXPECT instead of ASSERT, so one run reports every entry that misbehaves.
    EXPECT_EQ(build(&desc), 1);
    const image_fmt_desc_t before = untouched_desc();
    EXPECT_EQ(std::memcmp(&desc, &before, sizeof desc), 0);
    EXPECT_THAT(log.take(), testing::IsEmpty());
  }
}

TEST(ImageFmtBuilders, RefuseANullDescriptor) {
  for (const BuiltCase& c : kBuilt) EXPECT_EQ(c.build(nullptr), 1) << c.name;
  // The compressed builders and the dispatcher are not in the table of successful builds, so they
  // are called by hand. Even the null format, which has no planes, needs a descriptor to write to.
  EXPECT_EQ(image_fmt_nv12_komp_get_desc(64, 64, nullptr), 1);
  EXPECT_EQ(image_fmt_get_desc(IMAGE_FMT_NULL, 0, 0, 0, 0, 0, nullptr), 1);
}

// What the dispatchers build equals what the builder of each code builds.
void expect_same(const Builder& dispatched, const Builder& direct) {
  // Both sides start from the same pattern, so bytes that neither call writes compare equal and a
  // byte written by just one of them shows up.
  image_fmt_desc_t a = untouched_desc();
  image_fmt_desc_t b = untouched_desc();
  // The return codes have to agree, not to be 0, so two refusals match as well. A failed ASSERT
  // here leaves this helper only; the calling test goes on to its next pair.
  ASSERT_EQ(dispatched(&a), direct(&b));
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(ImageFmtDispatchers, BuildWhatTheBuilderOfTheCodeBuilds) {
  // Scanlines differ from the height so that plain and padded chroma can be told apart: 32 / 2 =
  // 16 against 40 / 2 = 20. With sl equal to h, the two NV12 pairs below could not show which
  // builder was picked.
  const uint32_t w = 64, h = 32, s = 96, sl = 40;
  const auto get = [&](int32_t fmt, int compress) {
    // The inner lambda copies fmt and compress because it runs after get has returned, when
    // references to those parameters would dangle.
    return [=](image_fmt_desc_t* d) { return image_fmt_get_desc(fmt, w, h, s, sl, compress, d); };
  };
  const auto get_tp = [&](int32_t fmt) {
    return [=](image_fmt_desc_t* d) { return image_fmt_get_desc_tp(fmt, w, h, d); };
  };
  expect_same(get(IMAGE_FMT_NULL, 1), [](auto d) { return image_fmt_null_get_desc(d); });
  // A nonzero compress flag selects the plain builder, whose chroma scanlines come from the
  // height; the pair after it shows that 0 selects the padded one.
  expect_same(get(IMAGE_FMT_NV12, 1),
              [&](auto d) { return image_fmt_nv12_get_desc(w, h, s, sl, d); });
  expect_same(get(IMAGE_FMT_NV12, 0),
              [&](auto d) { return image_fmt_nv12_get_desc_padded(w, h, s, sl, d); });
  expect_same(get(IMAGE_FMT_NV21, 0),
              [&](auto d) { return image_fmt_nv21_get_desc_padded(w, h, s, sl, d); });
  expect_same(get(IMAGE_FMT_NV12_UV, 0),
              [&](auto d) { return image_fmt_nv12_uv_get_desc(w, h, s, sl, d); });
  // The compressed builders take no stride or scanlines, so the dispatcher has to drop s and sl
  // for these codes.
  expect_same(get(IMAGE_FMT_NV12_KOMP, 0),
              [&](auto d) { return image_fmt_nv12_komp_get_desc(w, h, d); });
  // For planar formats the flag does not choose a builder but is passed on, where it sets the last
  // plane's scanlines to the height.
  expect_same(get(IMAGE_FMT_BGR8_PLANAR, 1),
              [&](auto d) { return image_fmt_bgr8_planar_get_desc(w, h, s, sl, 1, d); });
  expect_same(get(IMAGE_FMT_RGB888, 1),
              [&](auto d) { return image_fmt_rgb888_get_desc(w, h, s, sl, d); });
  expect_same(get_tp(IMAGE_FMT_NULL), [](auto d) { return image_fmt_null_get_desc(d); });
  expect_same(get_tp(IMAGE_FMT_NV21), [&](auto d) { return image_fmt_nv21_get_desc_tp(w, h, d); });
  // A compressed code reaches the same builder through either dispatcher, as there is no separate
  // tightly packed variant.
  expect_same(get_tp(IMAGE_FMT_NV21_KOMP),
              [&](auto d) { return image_fmt_nv21_komp_get_desc(w, h, d); });
  expect_same(get_tp(IMAGE_FMT_YUV444_PACKED),
              [&](auto d) { return image_fmt_yuv444_packed_get_desc_tp(w, h, d); });
}

TEST(ImageFmtDispatchers, NullFormatIsEmptyWhateverTheSizes) {
  image_fmt_desc_t desc = untouched_desc();
  // The nonzero sizes matter: the dispatcher must ignore them, not store them as the descriptor's
  // width and height.
  ASSERT_EQ(image_fmt_get_desc(IMAGE_FMT_NULL, 640, 480, 640, 480, 1, &desc), 0);
  EXPECT_EQ(desc.fmt, IMAGE_FMT_NULL);
  EXPECT_EQ(desc.width, 0u);
  EXPECT_EQ(desc.height, 0u);
  EXPECT_EQ(desc.num_planes, 0u);
}

TEST(ImageFmtCodes, CompressedTwinsSwapAndNothingElseChanges) {
  // Starts below zero and ends past IMAGE_MAX_FMT, so codes that name no format are covered too:
  // they must come back unchanged and not count as compressed.
  for (int32_t fmt = -2; fmt <= IMAGE_MAX_FMT + 1; ++fmt) {
    // Plain numbers pin the code values themselves, so renumbering the formats fails here. The
    // pairs go both ways: 1 maps to 7 and 7 back to 1, so applying the swap twice restores the
    // code.
    const std::map<int32_t, int32_t> twins = {{1, 7}, {7, 1}, {4, 8}, {8, 4}};
    const auto twin = twins.find(fmt);
    EXPECT_EQ(image_fmt_to_komp_inv_(fmt), twin == twins.end() ? fmt : twin->second) << fmt;
    EXPECT_EQ(image_fmt_is_komp(fmt) != 0, fmt == 7 || fmt == 8) << fmt;
  }
}

TEST(ImageFmtSizes, DoNotWrapAt32Bits) {
  image_fmt_desc_t desc;
  // 65536 * 65536 is 2^32, one more than 32 bits can hold; wrapped, it would read as an empty
  // plane. The size functions give UINT32_MAX instead.
  ASSERT_EQ(image_fmt_nv12_y_get_desc(65536, 65536, 65536, 65536, &desc), 0);
  EXPECT_EQ(image_plane_desc_get_size(&desc.plane_desc[0]), UINT32_MAX);
  EXPECT_EQ(image_fmt_desc_get_total_plane_size(&desc), UINT32_MAX);

  // Two planes of 2^31 bytes each.
  ASSERT_EQ(image_fmt_nv12_get_desc(32768, 65536, 32768, 65536, &desc), 0);
  // The builder gives the chroma 32768 scanlines, only 2^30 bytes, and the total of 3 * 2^30 would
  // fit. Doubling them by hand makes each plane fit alone while the sum reaches 2^32, which tests
  // the addition rather than the multiplication.
  desc.plane_desc[1].num_scanlines = 65536;
  EXPECT_EQ(image_fmt_desc_get_total_plane_size(&desc), UINT32_MAX);

  // A plane count beyond the maximum gets the same answer as an overflow, so the returned value
  // does not tell the two apart.
  desc.num_planes = IMAGE_MAX_PLANES + 1;
  EXPECT_EQ(image_fmt_desc_get_total_plane_size(&desc), UINT32_MAX);
}

TEST(ImageFmtSizes, ByteWidthTruncatesTheFraction) {
  // 5 * 3 / 2 is 15 / 2, truncated to 7. The multiplication has to come first, since 3 / 2 taken
  // alone would give 1 and a width of 5. Stride is left at zero here because the byte width
  // depends on width and bpp.
  const image_plane_desc_t three_halves{.width = 5, .height = 1, .bpp = {3, 2}};
  EXPECT_EQ(image_plane_desc_get_byte_width(&three_halves), 7u);
  image_plane_desc_t tp;
  // Starts uninitialised, so set_tp has to write every field for the comparison to hold: stride
  // becomes 5 * 2 = 10 and scanlines equal the height.
  image_plane_desc_set_tp(&tp, 5, 4, kPair);
  EXPECT_TRUE(plane_eq(tp, {5, 4, kPair, 10, 4}));
}

// The size of compressed frames

TEST(KompFrameSize, ADescriptorIsOneRowOfTheReportedSize) {
  uint32_t size = 0;
  ASSERT_EQ(zr_appv1_image_dsp_utils_get_komp_frame_size(IMAGE_FMT_NV12_KOMP, 1920, 1080, &size),
            0);
  // The reference size was asked for the NV12 code alone, so this loop also requires both
  // compressed formats to have equal sizes.
  for (const auto build : {image_fmt_nv12_komp_get_desc, image_fmt_nv21_komp_get_desc}) {
    image_fmt_desc_t desc = untouched_desc();
    ASSERT_EQ(build(1920, 1080, &desc), 0);
    EXPECT_EQ(desc.width, 1920u);
    EXPECT_EQ(desc.height, 1080u);
    ASSERT_EQ(desc.num_planes, 1u);
    // The plane describes bytes, not pixels: a single row, size bytes wide. The picture's
    // dimensions survive only in desc.width and desc.height.
    EXPECT_TRUE(plane_eq(desc.plane_desc[0], {size, 1, kByte, size, 1}));
    EXPECT_EQ(image_fmt_desc_get_total_plane_size(&desc), size);
  }
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. If the call refuses,
// the failure is recorded and the initial 0 is returned as long as nothing was stored.
uint32_t komp_size(uint32_t width, uint32_t height, int32_t fmt = IMAGE_FMT_NV12_KOMP) {
  uint32_t size = 0;
  EXPECT_EQ(zr_appv1_image_dsp_utils_get_komp_frame_size(fmt, width, height, &size), 0);
  return size;
}

TEST(KompFrameSize, IsTheSameForASizeAndItsRoundingToTheTiles) {
  for (const uint32_t w : {258u, 1000u, 1918u}) {
    for (const uint32_t h : {130u, 1078u}) {
      const uint32_t size = komp_size(w, h);
      // Rounds up to a multiple of 8: 258x130 becomes 264x136 and must report the same size.
      EXPECT_EQ(komp_size((w + 7) / 8 * 8, (h + 7) / 8 * 8), size) << w << "x" << h;
      // Width may grow as far as the next multiple of 32 at no cost, 258 to 288 or 1000 to 1024,
      // while height is still rounded to 8.
      EXPECT_EQ(komp_size((w + 31) / 32 * 32, (h + 7) / 8 * 8), size) << w << "x" << h;
      EXPECT_EQ(komp_size(w, h, IMAGE_FMT_NV21_KOMP), size);
    }
  }
  // 1920 is already a multiple of 32 and 1080 of 8, so one step further in either direction must
  // cost more. These strict comparisons rule out a size that ignores a dimension.
  EXPECT_LT(komp_size(1920, 1080), komp_size(1952, 1080));
  EXPECT_LT(komp_size(1920, 1080), komp_size(1920, 1088));
}

// An upper bound, not an exact size. Uncompressed NV12 at 1920x1920 takes 5,529,600 bytes, which
// leaves 761,856 bytes for whatever compression adds.
TEST(KompFrameSize, TheLargestFrameFitsItsBound) { EXPECT_LE(komp_size(1920, 1920), 6'291'456u); }

TEST(KompFrameSize, RefusesWithOneLineAndStoresNothing) {
  struct Case {
    int32_t fmt;
    uint32_t width, height;
    // Passes nullptr as the output pointer in place of the local size.
    bool null_size;
    const char* line;
  };
  // The first entry is wrong twice, null pointer and unsupported format, and so fixes which check
  // speaks first. The limits apply after rounding: 65505 rounds up to 65536 and is refused, while
  // 65504 is 32 * 2047 and stays below; likewise a height of 65529 rounds to 65536 in steps of 8.
  const Case cases[] = {
      {IMAGE_FMT_NV12, 64, 64, true, "Null output pointer.\n"},
      {IMAGE_FMT_NV12, 64, 64, false, "Unsupported format 1 encountered.\n"},
      {IMAGE_FMT_NV21, 64, 64, false, "Unsupported format 4 encountered.\n"},
      {IMAGE_FMT_NV12_KOMP, 65536, 64, false, "Cannot size a compressed frame of 65536x64.\n"},
      {IMAGE_FMT_NV12_KOMP, 65505, 64, false, "Cannot size a compressed frame of 65505x64.\n"},
      {IMAGE_FMT_NV12_KOMP, 64, 65529, false, "Cannot size a compressed frame of 64x65529.\n"},
      {IMAGE_FMT_NV12_KOMP, 0, 64, false, "Cannot size a compressed frame of 0x64.\n"},
      {IMAGE_FMT_NV12_KOMP, 100000, 64, false, "Cannot size a compressed frame of 100000x64.\n"},
      // Each plane fits in 32 bits, the two together do not.
      {IMAGE_FMT_NV12_KOMP, 65504, 43200, false,
       "Cannot size a compressed frame of 65504x43200.\n"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // A nonzero marker, so that storing 0 on refusal would be noticed as well.
    uint32_t size = 12345;
    EXPECT_EQ(zr_appv1_image_dsp_utils_get_komp_frame_size(c.fmt, c.width, c.height,
                                                           c.null_size ? nullptr : &size),
              1);
    EXPECT_EQ(size, 12345u);
    // ElementsAre with one argument demands exactly one line, so a second message fails just as a
    // missing one does.
    EXPECT_THAT(log.take(), ElementsAre(c.line));
  }
}

}  // namespace
}  // namespace mcnr::test
