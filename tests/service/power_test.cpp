#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mcnr/platform/syl.h>
#include <mcnr/service/vpp_svc_utils.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/interpose.h"
#include "support/log_capture.h"

INTERPOSE(SYL_power_set, int, (void* client, const SYL_power_request_t* request), (client, request))
INTERPOSE(SYL_power_request, int, (int dsp_mhz, int bus_mhz, int latency_us),
          (dsp_mhz, bus_mhz, latency_us))

namespace mcnr::test {
namespace {

using testing::ElementsAre;

// Keeps the requests sent while it lives, and answers each with the next of `answers` (0 when
// they run out), after checking that the platform accepts it.
class PowerService {
 public:
  explicit PowerService(std::vector<int> answers = {}) : answers_{std::move(answers)} {}

  std::vector<SYL_power_request_t> requests;
  std::vector<void*> clients;

 private:
  std::vector<int> answers_;
  Intercept<SYL_power_set> intercept_{[this](void* client, const SYL_power_request_t* request) {
    EXPECT_EQ(Intercept<SYL_power_set>::real(client, request), 0) << "type " << request->type;
    requests.push_back(*request);
    clients.push_back(client);
    const size_t i = requests.size() - 1;
    return i < answers_.size() ? answers_[i] : 0;
  }};
};

SYL_power_mips_bw_t mips_bw(uint32_t per_thread, uint32_t total, uint64_t bw, uint16_t usage,
                            int32_t latency) {
  return {true, per_thread, total, true, bw, usage, true, latency};
}

void expect_mips_bw(const SYL_power_request_t& request, const SYL_power_mips_bw_t& expected) {
  ASSERT_EQ(request.type, SYL_power_set_mips_bw);
  const SYL_power_mips_bw_t& got = request.mips_bw;
  EXPECT_EQ(got.set_mips, expected.set_mips);
  EXPECT_EQ(got.mipsPerThread, expected.mipsPerThread);
  EXPECT_EQ(got.mipsTotal, expected.mipsTotal);
  EXPECT_EQ(got.set_bus_bw, expected.set_bus_bw);
  EXPECT_EQ(got.bwBytePerSec, expected.bwBytePerSec);
  EXPECT_EQ(got.busbwUsagePercentage, expected.busbwUsagePercentage);
  EXPECT_EQ(got.set_latency, expected.set_latency);
  EXPECT_EQ(got.latency, expected.latency);
}

TEST(PowerInit, VotesTypeUnitsDcvsAndClocksInOrder) {
  PowerService power;
  EXPECT_EQ(initZ9_with_attributes(nullptr, 0, DCVS_ADJUST_UP_DOWN, 1), 0);
  ASSERT_EQ(power.requests.size(), 4u);
  EXPECT_EQ(power.requests[0].type, SYL_power_set_apptype);
  EXPECT_EQ(power.requests[0].apptype, uint32_t{SYL_POWER_COMPUTE_CLIENT_CLASS});
  EXPECT_EQ(power.requests[1].type, SYL_power_set_ZSU);
  EXPECT_TRUE(power.requests[1].zsu.power_up);
  EXPECT_EQ(power.requests[2].type, SYL_power_set_DCVS);
  EXPECT_TRUE(power.requests[2].dcvs.dcvs_enable);
  EXPECT_EQ(power.requests[2].dcvs.dcvs_option, SYL_DCVS_ADJUST_UP_DOWN);
  expect_mips_bw(power.requests[3], mips_bw(800, 1600, 4000000000, 50, 1000));
  EXPECT_THAT(power.clients, ElementsAre(nullptr, nullptr, nullptr, nullptr));
}

TEST(PowerInit, DerivesTheVoteFromTheAttributes) {
  const struct {
    std::vector<pwrLib_Attribute> attributes;
    SYL_power_mips_bw_t vote;
  } kCases[] = {
      {{{MINIMUM_DSP_MHZ, 600}, {DSP_MCPS_PER_THREAD, 300}},
       mips_bw(300, 600, 4000000000, 50, 1000)},
      {{{DSP_TOTAL_MCPS, 900}}, mips_bw(900, 900, 4000000000, 50, 1000)},
      // A 0 keeps the default; a peak bandwidth alone keeps the default usage.
      {{{MINIMUM_DSP_MHZ, 0}, {PEAK_BUS_BANDWIDTH_MBPS, 2000}},
       mips_bw(800, 1600, 2000000000, 50, 1000)},
      {{{PEAK_BUS_BANDWIDTH_MBPS, 0}, {BUS_USAGE_PERCENT, 80}},
       mips_bw(800, 1600, 8000000000, 80, 1000)},
      {{{MINIMUM_BUS_MHZ, 100}, {LATENCY_TOLERANCE, 0}}, mips_bw(800, 1600, 1600000000, 50, 1)},
      {{{LATENCY_TOLERANCE, 300}, {LATENCY_TOLERANCE, -5}, {MINIMUM_DSP_MHZ, -1}},
       mips_bw(800, 1600, 4000000000, 50, 300)},
      // The largest values: doubled and multiplied without wrapping.
      {{{MINIMUM_DSP_MHZ, INT32_MAX}, {MINIMUM_BUS_MHZ, 0x10000000}},
       mips_bw(INT32_MAX, 2u * INT32_MAX, 16ull * 0x10000000 * 1000000, 50, 1000)},
  };
  for (const auto& c : kCases) {
    PowerService power;
    EXPECT_EQ(initZ9_with_attributes(c.attributes.data(), static_cast<int>(c.attributes.size()),
                                     DCVS_OFF, 0),
              0);
    ASSERT_EQ(power.requests.size(), 3u);
    EXPECT_FALSE(power.requests[1].dcvs.dcvs_enable);
    EXPECT_EQ(power.requests[1].dcvs.dcvs_option, SYL_DCVS_ADJUST_ONLY_UP);
    expect_mips_bw(power.requests[2], c.vote);
  }
}

TEST(PowerInit, StopsAtAnUnsupportedAttributeOrARefusedRequest) {
  {
    PowerService power;
    LogCapture log{LogCapture::kWarningsAndErrors | 1};
    const pwrLib_Attribute attributes[] = {{MINIMUM_DSP_MHZ, 600}, {CLOCK_PRESET_MODE, 1}};
    EXPECT_EQ(initZ9_with_attributes(attributes, 2, DCVS_ADJUST_ONLY_UP, 1), PLX_EUNSUPPORTED);
    EXPECT_EQ(power.requests.size(), 3u);
    std::vector<std::string> lines = log.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Unsupported attribute ID 3 \n");
  }
  {
    PowerService power{{5, 9}};  // Application type and DCVS refused.
    EXPECT_EQ(initZ9_with_attributes(nullptr, 0, DCVS_ADJUST_ONLY_UP, 0), 9);
    EXPECT_EQ(power.requests.size(), 2u);
  }
}

TEST(PowerDeinit, WithdrawsTheClocksAndReleasesTheUnits) {
  PowerService power;
  int clock_requests = 0;
  const Intercept<SYL_power_request> refuse{[&](int dsp, int bus, int latency) {
    EXPECT_EQ(Intercept<SYL_power_request>::real(dsp, bus, latency), 0);
    EXPECT_EQ(dsp + bus, 0);
    EXPECT_EQ(latency, -1);
    ++clock_requests;
    return 7;
  }};
  EXPECT_EQ(deinitZ9(1), 7);
  EXPECT_EQ(clock_requests, 1);
  ASSERT_EQ(power.requests.size(), 1u);
  EXPECT_EQ(power.requests[0].type, SYL_power_set_ZSU);
  EXPECT_FALSE(power.requests[0].zsu.power_up);

  EXPECT_EQ(deinitZ9(0), 7);  // The units stay powered.
  EXPECT_EQ(clock_requests, 2);
  EXPECT_EQ(power.requests.size(), 1u);
}

TEST(PowerVotes, FillTheirRequests) {
  void* const client = reinterpret_cast<void*>(0x1234);
  PowerService power;
  EXPECT_EQ(vote_z9_mcps_bw_latency(client, 100, 200, 3000, 40, 50), 0);
  EXPECT_EQ(vote_z9_latency(client, 70), 0);
  EXPECT_EQ(vote_zsu_en(client, 0), 0);
  EXPECT_EQ(vote_z9_dcvs_v1(client, 1, SYL_DCVS_ADJUST_ONLY_UP), 0);
  EXPECT_EQ(vote_z9_dcvs_v2(client, 1, 0, SYL_DCVS_V2_DUTY_CYCLE_MODE, 0, 6, 2, 7), 0);
  EXPECT_EQ(vote_z9_dcvs_v2(client, 0, 25, SYL_DCVS_V2_ADJUST_UP_DOWN, 1, 6, 2, 7), 0);
  EXPECT_EQ(vote_dma_clk_bw(client, 0, 5, 0), 0);
  EXPECT_EQ(vote_remove_sleep_latency(), 0);
  const auto& r = power.requests;
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0].type, SYL_power_set_apptype);
  expect_mips_bw(r[1], mips_bw(100, 200, 3000, 40, 50));
  expect_mips_bw(r[2], {false, 0, 0, false, 0, 0, true, 70});
  EXPECT_EQ(r[3].type, SYL_power_set_ZSU);
  EXPECT_FALSE(r[3].zsu.power_up);
  EXPECT_EQ(r[4].type, SYL_power_set_DCVS);
  EXPECT_TRUE(r[4].dcvs.dcvs_enable);

  // Only the enable and the option.
  const SYL_power_dcvs_v2_t& bare = r[5].dcvs_v2;
  EXPECT_TRUE(bare.dcvs_enable);
  EXPECT_EQ(bare.dcvs_option, SYL_DCVS_V2_DUTY_CYCLE_MODE);
  EXPECT_FALSE(bare.set_latency || bare.set_dcvs_params);
  EXPECT_EQ(bare.latency + bare.dcvs_params.target_corner + bare.dcvs_params.min_corner +
                bare.dcvs_params.max_corner,
            0u);
  EXPECT_TRUE(r[6].dcvs_v2.set_latency);
  EXPECT_EQ(r[6].dcvs_v2.latency, 25u);
  EXPECT_TRUE(r[6].dcvs_v2.set_dcvs_params);
  EXPECT_EQ(r[6].dcvs_v2.dcvs_params.target_corner, 6);
  EXPECT_EQ(r[6].dcvs_v2.dcvs_params.min_corner, 2);
  EXPECT_EQ(r[6].dcvs_v2.dcvs_params.max_corner, 7);

  EXPECT_EQ(r[7].type, SYL_power_set_pixss);
  EXPECT_FALSE(r[7].pixss.set_clk);
  EXPECT_FALSE(r[7].pixss.dma_ext.set_bus_bw);
  EXPECT_TRUE(r[7].pixss.dma_int.set_bus_bw);
  EXPECT_EQ(r[7].pixss.dma_int.bwBytePerSec, 5u);
  EXPECT_EQ(r[7].pixss.dma_int.busbwUsagePercentage, 100);
  EXPECT_FALSE(r[7].pixss.hcp_int.set_bus_bw);
  EXPECT_EQ(r[8].dcvs_v2.dcvs_option, SYL_DCVS_V2_POWER_SAVER_MODE);
  EXPECT_FALSE(r[8].dcvs_v2.set_dcvs_params);
  EXPECT_THAT(power.clients,
              ElementsAre(client, client, client, client, client, client, client, client, nullptr));
}

TEST(PowerVotes, AskForTheCornerOfTheVote) {
  const struct {
    vpp_svc_dcvs_vcorner_t vote;
    uint8_t corner;
  } kCases[] = {{DCVS_VCORNER_NOM, SYL_DCVS_VCORNER_NOM},
                {DCVS_VCORNER_SVS2, SYL_DCVS_VCORNER_SVS2},
                {DCVS_VCORNER_DISABLE, SYL_DCVS_VCORNER_TURBO_PLUS},
                {9, SYL_DCVS_VCORNER_TURBO_PLUS}};
  for (const auto& c : kCases) {
    PowerService power;
    EXPECT_EQ(vote_by_vcorner(nullptr, c.vote), 0);
    ASSERT_EQ(power.requests.size(), 1u);
    const SYL_power_dcvs_v2_t& dcvs = power.requests[0].dcvs_v2;
    EXPECT_FALSE(dcvs.dcvs_enable);
    EXPECT_EQ(dcvs.dcvs_option, SYL_DCVS_V2_PERFORMANCE_MODE);
    EXPECT_EQ(dcvs.dcvs_params.target_corner, c.corner) << c.vote;
    EXPECT_EQ(dcvs.dcvs_params.min_corner + dcvs.dcvs_params.max_corner, 0);
  }
}

// Each vote has its own answer to a refusal.
TEST(PowerVotes, ReportRefusals) {
  const struct {
    const char* vote;
    std::vector<int> answers;
    PLXResult (*call)();
    PLXResult result;
  } kCases[] = {
      {"mcps_bw",
       {0, 6},
       [] { return vote_z9_mcps_bw_latency(nullptr, 1, 2, 3, 4, 5); },
       PLX_EFAILED},
      {"mcps_bw apptype",
       {6, 0},
       [] { return vote_z9_mcps_bw_latency(nullptr, 1, 2, 3, 4, 5); },
       6},
      {"latency", {6}, [] { return vote_z9_latency(nullptr, 1); }, PLX_EFAILED},
      {"zsu", {6}, [] { return vote_zsu_en(nullptr, 1); }, 6},
      {"dcvs_v1", {6}, [] { return vote_z9_dcvs_v1(nullptr, 1, 1); }, PLX_EFAILED},
      {"dcvs_v2", {6}, [] { return vote_z9_dcvs_v2(nullptr, 1, 0, 1, 0, 0, 0, 0); }, PLX_EFAILED},
      {"vcorner", {6}, [] { return vote_by_vcorner(nullptr, DCVS_VCORNER_NOM); }, 1},
      {"dma", {6}, [] { return vote_dma_clk_bw(nullptr, 1, 2, 3); }, 6},
      {"sleep", {6}, [] { return vote_remove_sleep_latency(); }, PLX_EFAILED},
  };
  for (const auto& c : kCases) {
    PowerService power{c.answers};
    EXPECT_EQ(c.call(), c.result) << c.vote;
  }
}

// 65636 percent would wrap to 100 in the request's 16 bits.
TEST(PowerVotes, AUsageBeyondSixteenBitsIsRefusedNotWrapped) {
  constexpr uint32_t kWrapsTo100 = 65636;
  EXPECT_EQ(vote_z9_mcps_bw_latency(nullptr, 1, 2, 3, kWrapsTo100, 5), PLX_EFAILED);
  const pwrLib_Attribute attributes[] = {{BUS_USAGE_PERCENT, kWrapsTo100}};
  EXPECT_NE(initZ9_with_attributes(attributes, 1, DCVS_OFF, 0), PLX_SUCCESS);
}

// 0x101 would wrap to a valid option or corner in the request's byte.
TEST(PowerVotes, AnOptionOrCornerBeyondItsByteIsRefusedNotWrapped) {
  constexpr uint32_t kWrapsTo1 = 0x101;
  constexpr uint32_t kUpDown = SYL_DCVS_V2_ADJUST_UP_DOWN;
  EXPECT_EQ(vote_z9_dcvs_v1(nullptr, 1, kWrapsTo1), PLX_EFAILED);
  EXPECT_EQ(vote_z9_dcvs_v2(nullptr, 1, 0, kWrapsTo1, 0, 0, 0, 0), PLX_EFAILED);
  EXPECT_EQ(vote_z9_dcvs_v2(nullptr, 1, 0, kUpDown, 1, kWrapsTo1, 0, 0), PLX_EFAILED);
  EXPECT_EQ(vote_z9_dcvs_v2(nullptr, 1, 0, kUpDown, 1, 0, kWrapsTo1, 0), PLX_EFAILED);
  EXPECT_EQ(vote_z9_dcvs_v2(nullptr, 1, 0, kUpDown, 1, 0, 0, kWrapsTo1), PLX_EFAILED);
}

TEST(PowerService, RefusesMalformedRequests) {
  const auto request = [](SYL_power_request_type_t type, auto fill) {
    SYL_power_request_t r{};
    r.type = type;
    fill(r);
    return r;
  };
  const SYL_power_request_t kMalformed[] = {
      request(static_cast<SYL_power_request_type_t>(4), [](auto&) {}),
      // Types beyond every enumerator, as a C caller may store them.
      request(SYL_power_set_mips_bw, [](auto& r) { std::memset(&r.type, 0x63, sizeof r.type); }),
      request(SYL_power_set_mips_bw, [](auto& r) { std::memset(&r.type, 0xff, sizeof r.type); }),
      request(SYL_power_set_apptype, [](auto& r) { r.apptype = 1; }),
      request(SYL_power_set_mips_bw,
              [](auto& r) { r.mips_bw = {true, 1, 1, true, 1, 101, false, 0}; }),
      request(SYL_power_set_mips_bw,
              [](auto& r) { r.mips_bw = {.set_latency = true, .latency = -1}; }),
      request(SYL_power_set_DCVS, [](auto& r) { r.dcvs.dcvs_option = 3; }),
      request(SYL_power_set_DCVS_v2, [](auto& r) { r.dcvs_v2.dcvs_option = 3; }),
      request(SYL_power_set_DCVS_v2,
              [](auto& r) {
                r.dcvs_v2 = {.dcvs_option = SYL_DCVS_V2_PERFORMANCE_MODE, .set_dcvs_params = true};
                r.dcvs_v2.dcvs_params.target_corner = 8;
              }),
      request(SYL_power_set_pixss, [](auto& r) { r.pixss.freqMatch = 1; }),
      request(SYL_power_set_pixss,
              [](auto& r) {
                r.pixss.hcp_ext = {true, 1, 200};
              }),
  };
  for (const SYL_power_request_t& malformed : kMalformed) {
    int type;
    std::memcpy(&type, &malformed.type, sizeof type);
    EXPECT_EQ(SYL_power_set(nullptr, &malformed), -1) << "type " << type;
  }
  EXPECT_EQ(SYL_power_set(nullptr, nullptr), -1);
  EXPECT_EQ(SYL_power_request(-1, 0, 0), -1);
  EXPECT_EQ(SYL_power_request(0, 0, -2), -1);
  EXPECT_EQ(SYL_power_request(800, 250, 1000), 0);
}

}  // namespace
}  // namespace mcnr::test
