#include "formats.h"

#include "enum_value.h"

#include <iterator>

namespace kompdma {
namespace {

constexpr FormatTraits kTraits[] = {
    // type, luma, chroma, sample bytes, moved linear, moved in KOMP
    {eDmaFmtType_RawData, true, false, 1, true, false},  // RawData
    {eDmaFmtType_8Bit, true, true, 1, true, true},       // NV12
    {eDmaFmtType_8Bit, true, false, 1, true, true},      // NV12_Y
    {eDmaFmtType_8Bit, false, true, 1, true, true},      // NV12_UV
    {eDmaFmtType_10Bit, true, true, 2, false, false},    // P010
    {eDmaFmtType_10Bit, true, false, 2, false, false},   // P010_Y
    {eDmaFmtType_10Bit, false, true, 2, false, false},   // P010_UV
    {eDmaFmtType_10Bit, true, true, 2, false, false},    // TP10
    {eDmaFmtType_10Bit, true, false, 2, false, false},   // TP10_Y
    {eDmaFmtType_10Bit, false, true, 2, false, false},   // TP10_UV
    {eDmaFmtType_8Bit, true, true, 1, false, false},     // NV124R
    {eDmaFmtType_8Bit, true, false, 1, false, false},    // NV124R_Y
    {eDmaFmtType_8Bit, false, true, 1, false, false},    // NV124R_UV
};
static_assert(std::size(kTraits) == eDmaFmt_Invalid);

}  // namespace

const FormatTraits* traits_of(int code) {
  return code >= 0 && static_cast<size_t>(code) < std::size(kTraits) ? &kTraits[code] : nullptr;
}

}  // namespace kompdma

t_eDmaFmt_Type eDmaWrapper_GetFmtType(t_eDmaFmt format) {
  const kompdma::FormatTraits* traits = kompdma::traits_of(platform::enum_value(format));
  return traits ? traits->type : eDmaFmtType_Invalid;
}
