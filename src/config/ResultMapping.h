// The result-mask algebra: verdicts, folding, the best adapter, "Dynamic" overwrites, names.
#pragma once

#include <cstdint>
#include <optional>

#include "config/ConfigurationModel.h"

namespace QRVNativeInternal {

uint32_t TestVerdict(const TestSpec& test, double value);
uint32_t Identity(const ResultMapping& mapping);
uint32_t AbsorbingValue(const ResultMapping& mapping);
uint32_t Fold(const ResultMapping& mapping, uint32_t accumulator, uint32_t mask);
bool IsBetterAdapter(const ResultMapping& mapping, uint32_t candidateMask, double candidateScore,
                     uint32_t bestMask, double bestScore);

struct OverwriteResult {
    bool Found = false;
    uint32_t Mask = 0;
};
// May add the overwrite's result name to the "Dynamic" profile's MaskByName.
OverwriteResult OverwriteMask(ConfigurationModel& model, std::u16string_view groupType,
                              std::u16string_view deviceName);

WideText ResultName(const ResultMapping& mapping, uint32_t mask);
WideText HighestResultName(const ResultMapping& mapping, uint32_t mask);

// Device name of the first mapping with these ids, or none.
std::optional<WideText> GpuDeviceName(const ConfigurationModel& model, uint32_t vendorId,
                                      uint32_t deviceId, uint32_t revision);

}  // namespace QRVNativeInternal
