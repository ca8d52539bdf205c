/*
 * Turns measured values into 32-bit result masks and masks into names. TestVerdict makes one mask
 * per test; Fold joins masks by the mapping's And or Or, with Identity as the neutral start, and
 * IsBetterAdapter ranks two folded masks by the same operation. OverwriteMask takes a mask from
 * the "Dynamic" profile instead of a measurement. No state is kept here; only OverwriteMask can
 * change the model.
 */
#include "config/ResultMapping.h"

#include <bit>
#include <cmath>

namespace QRVNativeInternal {

namespace {

// NaN satisfies no bound that is present.
bool Satisfied(const ThresholdRange& range, double value) {
    if (range.HasLow && !(value >= range.Low)) return false;
    // The upper bound is exclusive: with Low 10 and High 20, 10 passes and 20 fails, so adjoining
    // ranges never share a value.
    if (range.HasHigh && !(value < range.High)) return false;
    return true;
}

bool HasBound(const ThresholdRange& range) { return range.HasLow || range.HasHigh; }

// Highest bit from MaxBit down to 0 that is set in the mask, or -1.
int HighestNamedBit(const ResultMapping& mapping, uint32_t mask) {
    // Capped at 31 because shifting a 32-bit one by 32 or more is undefined.
    for (int b = static_cast<int>(mapping.MaxBit < 32 ? mapping.MaxBit : 31); b >= 0; --b)
        if (mask & (1u << b)) return b;
    return -1;
}

}  // namespace

uint32_t TestVerdict(const TestSpec& test, double value) {
    uint32_t verdict = 0;
    // A range without bounds adds neither mask, so a test with no bounds at all yields 0.
    if (HasBound(test.Limits))
        verdict = Satisfied(test.Limits, value) ? test.Limits.PassedMask : test.Limits.FailedMask;
    for (const ThresholdRange& region : test.Regions) {
        if (!HasBound(region)) continue;
        verdict |= Satisfied(region, value) ? region.PassedMask : region.FailedMask;
    }
    return verdict;
}

uint32_t Identity(const ResultMapping& mapping) {
    return mapping.Operation == ResultOperation::Or ? 0u : 0xFFFFFFFFu;
}

// Once the accumulator holds this value, no further Fold can change it.
uint32_t AbsorbingValue(const ResultMapping& mapping) {
    return mapping.Operation == ResultOperation::Or ? 0xFFFFFFFFu : 0u;
}

uint32_t Fold(const ResultMapping& mapping, uint32_t accumulator, uint32_t mask) {
    return mapping.Operation == ResultOperation::Or ? (accumulator | mask) : (accumulator & mask);
}

bool IsBetterAdapter(const ResultMapping& mapping, uint32_t candidateMask, double candidateScore,
                     uint32_t bestMask, double bestScore) {
    // Under Or fewer set bits win: candidate 0b1000 beats best 0b0011. Under And the higher top
    // bit within MaxBit wins. Equal score on a tie keeps the current best.
    if (mapping.Operation == ResultOperation::Or) {
        const int candidateBits = std::popcount(candidateMask);
        const int bestBits = std::popcount(bestMask);
        return bestBits > candidateBits || (bestBits == candidateBits && candidateScore > bestScore);
    }
    const int candidateTop = HighestNamedBit(mapping, candidateMask);
    const int bestTop = HighestNamedBit(mapping, bestMask);
    return candidateTop > bestTop || (candidateTop == bestTop && candidateScore > bestScore);
}

OverwriteResult OverwriteMask(ConfigurationModel& model, std::u16string_view groupType,
                              std::u16string_view deviceName) {
    const TestOverwrite* chosen = nullptr;
    for (const TestOverwrite& overwrite : model.Overwrites) {
        // An empty DeviceName would be found in every device name, so it is skipped.
        if (overwrite.Group != groupType || overwrite.DeviceName.empty()) continue;
        if (deviceName.find(overwrite.DeviceName) == std::u16string_view::npos) continue;
        // The longest matching name wins; among equal lengths the first stays.
        if (chosen == nullptr || overwrite.DeviceName.size() > chosen->DeviceName.size()) chosen = &overwrite;
    }
    if (chosen == nullptr) return {};
    uint32_t m = 0;
    if (ProfileSpec* dynamic = FindProfile(model, u"Dynamic")) {
        auto [entry, inserted] = dynamic->Mapping.MaskByName.emplace(chosen->Result, 0u);
        m = entry->second;
    }
    // Fills in all bits below a single-bit mask: 4 gives 3 | 4 = 7. With m = 0 the unsigned
    // subtraction wraps and every bit is set.
    return {true, (m - 1) | m};
}

WideText ResultName(const ResultMapping& mapping, uint32_t mask) {
    // An exact value name takes precedence over names joined from bits.
    if (auto named = mapping.NameByValue.find(mask); named != mapping.NameByValue.end()) return named->second;
    WideText result;
    for (uint32_t b = 0; b <= mapping.MaxBit && b < 32; ++b) {
        if (!(mask & (1u << b))) continue;
        const WideText name = b < mapping.BitNames.size() ? mapping.BitNames[b] : WideText();
        // Prepending puts the highest bit first: mask 5 with bit 0 "A" and bit 2 "C" gives "C|A".
        result = result.empty() ? name : name + u"|" + result;
    }
    return result;
}

WideText HighestResultName(const ResultMapping& mapping, uint32_t mask) {
    if (mask == 0) return ResultName(mapping, 0);
    const int top = HighestNamedBit(mapping, mask);
    // A mask with bits only above MaxBit has no top bit here and is looked up as bit 31.
    return ResultName(mapping, top < 0 ? 0x80000000u : (1u << top));
}

std::optional<WideText> GpuDeviceName(const ConfigurationModel& model, uint32_t vendorId, uint32_t deviceId,
                                      uint32_t revision) {
    for (const GpuNameMapping& mapping : model.GpuNameMappings)
        if (static_cast<uint32_t>(mapping.VendorId) == vendorId && static_cast<uint32_t>(mapping.DeviceId) == deviceId &&
            static_cast<uint32_t>(mapping.RevisionId) == revision)
            return mapping.DeviceName;
    return std::nullopt;
}

}  // namespace QRVNativeInternal
