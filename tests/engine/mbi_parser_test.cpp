#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/engine/mbi_fmt_def.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/mbi_parser.h"
#include "support/backend_test.h"
#include "support/guarded_buffer.h"
#include "support/guarded_field.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

constexpr uint32_t kRecordBytes = 4;
constexpr uint32_t kPadding = 3;       // Vectors after each row of a field.
constexpr uint32_t kGuardVectors = 3;  // After the padding of the field's last row.

// Records that end on a guard page, `misalignment` bytes after an aligned address.
class GuardedRecords {
 public:
  GuardedRecords(uint32_t size, uint32_t misalignment, uint32_t seed)
      : memory_{size + misalignment, seed}, records_{memory_.data() + misalignment}, size_{size} {}

  uint32_t word(size_t index) const {
    uint32_t word;
    std::memcpy(&word, records_ + kRecordBytes * index, sizeof word);
    return word;
  }
  void set_word(size_t index, uint32_t word) {
    std::memcpy(records_ + kRecordBytes * index, &word, sizeof word);
  }

  // Motion info of a format over these records, with `mbi_size` bytes.
  void init_mbi(mbi_t* mbi, int32_t fmt, uint32_t mv_width, uint32_t mv_height,
                uint32_t mbi_size) const {
    buf_desc_t buf;
    buf_desc_init(&buf, -1, records_, size_, 0, 0);
    const mbi_fmt_desc_t desc{
        .fmt = fmt, .mv_width = mv_width, .mv_height = mv_height, .mbi_size = mbi_size};
    ASSERT_EQ(mbi_init(mbi, &desc, &buf), 0);
  }

 private:
  GuardedBuffer memory_;
  uint8_t* records_;
  uint32_t size_;
};

// A field whose stride leaves padding after each row, and guard vectors after the last row's.
GuardedField padded_field(uint32_t width, uint32_t height, uint32_t seed) {
  return {width, height, width + kPadding, kPadding + kGuardVectors, seed};
}

// x is the low byte of the 9-bit mv_x; y the 7-bit mv_y of bits 9-15.
mv_t plain_vector(uint32_t word) {
  const int mv_y = word >> 9 & 0x7f;
  return {.x = static_cast<int8_t>(word & 0xff),
          .y = static_cast<int8_t>(mv_y >= 64 ? mv_y - 128 : mv_y)};
}

// Rows 2b and 2b + 1 of column c come from records 2c and 2c + 1 of line pair b, which begins
// four records for every 16 pixels of the frame's width after the one before. A unit that lies
// beyond the line pair repeats the one to its left.
std::vector<uint8_t> plain_field(const GuardedRecords& records, const GuardedField& field,
                                 uint32_t frame_width, std::vector<uint8_t> expected) {
  const uint32_t skip = 4 * ((frame_width + 15) / 16);
  const mv_field_t& f = field.field;
  for (uint32_t j = 0; j < f.height; ++j) {
    for (uint32_t i = 0; i < f.width; ++i) {
      const uint32_t c = 2 * i < skip ? i : i - 2;
      const mv_t mv = plain_vector(records.word(size_t{j / 2} * skip + 2 * c + j % 2));
      std::memcpy(&expected[sizeof(mv_t) * (i + size_t{j} * f.elem_stride)], &mv, sizeof mv);
    }
  }
  return expected;
}

using MbiParser = BackendTest;
INSTANTIATE_FOR_BACKENDS(MbiParser);

// Grids on both sides of every back end's step, over frames whose line pairs are exactly as wide
// as the grid and frames whose line pairs end one unit of 16 pixels before the grid does.
TEST_P(MbiParser, EqualsItsFormula) {
  constexpr uint32_t kMaxWidth = 72;
  for (uint32_t width = 4; width <= kMaxWidth; width += 4) {
    for (const uint32_t frame_width : {8 * width, 8 * width - 16}) {
      for (const uint32_t height : {0u, 4u, 12u}) {
        const uint32_t seed = width * 64 + height + frame_width % 16;
        SCOPED_TRACE(testing::Message() << width << "x" << height << " for frame width "
                                        << frame_width << ", seed " << seed);
        const uint32_t size = kRecordBytes * width * height;
        GuardedRecords records{size, seed % 4, seed};
        mbi_t mbi;
        records.init_mbi(&mbi, height % 8 ? MBI_FMT_OFE_DUNE_8x8_MV : MBI_FMT_OFE_DUNE_8x8, width,
                         height, size);
        GuardedField field = padded_field(width, height, seed + 1);
        const std::vector<uint8_t> expected =
            plain_field(records, field, frame_width, field.bytes());

        ASSERT_EQ(mbi_parser_process(&mbi, &field.field, frame_width), 0);
        ASSERT_EQ(field.bytes(), expected);
      }
    }
  }
}

TEST_P(MbiParser, KnownRecords) {
  const struct {
    uint32_t word;
    mv_t mv;
  } cases[] = {
      {0x000001ff, {-1, 0}},   // mv_x -1
      {0x00000100, {0, 0}},    // mv_x -256 keeps its low byte
      {0x0000007f, {127, 0}},  //
      {0x80007e00, {0, 63}},   // the confidence bit is not read
      {0x00008000, {0, -64}},  //
      {0x7fff0000, {0, 0}},    // nor the reserved bits
  };
  constexpr uint32_t kWidth = 4;
  GuardedRecords records{kRecordBytes * kWidth * kWidth, 0, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    for (uint32_t i = 0; i < kWidth * kWidth; ++i) records.set_word(i, c.word);
    mbi_t mbi;
    records.init_mbi(&mbi, MBI_FMT_OFE_DUNE_8x8_MV, kWidth, kWidth, 0);
    GuardedField field = padded_field(kWidth, kWidth, 2);
    ASSERT_EQ(mbi_parser_process(&mbi, &field.field, 8 * kWidth), 0);
    EXPECT_EQ(field.field.ptr[0].x, c.mv.x);
    EXPECT_EQ(field.field.ptr[0].y, c.mv.y);
  }
}

TEST(MbiParserChecks, RefusesWhatItCannotRead) {
  // Motion info of 4x4 vectors for a frame 32 pixels wide, unless a case says otherwise.
  const struct {
    const char* name;
    int32_t fmt;
    uint32_t mv_width, mv_height;  // Of the motion info.
    uint32_t field_width, field_height;
    uint32_t frame_width;
    uint32_t buffer_size;
    const char* line;
  } cases[] = {
      {"field narrower", MBI_FMT_OFE_DUNE_8x8_MV, 8, 4, 4, 4, 32, 128,
       "mbi_parser_process: MV field and MBI width/height mismatch\n"},
      {"field lower", MBI_FMT_OFE_DUNE_8x8_MV, 4, 8, 4, 4, 32, 128,
       "mbi_parser_process: MV field and MBI width/height mismatch\n"},
      {"motion estimator", MBI_FMT_KAD_8x8, 4, 4, 4, 4, 32, 64,
       "mbi_parser_process: Received invalid MBI format\n"},
      {"statistics only", MBI_FMT_OFE_DUNE_8x8_STATS, 4, 4, 4, 4, 32, 64,
       "mbi_parser_process: Received invalid MBI format\n"},
      {"two rows", MBI_FMT_OFE_DUNE_8x8_MV, 4, 2, 4, 2, 32, 32,
       "mbi_parser_process_DUNE: MV width and height must be multiples of 4\n"},
      {"six columns", MBI_FMT_OFE_DUNE_8x8_MV, 6, 4, 6, 4, 48, 96,
       "mbi_parser_process_DUNE: MV width and height must be multiples of 4\n"},
      // Its line pairs would step 16 records through a buffer of 4 x 16.
      {"grid too narrow", MBI_FMT_OFE_DUNE_8x8_MV, 4, 4, 4, 4, 64, 64,
       "mbi_parser_process_DUNE: MV width 4 is too narrow for frame width 64\n"},
      // One unit of 16 pixels short: its second line pair would end 16 bytes past the grid.
      {"grid a unit too narrow", MBI_FMT_OFE_DUNE_8x8_MV, 4, 4, 4, 4, 48, 64,
       "mbi_parser_process_DUNE: MV width 4 is too narrow for frame width 48\n"},
      {"buffer smaller than the grid", MBI_FMT_OFE_DUNE_8x8, 4, 4, 4, 4, 32, 63,
       "mbi_parser_process_DUNE: MBI buffer of 63 bytes is smaller than its 4x4 grid\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedRecords records{c.buffer_size, 0, 1};
    // Its size in the format says nothing of the records.
    mbi_t mbi;
    records.init_mbi(&mbi, c.fmt, c.mv_width, c.mv_height, 0);
    GuardedField field = padded_field(c.field_width, c.field_height, 2);
    const std::vector<uint8_t> before = field.bytes();
    LogCapture log;
    EXPECT_EQ(mbi_parser_process(&mbi, &field.field, c.frame_width), 1);
    EXPECT_THAT(log.take(), ElementsAre(c.line));
    EXPECT_EQ(field.bytes(), before);
  }

  GuardedRecords records{64, 0, 1};
  mbi_t mbi;
  records.init_mbi(&mbi, MBI_FMT_OFE_DUNE_8x8_MV, 4, 4, 64);
  GuardedField field = padded_field(4, 4, 2);
  LogCapture log;
  EXPECT_EQ(mbi_parser_process(nullptr, &field.field, 32), 1);
  EXPECT_EQ(mbi_parser_process(&mbi, nullptr, 32), 1);
  EXPECT_THAT(log.take(),
              ElementsAre("mbi_parser_process: Null arg\n", "mbi_parser_process: Null arg\n"));
}

}  // namespace
}  // namespace mcnr::test
