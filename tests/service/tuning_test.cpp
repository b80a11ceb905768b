/*
 * Checks the table of tunables that the service copies out, and the record buffers through which
 * tunings reach an instance. Such a buffer is a run of 32-bit words: a record count, then for each
 * record an ID, a length in words and that many values. The Tuning tests send buffers through
 * apply() and read the outcome straight from the instance's adv_tunings, while LogCapture holds
 * the messages to their exact text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/service/vpp_svc_mcnr.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/handle.h"
#include "service/service_fixtures.h"
#include "support/log_capture.h"

namespace mcnr::test {
namespace {

using testing::ElementsAre;

// Twelve rows of 220 bytes: a 200-byte name, the ID, a type byte with three zero bytes, then
// minimum, maximum and count.
constexpr size_t kTableBytes = 2640;

TEST(TuningTable, IsCopiedOutWholeAsTheFormatHasIt) {
  unsigned int num = 0;
  vpp_svc_get_num_tuning_params_mcnr(&num);
  EXPECT_EQ(num, 12u);

  // The extra byte keeps its 0xee only if the copy stops exactly at the table's end.
  std::vector<uint8_t> bytes(kTableBytes + 1, 0xee);
  EXPECT_EQ(vpp_svc_get_tuning_params_mcnr(bytes.data(), kTableBytes - 1), PLX_EINVALID);
  EXPECT_EQ(vpp_svc_get_tuning_params_mcnr(bytes.data(), -1), PLX_EINVALID);
  EXPECT_EQ(bytes[0], 0xee);
  EXPECT_EQ(vpp_svc_get_tuning_params_mcnr(nullptr, kTableBytes), PLX_EBADPARM);
  ASSERT_EQ(vpp_svc_get_tuning_params_mcnr(bytes.data(), kTableBytes), 0);
  EXPECT_EQ(bytes[kTableBytes], 0xee);

  // Rows of type 0 have bounds in 1/65536 steps: 0x1999 is just under 0.1 and 0xA0000 is 10.
  const struct {
    const char* name;
    uint8_t type;
    uint32_t min;
    uint32_t max;
    uint32_t count;
  } kRows[] = {
      {"MCNRTUNE_GAUSSVAR_SOFTMAX", 1, 1, 5000, 1},
      {"MCNRTUNE_GAUSSVAR_SOFTMIN", 1, 1, 5000, 1},
      {"MCNRTUNE_GAUSSVAR_GAIN", 0, 0x1999, 0xA0000, 1},
      {"MCNRTUNE_LUMABLEND_SOFTMAX", 1, 0, 640, 1},
      {"MCNRTUNE_LUMABLEND_SOFTMIN", 1, 0, 640, 1},
      {"MCNRTUNE_LUMABLEND_GAIN", 0, 0x1999, 0xA0000, 1},
      {"MCNRTUNE_CHROMABLEND_SOFTMAX", 1, 0, 640, 1},
      {"MCNRTUNE_CHROMABLEND_SOFTMIN", 1, 0, 640, 1},
      {"MCNRTUNE_CHROMABLEND_GAIN", 0, 0x1999, 0xA0000, 1},
      {"MCNRTUNE_AUTO_NOISE_THRES", 1, 0, 255, 1},
      {"MCNRTUNE_AUTO_NOISE_LEVELS", 1, 0, 255, 4},
      {"MCNRTUNE_AUTO_HL_CTRLS", 1, 0, 100, 5},
  };
  const auto word = [&](size_t offset) {
    uint32_t value;
    std::memcpy(&value, &bytes[offset], sizeof value);
    return value;
  };
  for (uint32_t i = 0; i < 12; ++i) {
    const size_t row = i * 220;
    char name[200];
    std::memcpy(name, &bytes[row], sizeof name);
    EXPECT_EQ(std::string(name), kRows[i].name);
    // Comparing all 200 bytes shows that the name is padded with zeros to the end of its field.
    EXPECT_EQ(std::string(name, 200), std::string(kRows[i].name).append(200 - strlen(name), '\0'));
    EXPECT_EQ(word(row + 200), i);
    EXPECT_EQ(bytes[row + 204], kRows[i].type);
    EXPECT_EQ(bytes[row + 205] | bytes[row + 206] | bytes[row + 207], 0);
    EXPECT_EQ(word(row + 208), kRows[i].min);
    EXPECT_EQ(word(row + 212), kRows[i].max);
    EXPECT_EQ(word(row + 216), kRows[i].count);
  }
}

class Tuning : public testing::Test {
 protected:
  // A negative size stands for the whole vector, so a test of a negative size has to call the
  // entry point itself. A smaller size cuts the buffer short while the words behind it stay in
  // memory.
  PLXResult apply(std::vector<uint32_t> words, int bytes = -1) {
    return vpp_svc_apply_tuning_params_frombuff_mcnr(
        instance_.hndl, words.data(), bytes < 0 ? static_cast<int>(words.size() * 4) : bytes);
  }
  vpp_svc_mcnr_adv_tunings_t& tunings() { return to_instance(instance_.hndl)->adv_tunings; }

  // No test here sets scratch buffers or opens it: tunings are stored in an instance that is
  // merely initialised.
  Instance instance_;
};

TEST_F(Tuning, StartsAtTheDefaults) { EXPECT_TRUE(tunings() == default_adv_tunings); }

TEST_F(Tuning, StoresRecordsInBufferOrder) {
  // The high-level points, then the Gaussian gain, then the same gain again: the last one wins.
  EXPECT_EQ(apply({3, 11, 5, 10, 30, 50, 70, 90, 2, 1, 0x18000, 2, 1, 0x1999}), 0);
  EXPECT_THAT(tunings().auto_high_level_ctrls, ElementsAre(10, 30, 50, 70, 90));
  // 0x1999 is 6553, and 6553 / 65536 is exact in a float, so plain equality holds. The earlier
  // 0x18000 would have left 1.5.
  EXPECT_EQ(tunings().gaussvar_gain, 0.0999908447265625f);

  // Values beyond the advertised range are kept, a gain of 0 too.
  EXPECT_EQ(apply({3, 0, 1, 9000, 5, 1, 0, 10, 4, 1, 2, 3, 4}), 0);
  EXPECT_EQ(tunings().gaussvar_softmax, 9000u);
  EXPECT_EQ(tunings().lumablend_gain, 0.0f);
  EXPECT_THAT(tunings().auto_noise_level, ElementsAre(1, 2, 3, 4));
}

// Each case starts with a good record that sets ID 9 to 7. The bad one after it gives ID 10 five
// or three values where it takes four, or uses ID 12, one past the last.
TEST_F(Tuning, RefusesBadRecordsAfterStoringTheOnesBefore) {
  const struct {
    std::vector<uint32_t> words;
    PLXResult result;
    std::string line;
  } kCases[] = {
      {{2, 9, 1, 7, 10, 5, 1, 2, 3, 4, 5},
       PLX_EINVALID,
       "vpp_svc_apply_tuning_params_frombuff_mcnr: MCNRTUNE_AUTO_NOISE_LEVELS contains incorrect "
       "body contents\n"},
      {{2, 9, 1, 7, 10, 3, 1, 2, 3},
       PLX_EINVALID,
       "vpp_svc_apply_tuning_params_frombuff_mcnr: MCNRTUNE_AUTO_NOISE_LEVELS contains incorrect "
       "body contents\n"},
      {{2, 9, 1, 7, 12, 1, 0},
       PLX_EINVALID,
       "vpp_svc_apply_tuning_params_frombuff_mcnr: tunable ID 12 is invalid\n"},
  };
  for (const auto& c : kCases) {
    // Cleared for each case, so that a 7 found afterwards was stored by this very call.
    tunings().auto_noise_thres = 0;
    LogCapture log;
    EXPECT_EQ(apply(c.words), c.result);
    EXPECT_THAT(log.take(), ElementsAre(c.line));
    EXPECT_EQ(tunings().auto_noise_thres, 7u);
  }
}

// A buffer that ends inside a record applies the records before it and succeeds, as stored
// buffers rely on, with a warning.
TEST_F(Tuning, ShortBufferAppliesWhatItHolds) {
  // The count and record 1 take 16 bytes and the head of record 2 another 8, so the 24 bytes end
  // just before its value 8.
  const std::string warning =
      "vpp_svc_apply_tuning_params_frombuff_mcnr: buffer of 24 bytes ends inside record 2 of 3, "
      "which is not applied\n";
  {
    LogCapture log;
    EXPECT_EQ(apply({3, 9, 1, 7, 9, 1, 8}, 24), 0);
    EXPECT_THAT(log.take(), ElementsAre(warning));
    EXPECT_EQ(tunings().auto_noise_thres, 7u);
  }
  // A record whose length would run past the end, also by wrapping around.
  EXPECT_EQ(apply({1, 9, 1, 5}, 15), PLX_EBADPARM);
  // Sixteen bytes hold the count and one three-word record exactly.
  EXPECT_EQ(apply({1, 9, 1, 5}, 16), 0);
  EXPECT_EQ(tunings().auto_noise_thres, 5u);
  // In 32 bits, 0xffffffff words times 4 wraps to -4 bytes, so a plain sum would put the record's
  // end at 24 - 4 = 20, inside the 28 bytes.
  EXPECT_EQ(apply({2, 9, 1, 6, 10, 0xffffffffu, 1}, 28), 0);
  EXPECT_EQ(tunings().auto_noise_thres, 6u);
  // The count decides, not the size: with 0 records announced, the one that follows is ignored and
  // 6 stays.
  EXPECT_EQ(apply({0, 9, 1, 3}), 0);
  EXPECT_EQ(tunings().auto_noise_thres, 6u);
}

TEST_F(Tuning, RefusesMissingArguments) {
  uint32_t words[4] = {1, 9, 1, 5};
  EXPECT_EQ(vpp_svc_apply_tuning_params_frombuff_mcnr(nullptr, words, 16), PLX_EBADPARM);
  EXPECT_EQ(vpp_svc_apply_tuning_params_frombuff_mcnr(instance_.hndl, nullptr, 16), PLX_EBADPARM);
  EXPECT_EQ(vpp_svc_apply_tuning_params_frombuff_mcnr(instance_.hndl, words, -16), PLX_EBADPARM);
}

TEST_F(Tuning, LogsTheStoredValues) {
  // Bit 0 adds the trace lines to the warnings and errors.
  LogCapture log{LogCapture::kWarningsAndErrors | 1};
  EXPECT_EQ(apply({2, 5, 1, 0x10000, 11, 5, 1, 2, 3, 4, 5}), 0);
  const std::string f = "vpp_svc_apply_tuning_params_frombuff_mcnr";
  EXPECT_THAT(log.take(),
              ElementsAre(f + ": Enter\n", f + ": processing tunable with ID 5, Len 1.\n",
                          f + ", lumablend_gain = 1.000000\n",
                          f + ": processing tunable with ID 11, Len 5.\n",
                          f + ", auto_high_level_ctrls = ", "\t(0 = 1) ", "\t(1 = 2) ",
                          "\t(2 = 3) ", "\t(3 = 4) ", "\t(4 = 5) ", "\n", f + ": Exit\n"));
}

}  // namespace
}  // namespace mcnr::test
