// What the configuration document says: properties, profiles with their groups, tests and result
// mappings, test overwrites and GPU name mappings. Reading a second document adds to it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "config/QuantityParser.h"
#include "base/Text.h"

namespace QRVNativeInternal {

enum class ResultOperation : uint32_t { And = 0, Or = 1 };

struct ThresholdRange {
    double Low = 0.0;
    double High = 0.0;
    uint32_t PassedMask = 0;
    uint32_t FailedMask = 0;
    bool HasLow = false;
    bool HasHigh = false;
};

struct TestSpec {
    WideText Name;
    WideText Version;
    ThresholdRange Limits;
    std::vector<ThresholdRange> Regions;
    double RangeOrigin = 0.0;
    double RangeScale = 0.0;
};

struct GroupSpec {
    std::vector<TestSpec> Tests;
    WideText Type;
    bool IsAdapterGroup = false;
};

struct ResultMapping {
    // Names bit `bit` (0 to 31): the bit table takes the later of two names for one bit, the
    // mask-by-name table keeps the first mask of one name.
    void AddBit(uint32_t bit, WideText name);

    ResultOperation Operation = ResultOperation::And;
    uint32_t MaxBit = 0;
    std::vector<WideText> BitNames;
    std::unordered_map<WideText, uint32_t> MaskByName;
    std::unordered_map<uint32_t, WideText> NameByValue;
};

struct ProfileSpec {
    WideText Name;
    std::vector<GroupSpec> Groups;
    ResultMapping Mapping;
};

struct TestOverwrite {
    WideText Group;
    WideText DeviceName;
    WideText Result;
};

struct GpuNameMapping {
    WideText DeviceName;
    int32_t DeviceId = 0;
    int32_t VendorId = 0;
    int32_t RevisionId = 0;
};

struct ConfigurationModel {
    std::unordered_map<WideText, WideText> Properties;
    std::vector<ProfileSpec> Profiles;
    std::vector<TestOverwrite> Overwrites;
    std::vector<GpuNameMapping> GpuNameMappings;
    QuantityParser Parser;

    // Exact, case-sensitive key; null when absent.
    const WideText* FindProperty(std::u16string_view name) const;
};

// First profile whose name equals `name` ignoring case; null when none.
const ProfileSpec* FindProfile(const ConfigurationModel& model, std::u16string_view name);
ProfileSpec* FindProfile(ConfigurationModel& model, std::u16string_view name);

}  // namespace QRVNativeInternal
