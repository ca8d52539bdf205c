#include "report/Formatting.h"

// Placeholder bodies; the formatting functions are written in their own change.
namespace QRVNativeInternal {

WideText FormatNumber(double) { return {}; }
WideText FormatQuantity(UnitKind, double) { return {}; }
WideText FormatByteSize(uint64_t) { return {}; }
WideText DecimalText(uint64_t value) { return FromAscii(std::to_string(value)); }
const char16_t* FeatureLevelName(uint32_t) { return u"Unknown"; }
const char16_t* ResourceBindingTierName(uint32_t) { return u"Unknown"; }
const char16_t* TiledResourcesTierName(uint32_t) { return u"Unknown"; }
const char16_t* ResourceHeapTierName(uint32_t) { return u"Unknown"; }
WideText CpuFlagsText(uint32_t) { return {}; }
WideText SimdText(uint32_t) { return {}; }
WideText UtcTimestamp() { return {}; }

}  // namespace QRVNativeInternal
