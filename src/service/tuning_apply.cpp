// New values for an instance's tunables, from a buffer of records.
#include <mcnr/service/vpp_svc_mcnr.h>

#include <cstdint>

#include "foundation/os/log.h"
#include "service/handle.h"

namespace {

using Tunings = vpp_svc_mcnr_adv_tunings_t;

constexpr int kMinBufferBytes = 16;  // A count and one record of one value.
constexpr uint64_t kWordBytes = sizeof(uint32_t);
constexpr uint64_t kHeaderWords = sizeof(vpp_svc_hdr_t) / kWordBytes;
constexpr float kFixedUnit = 1.0f / 65536.0f;  // 2^-16, exact.

// Where the values of one identifier go: words, or one gain.
struct Target {
  const char* name;
  uint32_t* (*words)(Tunings& tunings);
  float* (*gain)(Tunings& tunings);
};

#define MCNR_WORDS(field)                                 \
  {                                                       \
#field, [](Tunings & t) { return &t.field; }, nullptr \
  }
#define MCNR_ARRAY(field)                                \
  {                                                      \
#field, [](Tunings & t) { return t.field; }, nullptr \
  }
#define MCNR_GAIN(field)                                  \
  {                                                       \
#field, nullptr, [](Tunings & t) { return &t.field; } \
  }

// Indexed by identifier.
constexpr Target kTargets[MCNRTUNE_ID_NUM] = {
    MCNR_WORDS(gaussvar_softmax),    MCNR_WORDS(gaussvar_softmin),
    MCNR_GAIN(gaussvar_gain),        MCNR_WORDS(lumablend_softmax),
    MCNR_WORDS(lumablend_softmin),   MCNR_GAIN(lumablend_gain),
    MCNR_WORDS(chromablend_softmax), MCNR_WORDS(chromablend_softmin),
    MCNR_GAIN(chromablend_gain),     MCNR_WORDS(auto_noise_thres),
    MCNR_ARRAY(auto_noise_level),    MCNR_ARRAY(auto_high_level_ctrls),
};

constexpr const char* kApply = "vpp_svc_apply_tuning_params_frombuff_mcnr";

// Values are stored as they come: the advertised range is advice, and the engine refuses
// strengths it cannot use when they are applied.
void store(uint32_t id, const uint32_t* values, uint32_t count, Tunings& tunings) {
  const Target& target = kTargets[id];
  if (target.gain) {
    float& gain = *target.gain(tunings);
    gain = static_cast<float>(values[0]) * kFixedUnit;
    ZR_LOG_LOW("%s, %s = %f\n", kApply, target.name, static_cast<double>(gain));
    return;
  }
  uint32_t* words = target.words(tunings);
  if (count == 1) {
    words[0] = values[0];
    ZR_LOG_LOW("%s, %s = %d\n", kApply, target.name, words[0]);
    return;
  }
  ZR_LOG_LOW("%s, %s = ", kApply, target.name);
  for (uint32_t i = 0; i < count; ++i) {
    words[i] = values[i];
    ZR_LOG_LOW("\t(%d = %d) ", i, words[i]);
  }
  if (id == MCNRTUNE_AUTO_HL_CTRLS) ZR_LOG_LOW("\n");
}

PLXResult check(uint32_t id, uint32_t count) {
  if (id >= MCNRTUNE_ID_NUM)
    return ZR_FAIL(PLX_EINVALID, "%s: tunable ID %u is invalid\n", kApply, id);
  const t_StVppSvcTuningDef& def = astMcnrTuningParams[id];
  if (count != def.u32Count) {
    return ZR_FAIL(PLX_EINVALID, "%s: %s contains incorrect body contents\n", kApply, def.pcId);
  }
  return PLX_SUCCESS;
}

// Reads the records of a buffer of `bytes` bytes, counted in 64 bits so that no length wraps.
class Records {
 public:
  Records(const uint32_t* words, uint64_t bytes) : words_{words}, bytes_{bytes} {}

  // Whether the record at the current word lies whole inside the buffer.
  bool next_fits() const {
    if ((pos_ + kHeaderWords) * kWordBytes > bytes_) return false;
    return (pos_ + kHeaderWords + count()) * kWordBytes <= bytes_;
  }
  uint32_t id() const { return words_[pos_]; }
  uint32_t count() const { return words_[pos_ + 1]; }
  const uint32_t* values() const { return words_ + pos_ + kHeaderWords; }
  void advance() { pos_ += kHeaderWords + count(); }

 private:
  const uint32_t* words_;
  uint64_t bytes_;
  uint64_t pos_ = 1;  // After the count.
};

PLXResult apply_records(const uint32_t* buffer, int bytes, Tunings& tunings) {
  const uint32_t num = buffer[0];
  Records records{buffer, static_cast<uint64_t>(bytes)};
  for (uint32_t k = 0; k < num; ++k) {
    if (!records.next_fits()) {
      // Stored buffers have always been taken so, with the records before applied.
      ZR_LOG_HIGH("%s: buffer of %d bytes ends inside record %u of %u, which is not applied\n",
                  kApply, bytes, k + 1, num);
      return PLX_SUCCESS;
    }
    ZR_LOG_LOW("%s: processing tunable with ID %u, Len %u.\n", kApply, records.id(),
               records.count());
    if (PLXResult ret = check(records.id(), records.count())) return ret;
    store(records.id(), records.values(), records.count(), tunings);
    records.advance();
  }
  return PLX_SUCCESS;
}

}  // namespace

PLXResult vpp_svc_apply_tuning_params_frombuff_mcnr(vpp_func_hndl_t hndl,
                                                    const unsigned int* pRawBuf, int pRawBufLen) {
  ZR_LOG_LOW("%s: Enter\n", __func__);
  if (!hndl || !pRawBuf || pRawBufLen < kMinBufferBytes) {
    return ZR_FAIL(PLX_EBADPARM, "%s: Invalid input parameters\n", __func__);
  }
  const PLXResult ret = apply_records(pRawBuf, pRawBufLen, to_instance(hndl)->adv_tunings);
  ZR_LOG_LOW("%s: Exit\n", __func__);
  return ret;
}
