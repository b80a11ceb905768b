/*
 * Turns tunables given as text into the words the library takes. The table astMcnrTuningParams
 * supplies the identifier, value count, type and range of each, so the checks in add_record and
 * the list from print_tunings agree. make_tuning_buffer writes the record count and lets
 * add_record append one record per tunable; on an error `words` is left incomplete and must not be
 * used. With no tunables it stays empty, and Filter::start then skips the tuning call.
 */
#include "denoise/tuning.h"

#include <mcnr/service/vpp_svc_mcnr_tuning.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace mcnr::denoise {
namespace {

constexpr std::string_view kPrefix = "MCNRTUNE_";
constexpr double kFixedOne = 1 << 16;  // FIXED16P16_t has 16 fraction bits.

// Only `given` is put in upper case, so `name` must already be. The cast matters because
// std::toupper is undefined for negative char values.
bool same_name(std::string_view given, std::string_view name) {
  if (given.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(given[i])) != name[i]) return false;
  }
  return true;
}

const t_StVppSvcTuningDef* find_tunable(std::string_view name) {
  for (const t_StVppSvcTuningDef& row : astMcnrTuningParams) {
    const std::string_view id = row.pcId;
    if (same_name(name, id) ||
        (id.starts_with(kPrefix) && same_name(name, id.substr(kPrefix.size())))) {
      return &row;
    }
  }
  return nullptr;
}

bool is_fixed(const t_StVppSvcTuningDef& row) {
  return row.eType == VPP_SVC_TUNING_TYPE_FIXED16P16;
}

std::string range(const t_StVppSvcTuningDef& row) {
  char text[64];
  if (is_fixed(row)) {
    std::snprintf(text, sizeof text, "%.4g to %.4g", row.min.FIXED16P16 / kFixedOne,
                  row.max.FIXED16P16 / kFixedOne);
  } else {
    std::snprintf(text, sizeof text, "%u to %u", row.min.U32, row.max.U32);
  }
  return text;
}

// A gain becomes the nearest 16.16 word; the range is that of the words.
bool parse_value(const t_StVppSvcTuningDef& row, const std::string& text, uint32_t* word) {
  if (is_fixed(row)) {
    double value;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return false;
    const double fixed = std::round(value * kFixedOne);
    // For a gain of 1.5 `fixed` is 98304. The test is written as a negation so that NaN, which
    // std::from_chars accepts as "nan", fails it, and it comes before the cast, which is undefined
    // for values beyond 32 bits.
    if (!(fixed >= row.min.FIXED16P16 && fixed <= row.max.FIXED16P16)) return false;
    *word = static_cast<uint32_t>(static_cast<int32_t>(fixed));
    return true;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *word);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size() &&
         *word >= row.min.U32 && *word <= row.max.U32;
}

Error add_record(const Tune& tune, std::vector<uint32_t>* words) {
  const t_StVppSvcTuningDef* row = find_tunable(tune.name);
  if (!row) return "--tune: there is no tunable " + tune.name + "; --list-tunings shows them";
  // Built before the checks because a wrong count and a bad value both return it.
  Error usage =
      std::string{"--tune: "}.append(row->pcId).append(
          row->u32Count == 1 ? " takes one value from "
                             : " takes " + std::to_string(row->u32Count) + " values, each from ") +
      range(*row);
  if (tune.values.size() != row->u32Count) return usage;
  words->insert(words->end(), {row->u32Id, row->u32Count});
  for (const std::string& value : tune.values) {
    // Appends a zero word and parses straight into it; the address is good only until the next
    // append.
    if (!parse_value(*row, value, &words->emplace_back())) return usage;
  }
  return {};
}

}  // namespace

Error make_tuning_buffer(const std::vector<Tune>& tunes, std::vector<uint32_t>* words) {
  words->clear();
  if (tunes.empty()) return {};
  words->push_back(static_cast<uint32_t>(tunes.size()));
  for (const Tune& tune : tunes) {
    if (Error error = add_record(tune, words); !error.empty()) return error;
  }
  return {};
}

void print_tunings(FILE* out) {
  for (const t_StVppSvcTuningDef& row : astMcnrTuningParams) {
    std::fprintf(out, "%-30s %u %-7s %s\n", row.pcId, row.u32Count,
                 row.u32Count == 1 ? "value" : "values", range(row).c_str());
  }
}

}  // namespace mcnr::denoise
