// The scan of a configuration document: its profiles, groups, tests, bands and result names,
// read step for step as the library reads them (src/config/ConfigurationReader.cpp), with the
// library's own XML reader and number readers.
#include "read/ConfigurationScan.h"

#include <algorithm>
#include <unordered_set>

#include "base/Text.h"
#include "read/XmlDocument.h"
#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

constexpr int32_t kOk = 0;
constexpr bool Failed(int32_t status) { return status < 0; }

// One pass over the document. Each section reads up to the end tag of its own name; written in
// the empty form it has none and runs on to the next end tag of that name, or to the end of the
// document. Nothing recurses with the document's nesting.
class ConfigurationWalk {
public:
    ConfigurationWalk(std::string_view bytes, ScannedConfiguration& out) : Document(bytes), Out(out) {}

    int32_t Run() {
        for (;;) {
            XmlNode node;
            int32_t status = NextTag(node);
            if (Failed(status)) return status;
            if (node == XmlNode::EndOfDocument) return kOk;
            if (node != XmlNode::Start) continue;
            const std::u16string name = Document.LocalName();
            if (name == u"PropertyGroup") status = ReadPropertyGroup();
            else if (name == u"TestOverwrites") status = ForEachItem(u"TestOverwrites", u"TestOverwrite", [] { return kOk; });
            else if (name == u"GpuDeviceNameMappings") status = ReadGpuDeviceNameMappings();
            else if (name == u"Profile") status = ReadProfile();
            if (Failed(status)) return status;
        }
    }

private:
    // The next start, end or end of the document, text passed over; the end of the document stays.
    int32_t NextTag(XmlNode& node) {
        for (;;) {
            if (Ended) {
                node = XmlNode::EndOfDocument;
                return kOk;
            }
            const int32_t status = Document.Next(node);
            if (Failed(status)) return status;
            if (node == XmlNode::EndOfDocument) Ended = true;
            if (node != XmlNode::Text) return kOk;
        }
    }

    template <typename ReadItem>
    int32_t ForEachItem(std::u16string_view section, std::u16string_view item, ReadItem&& read) {
        for (;;) {
            XmlNode node;
            int32_t status = NextTag(node);
            if (Failed(status) || node == XmlNode::EndOfDocument) return status;
            if (Document.Is(node, XmlNode::End, section)) return kOk;
            if (Document.Is(node, XmlNode::Start, item) && Failed(status = read())) return status;
        }
    }

    // Only the storage test file matters here; the rules are those of every property.
    int32_t ReadPropertyGroup() {
        std::u16string name;
        std::string value;
        for (;;) {
            XmlNode node;
            int32_t status = Document.Next(node);
            if (Failed(status)) return status;
            switch (node) {
            case XmlNode::EndOfDocument:
                Ended = true;
                return kOk;
            case XmlNode::Start:
                name = Document.LocalName();
                break;
            case XmlNode::Text:
                if (!name.empty() && Failed(status = Document.AppendText(value))) return status;
                break;
            case XmlNode::End:
                if (Document.LocalName() == u"PropertyGroup") return kOk;
                if (name == u"StorageSpeedTestFile" && !Out.NamesStorageTestFile) {  // the first value stays
                    Out.NamesStorageTestFile = true;
                    Out.StorageTestFile = value;
                }
                name.clear();
                value.clear();
                break;
            }
        }
    }

    // wcstol with base 0 into 32 bits; a number that does not parse or fit ends the reading.
    int32_t ReadGpuDeviceNameMappings() {
        return ForEachItem(u"GpuDeviceNameMappings", u"GpuNameMapping", [&] {
            for (const char16_t* name : {u"VendorId", u"DeviceId", u"RevisionId"}) {
                std::optional<std::u16string> text;
                const int32_t status = Document.Attribute(name, text);
                if (Failed(status)) return status;
                if (text && !QRVNativeInternal::ReadLong(*text)) return static_cast<int32_t>(QRV_E_INVALIDDATA);
            }
            return kOk;
        });
    }

    // A profile is kept at its end tag; one still open at the end of the document is not.
    int32_t ReadProfile() {
        ScannedProfile profile;
        std::optional<std::string> name;
        int32_t status = Document.Attribute(u"Name", name);
        if (Failed(status)) return status;
        profile.Name = name.value_or(std::string());
        Values.clear();
        for (;;) {
            XmlNode node;
            if (Failed(status = NextTag(node)) || node == XmlNode::EndOfDocument) return status;
            if (Document.Is(node, XmlNode::End, u"Profile")) {
                Out.Profiles.push_back(std::move(profile));
                return kOk;
            }
            if (Document.Is(node, XmlNode::Start, u"ResultMapping")) {
                if (Failed(status = ReadResultMapping(profile.Mapping))) return status;
            } else if (Document.Is(node, XmlNode::Start, u"Group")) {
                if (Failed(status = ReadGroup(profile))) return status;
            }
        }
    }

    // A Group must be followed at once by Tests; whatever tag comes instead goes with the group,
    // even the end of the profile.
    int32_t ReadGroup(ScannedProfile& profile) {
        ScannedGroup group;
        std::optional<std::string> type;
        int32_t status = Document.Attribute(u"Type", type);
        if (Failed(status)) return status;
        group.Type = type.value_or(std::string());
        group.IsAdapterGroup = group.Type == "D3DAdapterProfile" || group.Type == "D3DAdapter";
        XmlNode node;
        if (Failed(status = NextTag(node)) || !Document.Is(node, XmlNode::Start, u"Tests")) return status;
        if (Failed(status = ReadTests(group, profile.Mapping))) return status;
        profile.Groups.push_back(std::move(group));
        return kOk;
    }

    int32_t ReadResultMapping(ScannedMapping& mapping) {
        std::optional<std::u16string> operation;
        const int32_t status = Document.Attribute(u"ResultOperation", operation);
        if (Failed(status)) return status;
        if (operation) {
            if (QRVNativeInternal::EqualsIgnoreCase(*operation, u"And")) mapping.Or = false;
            else if (QRVNativeInternal::EqualsIgnoreCase(*operation, u"Or")) mapping.Or = true;
        }
        return ForEachItem(u"ResultMapping", u"Result", [&] { return ReadResult(mapping); });
    }

    // Bit and Value as _wtoi reads them; a Bit outside 0..31 adds nothing.
    int32_t ReadResult(ScannedMapping& mapping) {
        std::optional<std::string> name;
        std::optional<std::u16string> number;
        int32_t status = Document.Attribute(u"Name", name);
        if (Failed(status) || Failed(status = Document.Attribute(u"Bit", number))) return status;
        const std::string resultName = name.value_or(std::string());
        if (number) {
            const int32_t bit = QRVNativeInternal::ReadLeadingInt(*number);
            if (bit < 0 || bit > 31) return kOk;
            const size_t at = static_cast<size_t>(bit);
            if (at >= mapping.BitNames.size()) mapping.BitNames.resize(at + 1);
            mapping.BitNames[at] = resultName;
            if (mapping.MaskIndex.emplace(resultName, 1u << bit).second) mapping.MaskByName.emplace_back(resultName, 1u << bit);
            mapping.MaxBit = std::max(mapping.MaxBit, bit);
            return kOk;
        }
        if (Failed(status = Document.Attribute(u"Value", number))) return status;
        if (number) {
            const auto value = static_cast<uint32_t>(QRVNativeInternal::ReadLeadingInt(*number));
            if (Values.insert(value).second) mapping.NameByValue.emplace_back(value, resultName);
        }
        return kOk;
    }

    // A Region belongs to the last Test before it in its Tests, as child or following sibling.
    int32_t ReadTests(ScannedGroup& group, const ScannedMapping& mapping) {
        for (;;) {
            XmlNode node;
            int32_t status = NextTag(node);
            if (Failed(status) || node == XmlNode::EndOfDocument) return status;
            if (Document.Is(node, XmlNode::End, u"Tests")) return kOk;
            if (Document.Is(node, XmlNode::Start, u"Test")) {
                ScannedTest test;
                std::optional<std::string> name;
                if (Failed(status = Document.Attribute(u"Name", name)) ||
                    Failed(status = ReadRange(test.Limits, u"Min", u"Max", mapping)) ||
                    Failed(status = Document.Attribute(u"Version", test.Version)) ||
                    Failed(status = Document.Attribute(u"Vendor", test.Vendor)))
                    return status;
                test.Name = name.value_or(std::string());
                group.Tests.push_back(test.Name);
                group.Details.push_back(std::move(test));
            } else if (Document.Is(node, XmlNode::Start, u"Region") && !group.Details.empty()) {
                ScannedRange region;
                if (Failed(status = ReadRange(region, u"Start", u"End", mapping))) return status;
                group.Details.back().Regions.push_back(std::move(region));
            }
        }
    }

    // The masks from the Result names the profile has declared so far.
    int32_t ReadRange(ScannedRange& range, std::u16string_view low, std::u16string_view high, const ScannedMapping& mapping) {
        int32_t status;
        if (Failed(status = Document.Attribute(low, range.Low)) || Failed(status = Document.Attribute(high, range.High)) ||
            Failed(status = Document.Attribute(u"Passed", range.Passed)) ||
            Failed(status = Document.Attribute(u"Failed", range.Failed)))
            return status;
        if (range.Passed) range.PassedMask = mapping.MaskOf(*range.Passed);
        if (range.Failed) range.FailedMask = mapping.MaskOf(*range.Failed);
        return kOk;
    }

    XmlDocument Document;
    ScannedConfiguration& Out;
    bool Ended = false;
    std::unordered_set<uint32_t> Values;  // the profile's NameByValue, looked up
};

}  // namespace

uint32_t ScannedMapping::MaskOf(std::string_view names) const {
    uint32_t mask = 0;
    size_t start = 0;
    while (start <= names.size()) {
        const size_t comma = std::min(names.find(',', start), names.size());
        const std::string_view piece = names.substr(start, comma - start);
        if (!piece.empty())
            if (const auto found = MaskIndex.find(std::string(piece)); found != MaskIndex.end()) mask |= found->second;
        start = comma + 1;
    }
    return mask;
}

std::string ScannedMapping::NameOf(uint32_t mask) const {
    for (const auto& entry : NameByValue)
        if (entry.first == mask) return entry.second;
    std::string name;
    bool any = false;
    for (int bit = 0; bit <= MaxBit && bit < 32; ++bit) {
        if (!(mask & (1u << bit))) continue;
        const std::string& piece = static_cast<size_t>(bit) < BitNames.size() ? BitNames[static_cast<size_t>(bit)] : std::string();
        name = any ? piece + "|" + name : piece;
        any = true;
    }
    return name;
}

size_t ScannedProfile::TestCount() const {
    size_t count = 0;
    for (const ScannedGroup& group : Groups) count += group.Tests.size();
    return count;
}

bool ScannedProfile::HasTest(std::string_view name) const {
    for (const ScannedGroup& group : Groups)
        for (const std::string& test : group.Tests)
            if (test == name) return true;
    return false;
}

bool ScannedProfile::HasAdapterGroup() const {
    for (const ScannedGroup& group : Groups)
        if (group.IsAdapterGroup) return true;
    return false;
}

ScannedConfiguration ScanConfiguration(std::string_view document) {
    ScannedConfiguration result;
    result.Status = ConfigurationWalk(document, result).Run();
    return result;
}

const ScannedProfile* FindScannedProfile(const ScannedConfiguration& configuration, std::string_view name) {
    for (const ScannedProfile& profile : configuration.Profiles)
        if (EqualsIgnoringCase(profile.Name, name)) return &profile;
    return nullptr;
}

}  // namespace QorvaneCli
