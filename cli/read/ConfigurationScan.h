// What the command needs to know of a configuration document before the library reads it:
// the profile names (the library has no call that lists them), the tests each profile runs
// with their thresholds, and whether the document names a storage test file of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QorvaneCli {

// One threshold range as written: Min/Max of a test, or Start/End of a Region. Absent
// attributes are empty optionals.
struct ScannedRange {
    std::optional<std::string> Low, High, Passed, Failed;
    // The masks of Passed and Failed as the library reads them: from the Result names declared
    // before the range.
    uint32_t PassedMask = 0, FailedMask = 0;
};

struct ScannedTest {
    std::string Name;
    ScannedRange Limits;
    std::vector<ScannedRange> Regions;
    std::optional<std::string> Vendor, Version;  // DriverVersion tests only
};

struct ScannedGroup {
    std::string Type;
    bool IsAdapterGroup = false;
    std::vector<std::string> Tests;
    std::vector<ScannedTest> Details;  // one per entry of Tests, in the same order
};

// A profile's ResultMapping, for naming and explaining verdicts.
struct ScannedMapping {
    bool Or = false;
    std::vector<std::string> BitNames;  // by Bit; a bit without a Result has an empty name
    std::vector<std::pair<std::string, uint32_t>> MaskByName;  // first kept
    std::vector<std::pair<uint32_t, std::string>> NameByValue;  // first kept
    std::unordered_map<std::string, uint32_t> MaskIndex;        // MaskByName, looked up
    int MaxBit = -1;

    uint32_t MaskOf(std::string_view names) const;  // a Passed/Failed list: pieces OR-ed
    std::string NameOf(uint32_t mask) const;        // the library's ResultName
};

struct ScannedProfile {
    std::string Name;
    ScannedMapping Mapping;
    std::vector<ScannedGroup> Groups;

    size_t TestCount() const;
    bool HasTest(std::string_view name) const;
    bool HasAdapterGroup() const;
};

struct ScannedConfiguration {
    // 0, or the status the library's reading of the document ends with (the XML reader's
    // failure, or QRV_E_INVALIDDATA for a GpuNameMapping number); what came before it stays.
    int32_t Status = 0;
    std::vector<ScannedProfile> Profiles;
    bool NamesStorageTestFile = false;  // a PropertyGroup holds StorageSpeedTestFile
    std::string StorageTestFile;        // the text of the first one
};

// Reads the document as the library's ReadConfiguration does, with the library's XML reader and
// its reading rules (sections in the empty form run on to the next end of their name, a profile
// still open at the end is not kept, a Group not followed at once by Tests is dropped), so both
// find the same profiles and accept or refuse the same documents.
ScannedConfiguration ScanConfiguration(std::string_view document);

// The first profile whose name matches ignoring letter case, as the library looks it up.
const ScannedProfile* FindScannedProfile(const ScannedConfiguration& configuration, std::string_view name);

}  // namespace QorvaneCli
