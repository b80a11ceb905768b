/*
 * Checks that image tensors are laid out, placed in a buffer and cut into tiles as their
 * descriptor says, by comparing against hand-computed numbers. Descriptor builders at the top feed
 * tables of layouts, refusals and oversized shapes, and parameterised suites run the same
 * assertions over each table row. A tensor has to pass through image_tensor_init with a descriptor
 * and a buffer before its planes can be walked or a tile made from it. Guarded buffers supply the
 * memory, and a log capture, started before the calls under test, lets the exact refusal lines be
 * compared. The tile tests fill or copy through the planes interface and then compare whole
 * buffers, so a byte written outside the tile shows up as well as one missed inside.
 */
#include <mcnr/foundation/image_plane.h>
#include <mcnr/foundation/image_tensor.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

// The text of %p differs between C libraries, so an expected log line that holds an address is
// built at run time with the same conversion instead of being written out as a literal.
std::string pointer_text(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

constexpr image_tensor_depth_layout_t kPacked = IMAGE_TENSOR_DEPTH_LAYOUT_PACKED;
constexpr image_tensor_depth_layout_t kPlanar = IMAGE_TENSOR_DEPTH_LAYOUT_PLANAR;

// 10 rows of 16 samples, 3 channels, padding left 2, top 1, right 4, bottom 3, rows aligned to 32
// bytes and planes to 128, stride and scanlines computed.
image_tensor_desc_t padded_desc(image_tensor_depth_layout_t depth_layout) {
  return {.shape = {.height = 10, .width = 16, .depth = 3},
          .bpp = {1, 1},
          .layout = {.padding = {.left = 2, .top = 1, .right = 4, .bot = 3},
                     .depth_layout = depth_layout,
                     .stride_alignment = 32,
                     .plane_alignment = 128}};
}

// Fields that are not named become zero: there is no padding, and the zero stride and scanlines
// mean that both are computed. The alignments have to be set to 1, since init refuses an alignment
// of 0.
image_tensor_desc_t plain_desc(uint32_t height, uint32_t width, uint32_t depth) {
  return {.shape = {height, width, depth},
          .bpp = {1, 1},
          .layout = {.stride_alignment = 1, .plane_alignment = 1}};
}

// One row of the layout table: a descriptor and the values its layout must give. The fields below
// take their examples from the Packed and Planar rows, which share one padded shape of 16x10
// samples in 3 channels.
struct LayoutCase {
  // Becomes the suffix of the generated test name, so within a table it must be unique and hold
  // just letters, digits and underscores.
  const char* name;
  image_tensor_desc_t desc;
  uint32_t num_planes;
  // Bytes from one row to the next. Packed needs (16 + 4) * 3 = 60 bytes, rounded up to the stride
  // alignment of 32, which gives 64. The left padding of 2 is not added on top: the least extent
  // is 60, not 66.
  uint32_t stride;
  // Bytes from the buffer's start to the first sample, before any alignment: the top rows plus the
  // left samples. Packed has 1 * 64 + 2 * 3 = 70, Planar 1 * 32 + 2 = 34.
  uint32_t padding_offset;
  // Bytes between the first samples of two planes: scanlines times stride, rounded up to the plane
  // alignment. Packed has 13 * 64 = 832, which becomes 896 at an alignment of 128.
  uint32_t plane_offset;
  // The padding offset, then a plane offset for each plane but the last, then the last plane
  // without its rounding. Planar gives 34 + 2 * 512 + 13 * 32 = 1474, Packed 70 + 832 = 902.
  uint32_t total_planes_size;
  // A packed plane counts each channel as a sample of its row, so its width is 16 * 3 = 48. Its
  // last number is the picture height of 10 unless the descriptor gives scanlines, in which case
  // it is that value, such as 20 or 13.
  image_plane_desc_t plane_desc;
};

// Both values exceed what the padded planes need, 128 against a computed stride of 32 and 20 rows
// against 13, so the results show that the given numbers are used in place of the computed ones.
image_tensor_desc_t with_manual_layout() {
  image_tensor_desc_t desc = padded_desc(kPlanar);
  desc.layout.stride = 128;
  desc.layout.num_scanlines = 20;
  return desc;
}

// A stride and scanlines given at the least that the padded rows and planes need.
image_tensor_desc_t with_least_manual_layout() {
  image_tensor_desc_t desc = padded_desc(kPacked);
  // A stride of 60 is no multiple of 32 and would be refused under the alignment that padded_desc
  // sets, so the alignment is lowered to 4 first.
  desc.layout.stride_alignment = 4;
  desc.layout.stride = 60;
  desc.layout.num_scanlines = 13;
  return desc;
}

// One byte holds two samples here: a row of 16 takes 16 * 1 / 2 = 8 bytes, and the 4 rows take 32.
image_tensor_desc_t with_half_byte_samples() {
  image_tensor_desc_t desc = plain_desc(4, 16, 1);
  desc.bpp = {1, 2};
  return desc;
}

image_tensor_desc_t without_channels(image_tensor_depth_layout_t depth_layout = kPlanar) {
  image_tensor_desc_t desc = padded_desc(depth_layout);
  desc.shape.depth = 0;
  return desc;
}

// Without channels the two depth layouts differ. A planar tensor still reports the stride and
// plane offset that one plane would have, 32 and 512, though it has no plane; a packed row has 16
// * 0 samples, so its stride and offsets are all 0.
const LayoutCase kLayouts[] = {
    {"Packed", padded_desc(kPacked), 1, 64, 70, 896, 902, {48, 10, {1, 1}, 64, 10}},
    {"Planar", padded_desc(kPlanar), 3, 32, 34, 512, 1474, {16, 10, {1, 1}, 32, 10}},
    // Scanlines 20 x stride 128 = 2560 per plane; the last plane ends at its 20th row.
    {"Manual", with_manual_layout(), 3, 128, 130, 2560, 130 + 2560 * 3, {16, 10, {1, 1}, 128, 20}},
    {"LeastManual", with_least_manual_layout(), 1, 60, 66, 896, 846, {48, 10, {1, 1}, 60, 13}},
    {"HalfByteSamples", with_half_byte_samples(), 1, 8, 0, 32, 32, {16, 4, {1, 2}, 8, 4}},
    {"NoChannels", without_channels(), 0, 32, 0, 512, 0, {16, 10, {1, 1}, 32, 10}},
    {"NoChannelsPacked", without_channels(kPacked), 0, 0, 0, 0, 0, {0, 10, {1, 1}, 0, 10}},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages;
// without it the raw bytes of the struct would be dumped.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class TensorLayout : public testing::TestWithParam<LayoutCase> {};
INSTANTIATE_TEST_SUITE_P(, TensorLayout, testing::ValuesIn(kLayouts),
                         [](const auto& test) { return std::string{test.param.name}; });

TEST_P(TensorLayout, QueriesGiveTheLayout) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(image_tensor_desc_get_num_planes(&c.desc), c.num_planes);
  EXPECT_EQ(image_tensor_desc_get_stride(&c.desc), c.stride);
  // The recommended size adds one full plane alignment because the buffer's address is not known
  // yet. Packed gives 902 + 128 = 1030, and aligning the first sample costs at most 127 bytes.
  EXPECT_EQ(image_tensor_desc_get_recommended_buf_size(&c.desc),
            c.total_planes_size + c.desc.layout.plane_alignment);

  image_plane_desc_t plane{};
  image_tensor_desc_get_plane_desc(&c.desc, &plane);
  EXPECT_TRUE(image_plane_desc_eq(&plane, &c.plane_desc));
}

// Wherever the buffer starts, the tensor needs the total planes size plus what aligns its first
// sample, not a byte more; the recommended size always does.
TEST_P(TensorLayout, FitsExactlyTheBufferThatHoldsIt) {
  const LayoutCase& c = GetParam();
  const uint32_t alignment = c.desc.layout.plane_alignment;
  const uint32_t recommended = image_tensor_desc_get_recommended_buf_size(&c.desc);
  // Twice the recommended size leaves room for every shift: a shift stays below the alignment,
  // which is itself part of the recommended size, so start plus recommended remains inside.
  const GuardedBuffer memory{2 * recommended, 1, GuardedBuffer::Flush::kStart};
  LogCapture log;

  for (uint32_t shift = 0; shift < alignment; ++shift) {
    uint8_t* const start = memory.data() + shift;
    // The bytes skipped so that the first sample, not the buffer, lands on the alignment. For
    // Packed at an aligned start, 70 % 128 leaves 128 - 70 = 58, so 902 + 58 = 960 bytes are
    // needed; at shift 58 the sum is 128 and nothing is skipped. The outer modulo turns a full 128
    // into 0 in that case.
    const uint32_t slack =
        (alignment - (reinterpret_cast<uintptr_t>(start) + c.padding_offset) % alignment) %
        alignment;
    const uint32_t needed = c.total_planes_size + slack;
    image_tensor_t tensor;
    // A layout without channels needs 0 bytes at an aligned start, and 0 - 1 would wrap to the
    // largest 32-bit size instead of a buffer that is one byte short.
    if (needed > 0) {
      const image_tensor_buf_t short_buf{start, needed - 1};
      EXPECT_EQ(image_tensor_init(&tensor, &c.desc, &short_buf), 1) << shift;
    }
    const image_tensor_buf_t exact_buf{start, needed};
    ASSERT_EQ(image_tensor_init(&tensor, &c.desc, &exact_buf), 0) << shift;
    EXPECT_EQ(tensor.ptr, start + c.padding_offset + slack) << shift;
    EXPECT_EQ(tensor.stride, c.stride);
    EXPECT_EQ(tensor.plane_offset, c.plane_offset);

    const image_tensor_buf_t recommended_buf{start, recommended};
    EXPECT_EQ(image_tensor_init(&tensor, &c.desc, &recommended_buf), 0) << shift;
  }
  // Only the short buffers may log. A line from one of the successful calls would lack this text
  // and fail the match.
  EXPECT_THAT(log.take(), testing::Each(testing::HasSubstr("too small to hold tensor")));
}

TEST_P(TensorLayout, PlanesInterfaceGivesEveryPlane) {
  const LayoutCase& c = GetParam();
  const GuardedBuffer memory{image_tensor_desc_get_recommended_buf_size(&c.desc)};
  const image_tensor_buf_t buf{memory.data(), memory.size()};
  image_tensor_t tensor;
  ASSERT_EQ(image_tensor_init(&tensor, &c.desc, &buf), 0);

  const image_planes_intf_t& planes = tensor.planes_intf;
  ASSERT_EQ(image_planes_intf_get_num_planes(&planes), c.num_planes);
  // The loop runs one index past the last plane on purpose, where both getters must give null.
  // With no channels that is the sole index tried.
  for (uint32_t i = 0; i <= c.num_planes; ++i) {
    const uint8_t* const expected = i < c.num_planes ? tensor.ptr + i * c.plane_offset : nullptr;
    EXPECT_EQ(image_planes_intf_get_plane_ptr(&planes, i), expected) << i;
    EXPECT_EQ(image_planes_intf_get_const_plane_ptr(&planes, i), expected) << i;
  }
  EXPECT_EQ(image_tensor_get_plane_ptr(&tensor, c.num_planes), nullptr);

  // The shared descriptor is filled once per walk, and the caller's pointer stays on its scratch.
  image_plane_desc_t scratch{};
  const image_plane_desc_t* desc_ptr = &scratch;
  image_planes_intf_get_plane_desc(&planes, 0, &scratch, &desc_ptr, -1);
  EXPECT_EQ(desc_ptr, &scratch);
  EXPECT_TRUE(image_plane_desc_eq(&scratch, &c.plane_desc));
  // No table row has this width, so a second fill of the descriptor would overwrite it and be
  // noticed. The last argument tells the calls apart: -1 for the first plane of a walk fills the
  // scratch, 0 for the plane after it leaves the scratch alone.
  scratch.width = 12345;
  image_planes_intf_get_plane_desc(&planes, 1, &scratch, &desc_ptr, 0);
  EXPECT_EQ(scratch.width, 12345u);
}

TEST(Tensor, MemFillCoversTheWholeBuffer) {
  const image_tensor_desc_t desc = padded_desc(kPlanar);
  const GuardedBuffer memory{image_tensor_desc_get_recommended_buf_size(&desc)};
  const image_tensor_buf_t buf{memory.data(), memory.size()};
  image_tensor_t tensor;
  ASSERT_EQ(image_tensor_init(&tensor, &desc, &buf), 0);

  // The value is wider than a byte and just its low eight bits count, so 0x1A5 fills with 0xA5.
  // Padding and alignment bytes are filled too, as every byte of the memory is compared.
  image_tensor_mem_fill(&tensor, 0x1A5);
  EXPECT_THAT(memory.bytes(), testing::Each(0xA5));
  // A null tensor must be ignored, so returning from this call is the whole check.
  image_tensor_mem_fill(nullptr, 0);
}

// A tensor without channels has no planes and needs no memory.
TEST(Tensor, WithoutChannelsNeedsNoBuffer) {
  const image_tensor_desc_t desc = without_channels();
  const image_tensor_buf_t buf{nullptr, 0};
  image_tensor_t tensor;
  ASSERT_EQ(image_tensor_init(&tensor, &desc, &buf), 0);
  // Starts at a value other than the expected one, so the 0 below proves that the call wrote a
  // result even with no plane to read.
  uint64_t crc = 1;
  EXPECT_EQ(image_planes_get_crc_all(&tensor.planes_intf, &crc), 0);
  EXPECT_EQ(crc, 0u);
}

// What init refuses, in the order it checks, each with its line. Nothing of the tensor changes.
struct Refusal {
  const char* name;
  // Applied to a valid packed descriptor and a buffer large enough for it, so the refusal comes
  // from what this changes and nothing else.
  void (*spoil)(image_tensor_desc_t&, image_tensor_buf_t&);
  // Null when the line contains the buffer's address, which is not known until the test runs.
  const char* line;
};

// Each value passes the checks that come before the one it aims at. A stride of 32 is aligned and
// so gets as far as the extent check, where it falls short of 60; a stride of 100 already stops at
// the alignment, since 3 * 32 = 96. Twelve scanlines are one fewer than the 13 that height and
// padding need. A size of 901 is one below the 902 bytes of the planes, so it fails whatever the
// alignment.
const Refusal kRefusals[] = {
    {"NullBufferPointer", [](auto&, auto& buf) { buf.ptr = nullptr; },
     "check_tensor_buf_valid: Received NULL buffer pointer\n"},
    // The stride alignment is checked before the plane alignment.
    {"StrideAlignmentNotPowerOfTwo",
     [](auto& desc, auto&) {
       desc.layout.stride_alignment = 24;
       desc.layout.plane_alignment = 0;
     },
     "check_tensor_desc_valid: Invalid stride alignment 24\n"},
    {"StrideAlignmentZero", [](auto& desc, auto&) { desc.layout.stride_alignment = 0; },
     "check_tensor_desc_valid: Invalid stride alignment 0\n"},
    {"PlaneAlignmentZero", [](auto& desc, auto&) { desc.layout.plane_alignment = 0; },
     "check_tensor_desc_valid: Invalid plane alignment 0\n"},
    {"DenomZero", [](auto& desc, auto&) { desc.bpp.denom = 0; },
     "check_tensor_desc_valid: Invalid bpp denom 0 for width 16\n"},
    {"DenomNotDividingWidth",
     [](auto& desc, auto&) {
       desc.shape.width = 15;
       desc.bpp.denom = 2;
     },
     "check_tensor_desc_valid: Invalid bpp denom 2 for width 15\n"},
    {"DepthLayout", [](auto& desc, auto&) { desc.layout.depth_layout = 2; },
     "check_tensor_desc_valid: Invalid depth layout 2\n"},
    {"StrideNotAligned", [](auto& desc, auto&) { desc.layout.stride = 100; },
     "check_manual_stride_valid: Input stride 100 must be aligned to stride alignment 32\n"},
    {"StrideTooSmall", [](auto& desc, auto&) { desc.layout.stride = 32; },
     "check_manual_stride_valid: Input stride 32 too small to support min required plane byte "
     "extent: 60\n"},
    {"ScanlinesTooFew", [](auto& desc, auto&) { desc.layout.num_scanlines = 12; },
     "check_manual_scanlines_valid: Input scanlines 12 too small to support min required plane "
     "vertical extent: 13\n"},
    {"BufferTooSmall", [](auto&, auto& buf) { buf.size = 901; }, nullptr},
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class TensorInit : public testing::TestWithParam<Refusal> {};
INSTANTIATE_TEST_SUITE_P(, TensorInit, testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string{test.param.name}; });

TEST_P(TensorInit, RefusesWithItsLine) {
  // At an address aligned to 128 the packed tensor needs 902 + 58 = 960 bytes, so 1024 are enough
  // when nothing is spoiled, although the recommended size is 1030.
  alignas(128) static uint8_t memory[1024];
  image_tensor_desc_t desc = padded_desc(kPacked);
  image_tensor_buf_t buf{memory, sizeof memory};
  GetParam().spoil(desc, buf);
  // Every byte of the record, padding included, is to stay as it was.
  constexpr uint8_t kUntouched = 0xEE;
  // The array is given the tensor's alignment because it is passed to init as a tensor.
  alignas(image_tensor_t) uint8_t record[sizeof(image_tensor_t)];
  std::memset(record, kUntouched, sizeof record);
  auto* const tensor = reinterpret_cast<image_tensor_t*>(record);

  LogCapture log;
  EXPECT_EQ(image_tensor_init(tensor, &desc, &buf), 1);
  const std::string line = GetParam().line ? GetParam().line
                                           : "set_tensor_ptr: Buffer " + pointer_text(buf.ptr) +
                                                 " with size 901 too small to hold tensor\n";
  EXPECT_THAT(log.take(), ElementsAre(line));
  EXPECT_THAT(record, testing::Each(kUntouched));
}

TEST(TensorInitArguments, MayNotBeNull) {
  const image_tensor_desc_t desc = padded_desc(kPacked);
  // The buffer has a null pointer as well, yet the expected line is about the arguments: they are
  // checked before the buffer's content.
  const image_tensor_buf_t buf{nullptr, 0};
  image_tensor_t tensor;
  LogCapture log;
  EXPECT_EQ(image_tensor_init(nullptr, &desc, &buf), 1);
  EXPECT_EQ(image_tensor_init(&tensor, nullptr, &buf), 1);
  EXPECT_EQ(image_tensor_init(&tensor, &desc, nullptr), 1);
  EXPECT_THAT(log.take(), testing::Each(std::string{"image_tensor_init: Received NULL args\n"}));
}

// Layouts whose sizes reach 2^32 bytes. Taken modulo 2^32 each would look small enough for a
// buffer of a page; none of them may be placed in one.
struct Wrap {
  const char* name;
  image_tensor_desc_t desc;
  const char* line;
  bool has_size = false;  // Refused for a given stride or scanlines, the layout itself fits.
};

// Takes a plain function pointer, which the lambdas in the table convert to because they capture
// nothing.
image_tensor_desc_t wrapping(uint32_t height, uint32_t width, uint32_t depth,
                             void (*change)(image_tensor_desc_t&)) {
  image_tensor_desc_t desc = plain_desc(height, width, depth);
  change(desc);
  return desc;
}

// Each row reaches 2^32 by a different step. PlaneSize is 2^16 * 2^16; StrideRounding lifts
// 0xFFFFFFF0 to the next multiple of 32; PackedRowSamples is 2^31 * 2; BytesPerSample is 2^30 * 4;
// PlaneAlignment puts the third plane at 2 * 2^31; PlaneCount is 2^16 planes of 2^16 bytes. For
// the two manual rows the needed extent is 2^32, which the log reports as 4294967295, the largest
// 32-bit value, rather than as 0.
const Wrap kWraps[] = {
    {"PlaneSize", plain_desc(0x10000, 0x10000, 1), "too small to hold tensor"},
    {"StrideRounding", wrapping(1, 0xFFFFFFF0, 1, [](auto& d) { d.layout.stride_alignment = 32; }),
     "too small to hold tensor"},
    {"PackedRowSamples", plain_desc(1, 0x80000000, 2), "too small to hold tensor"},
    {"BytesPerSample", wrapping(1, 0x40000000, 1, [](auto& d) { d.bpp.num = 4; }),
     "too small to hold tensor"},
    {"RowPadding", wrapping(1, 0x80000000, 1, [](auto& d) { d.layout.padding.right = 0x80000000; }),
     "too small to hold tensor"},
    {"TopPadding", wrapping(1, 0x10000, 1, [](auto& d) { d.layout.padding.top = 0x10000; }),
     "too small to hold tensor"},
    {"PlaneAlignment",
     wrapping(1, 0x100, 3,
              [](auto& d) {
                d.layout.depth_layout = kPlanar;
                d.layout.plane_alignment = 0x80000000;
              }),
     "too small to hold tensor"},
    {"PlaneCount",
     wrapping(0x100, 0x100, 0x10000, [](auto& d) { d.layout.depth_layout = kPlanar; }),
     "too small to hold tensor"},
    {"ManualStride", wrapping(1, 0x80000000, 2, [](auto& d) { d.layout.stride = 64; }),
     "Input stride 64 too small to support min required plane byte extent: 4294967295\n"},
    {"ManualScanlines",
     wrapping(0xFFFFFFFF, 1, 1,
              [](auto& d) {
                // The top padding brings the needed rows to 0xFFFFFFFF + 1 = 2^32. Wrapped to 0,
                // that would make the single given scanline look sufficient.
                d.layout.padding.top = 1;
                d.layout.num_scanlines = 1;
              }),
     "Input scanlines 1 too small to support min required plane vertical extent: 4294967295\n",
     true},
};

void PrintTo(const Wrap& c, std::ostream* os) { *os << c.name; }

class TensorWrap : public testing::TestWithParam<Wrap> {};
INSTANTIATE_TEST_SUITE_P(, TensorWrap, testing::ValuesIn(kWraps),
                         [](const auto& test) { return std::string{test.param.name}; });

TEST_P(TensorWrap, IsRefusedAndHasNoRecommendedSize) {
  const GuardedBuffer memory{4096};
  const image_tensor_buf_t buf{memory.data(), memory.size()};
  image_tensor_t tensor;
  LogCapture log;
  EXPECT_EQ(image_tensor_init(&tensor, &GetParam().desc, &buf), 1);
  EXPECT_THAT(log.take(), ElementsAre(testing::HasSubstr(GetParam().line)));
  // For a layout that does not fit in 32 bits the queries answer 0, so a caller must treat 0 as no
  // usable size. Rows marked as having a size skip this.
  if (!GetParam().has_size) {
    EXPECT_EQ(image_tensor_desc_get_recommended_buf_size(&GetParam().desc), 0u);
    EXPECT_EQ(image_tensor_desc_get_stride(&GetParam().desc), 0u);
  }
}

TEST(TensorQueries, GiveZeroForNull) {
  EXPECT_EQ(image_tensor_desc_get_num_planes(nullptr), 0u);
  EXPECT_EQ(image_tensor_desc_get_stride(nullptr), 0u);
  EXPECT_EQ(image_tensor_desc_get_recommended_buf_size(nullptr), 0u);
  EXPECT_EQ(image_tensor_get_plane_ptr(nullptr, 0), nullptr);
  EXPECT_EQ(image_tensor_tile_get_num_planes(nullptr), 0u);
  EXPECT_EQ(image_tensor_tile_get_plane_ptr(nullptr, 0), nullptr);

  // Capturing starts after the queries that return a value, so the two lines compared below come
  // from the calls that fill a descriptor.
  LogCapture log;
  image_plane_desc_t plane{};
  image_tensor_desc_get_plane_desc(nullptr, &plane);
  image_tensor_tile_get_plane_desc(nullptr, &plane);
  EXPECT_THAT(log.take(), ElementsAre("image_tensor_desc_get_plane_desc: Received Null args\n",
                                      "image_tensor_tile_get_plane_desc: Received Null args\n"));
}

// Tiles

class Tile : public testing::TestWithParam<image_tensor_depth_layout_t> {
 protected:
  // Init runs here and not in a constructor because GoogleTest's ASSERT macros return from the
  // function, which a constructor does not allow.
  void SetUp() override {
    const image_tensor_buf_t buf{memory_.data(), memory_.size()};
    ASSERT_EQ(image_tensor_init(&tensor_, &desc_, &buf), 0);
  }

  // The address of sample (x, y) of channel k, as the layout defines it.
  const uint8_t* sample(uint32_t x, uint32_t y, uint32_t k) const {
    const bool planar = desc_.layout.depth_layout == kPlanar;
    const uint32_t plane = planar ? k : 0;
    const uint32_t index = planar ? x : x * desc_.shape.depth + k;
    return tensor_.ptr + plane * tensor_.plane_offset + y * tensor_.stride + index;
  }

  // Members are initialised in the order they are declared, and the buffer's size is computed from
  // this descriptor, so it has to stay above the memory.
  const image_tensor_desc_t desc_ = padded_desc(GetParam());
  const GuardedBuffer memory_{image_tensor_desc_get_recommended_buf_size(&desc_)};
  image_tensor_t tensor_;
};
INSTANTIATE_TEST_SUITE_P(, Tile, testing::Values(kPacked, kPlanar), [](const auto& test) {
  return test.param == kPacked ? "Packed" : "Planar";
});

TEST_P(Tile, FillReachesExactlyItsSamples) {
  // Columns 12 to 15 and rows 8 to 9 are the last of the 16x10 picture, so a fill that runs too
  // far lands in the padding, where the comparison of the whole buffer sees it.
  const image_tensor_tile_desc_t rect{.corner = {12, 8}, .width = 4, .height = 2};
  image_tensor_tile_t tile;
  ASSERT_EQ(image_tensor_tile_create(&tile, &tensor_, &rect), 0);
  EXPECT_EQ(tile.ptr, sample(12, 8, 0));
  EXPECT_EQ(image_tensor_tile_get_plane_ptr(&tile, image_tensor_tile_get_num_planes(&tile)),
            nullptr);

  image_tensor_mem_fill(&tensor_, 0);
  ASSERT_EQ(image_planes_fill_all(&tile.planes_intf, 0x77), 0);

  std::vector<uint8_t> expected(memory_.size(), 0);
  for (uint32_t k = 0; k < desc_.shape.depth; ++k) {
    for (uint32_t y = 8; y < 10; ++y) {
      for (uint32_t x = 12; x < 16; ++x) expected[sample(x, y, k) - memory_.data()] = 0x77;
    }
  }
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), memory_.data()));
}

// A tile in the corner of a tensor without padding, in a buffer that ends a byte after the
// picture: the whole rows of the clobber forms end at the tile's last sample, not past the buffer.
TEST(TileClobber, StopsAtTheLastSampleOfAPictureThatEndsThere) {
  const image_tensor_desc_t desc = plain_desc(10, 16, 1);
  const uint32_t size = image_tensor_desc_get_recommended_buf_size(&desc);
  // With an alignment of 1 the recommended size is the 160 bytes of the picture plus 1, and that
  // extra byte is the one that must survive.
  ASSERT_EQ(size, 10 * 16 + 1);
  const GuardedBuffer from_memory{size, 1};
  const GuardedBuffer to_memory{size, 2};
  const image_tensor_buf_t from_buf{from_memory.data(), size};
  const image_tensor_buf_t to_buf{to_memory.data(), size};
  image_tensor_t from, to;
  ASSERT_EQ(image_tensor_init(&from, &desc, &from_buf), 0);
  ASSERT_EQ(image_tensor_init(&to, &desc, &to_buf), 0);
  const image_tensor_tile_desc_t corner{.corner = {8, 8}, .width = 8, .height = 2};
  image_tensor_tile_t from_tile, to_tile;
  ASSERT_EQ(image_tensor_tile_create(&from_tile, &from, &corner), 0);
  ASSERT_EQ(image_tensor_tile_create(&to_tile, &to, &corner), 0);

  // From sample (8, 8) on: the rest of row 8, and row 9; the byte after the picture is left.
  std::vector<uint8_t> expected{from_memory.data(), from_memory.data() + size};
  // The tile starts at 8 * 16 + 8 = 136, and bytes 136 to 159 are expected to change. That
  // includes the first 8 bytes of row 9, which are outside the tile: the clobber forms may
  // overwrite what lies between its rows.
  std::fill(expected.begin() + 8 * 16 + 8, expected.end() - 1, 0x5a);
  ASSERT_EQ(image_planes_fill_clobber_all(&from_tile.planes_intf, 0x5a), 0);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), from_memory.data()));

  // The target's own bytes before the tile and after the picture are taken over before the copy
  // runs, as they must stay. Bytes 136 to 159 keep the 0x5a expected above, which the source now
  // holds.
  expected.back() = to_memory.data()[size - 1];
  std::copy_n(to_memory.data(), 8 * 16 + 8, expected.begin());
  ASSERT_EQ(image_planes_copy_to_clobber_all(&from_tile.planes_intf, &to_tile.planes_intf), 0);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), to_memory.data()));
}

TEST_P(Tile, OfTheWholePictureSharesTheTensorsPlanes) {
  image_tensor_tile_t whole;
  ASSERT_EQ(image_tensor_to_tile(&tensor_, &whole), 0);
  image_plane_desc_t tile_plane;
  image_plane_desc_t tensor_plane;
  image_tensor_tile_get_plane_desc(&whole, &tile_plane);
  image_tensor_get_plane_desc(&tensor_, &tensor_plane);
  EXPECT_TRUE(image_plane_desc_eq(&tile_plane, &tensor_plane));
  EXPECT_EQ(whole.ptr, tensor_.ptr);
}

TEST_P(Tile, MustLieInsideThePicture) {
  struct Case {
    image_tensor_tile_desc_t rect;
    int result;
  };
  // Touching the edge is allowed, 12 + 4 = 16 and 8 + 2 = 10, and so is an empty tile at the far
  // corner (16, 10). One sample further is refused: 13 + 4 = 17 and 9 + 2 = 11.
  const Case cases[] = {
      {{{12, 8}, 4, 2}, 0},
      {{{16, 10}, 0, 0}, 0},
      {{{13, 8}, 4, 2}, 1},
      {{{12, 9}, 4, 2}, 1},
      // The sums would wrap back inside at 32 bits.
      {{{0xFFFFFFFF, 0}, 2, 1}, 1},
      {{{0, 0xFFFFFFFF}, 1, 2}, 1},
      {{{1, 1}, 0xFFFFFFFF, 1}, 1},
  };
  LogCapture log;
  for (const Case& c : cases) {
    image_tensor_tile_t tile;
    EXPECT_EQ(image_tensor_tile_create(&tile, &tensor_, &c.rect), c.result)
        << c.rect.corner.x << ", " << c.rect.corner.y << " " << c.rect.width << "x"
        << c.rect.height;
  }
  const std::vector<std::string> lines = log.take();
  // One line for each of the five refused cases; the two accepted ones log nothing.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(
      lines[0],
      "image_tensor_tile_create: Invalid tile desciptor (13, 8) 4x2 for tensor shape 16x10\n");
}

// Two samples a byte: a tile's columns start and end on whole bytes, or a fill would reach the
// byte of a sample outside the tile and miss one inside.
TEST(TileOfHalfByteSamples, StartsAndEndsOnWholeBytes) {
  const image_tensor_desc_t desc = with_half_byte_samples();
  const GuardedBuffer memory{image_tensor_desc_get_recommended_buf_size(&desc)};
  const image_tensor_buf_t buf{memory.data(), memory.size()};
  image_tensor_t tensor;
  ASSERT_EQ(image_tensor_init(&tensor, &desc, &buf), 0);

  // Either end can be at fault: the first tile starts at an odd sample and ends on a whole byte,
  // the second starts and ends at odd samples, and the third starts evenly but ends at 2 + 3 = 5.
  // An even width alone is not enough, as the second shows.
  const image_tensor_tile_desc_t refused[] = {
      {{1, 0}, 3, 1},  // Samples 1 to 3: bytes 0 and 1 in part.
      {{1, 0}, 2, 1},
      {{2, 0}, 3, 1},
  };
  LogCapture log;
  for (const image_tensor_tile_desc_t& rect : refused) {
    image_tensor_tile_t tile;
    EXPECT_EQ(image_tensor_tile_create(&tile, &tensor, &rect), 1)
        << rect.corner.x << " " << rect.width;
  }
  EXPECT_THAT(log.take(), ElementsAre("image_tensor_tile_create: Invalid tile desciptor (1, 0) "
                                      "3x1 for tensor shape 16x4\n",
                                      testing::_, testing::_));

  // Samples 2 to 5 of rows 1 and 2 are bytes 1 and 2 of those rows.
  const image_tensor_tile_desc_t rect{.corner = {2, 1}, .width = 4, .height = 2};
  image_tensor_tile_t tile;
  ASSERT_EQ(image_tensor_tile_create(&tile, &tensor, &rect), 0);
  // One stride down for row 1, then 2 samples at half a byte each, which is 1 byte along.
  EXPECT_EQ(tile.ptr, tensor.ptr + tensor.stride + 1);
  image_tensor_mem_fill(&tensor, 0);
  ASSERT_EQ(image_planes_fill_all(&tile.planes_intf, 0x77), 0);
  std::vector<uint8_t> expected(memory.size(), 0);
  for (const uint32_t row : {1u, 2u}) {
    // Four samples make two bytes in each row. Everything else, including the rest of both rows,
    // must still be zero.
    std::fill_n(expected.begin() + (tensor.ptr - memory.data()) + row * tensor.stride + 1, 2, 0x77);
  }
  EXPECT_THAT(memory.bytes(), testing::ElementsAreArray(expected));
}

TEST(TileArguments, MayNotBeNull) {
  image_tensor_t tensor{};
  image_tensor_tile_t tile;
  const image_tensor_tile_desc_t rect{};
  LogCapture log;
  EXPECT_EQ(image_tensor_tile_create(nullptr, &tensor, &rect), 1);
  EXPECT_EQ(image_tensor_tile_create(&tile, nullptr, &rect), 1);
  EXPECT_EQ(image_tensor_tile_create(&tile, &tensor, nullptr), 1);
  EXPECT_EQ(image_tensor_to_tile(nullptr, &tile), 1);
  EXPECT_EQ(image_tensor_to_tile(&tensor, nullptr), 1);
  // The last two lines carry the name of image_tensor_to_tile, so it checks its own arguments
  // instead of leaving that to image_tensor_tile_create.
  EXPECT_THAT(log.take(), ElementsAre("image_tensor_tile_create: Received NULL args\n",
                                      "image_tensor_tile_create: Received NULL args\n",
                                      "image_tensor_tile_create: Received NULL args\n",
                                      "image_tensor_to_tile: Received NULL args\n",
                                      "image_tensor_to_tile: Received NULL args\n"));
}

}  // namespace
}  // namespace mcnr::test
