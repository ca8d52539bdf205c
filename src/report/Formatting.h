// Numbers, quantities, byte sizes, feature levels, tiers and processor flags as text.
#pragma once

#include <cstdint>

#include "framework/InstrumentRegistry.h"
#include "base/Text.h"

namespace QRVNativeInternal {

// "%f" with trailing zeros trimmed to one: 1.5, 12.0, 0.0.
WideText FormatNumber(double value);
// Two decimals and the unit's text for the largest fitting step: 2.50GPixels/sec.
WideText FormatQuantity(UnitKind unit, double value);
// 512 Bytes; 1.5 KiB (1536 Bytes).
WideText FormatByteSize(uint64_t bytes);
WideText DecimalText(uint64_t value);

const char16_t* FeatureLevelName(uint32_t code);
const char16_t* ResourceBindingTierName(uint32_t tier);
const char16_t* TiledResourcesTierName(uint32_t tier);
const char16_t* ResourceHeapTierName(uint32_t tier);
WideText CpuFlagsText(uint32_t flags);
WideText SimdText(uint32_t bits);

// The current time as 2020-05-05T14:03:09Z.
WideText UtcTimestamp();

}  // namespace QRVNativeInternal
