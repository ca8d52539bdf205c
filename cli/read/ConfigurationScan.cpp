// The scan of a configuration document: its profiles, groups, tests, bands and result names.
#include "read/ConfigurationScan.h"

#include <algorithm>

#include "read/XmlScan.h"
#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

using Kind = XmlToken::Kind;

bool IsStart(const XmlToken& t, std::string_view name) { return t.Type == Kind::Start && t.Name == name; }
bool IsEnd(const XmlToken& t, std::string_view name) { return t.Type == Kind::End && t.Name == name; }

std::optional<std::string> OptionalAttribute(const XmlToken& token, std::string_view name) {
    const std::string* value = token.Attribute(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

ScannedRange ScanRange(const XmlToken& token, std::string_view low, std::string_view high, const ScannedMapping& mapping) {
    ScannedRange range{OptionalAttribute(token, low), OptionalAttribute(token, high), OptionalAttribute(token, "Passed"),
                       OptionalAttribute(token, "Failed")};
    if (range.Passed) range.PassedMask = mapping.MaskOf(*range.Passed);
    if (range.Failed) range.FailedMask = mapping.MaskOf(*range.Failed);
    return range;
}

// _wtoi: blanks, a sign, digits up to the first other character; 0 without digits.
int LeadingInteger(const std::string& text) {
    size_t i = text.find_first_not_of(" \t\n\r\f\v");
    if (i == std::string::npos) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < (1ll << 32); ++i) value = value * 10 + (text[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

void ScanMapping(XmlScanner& scanner, const XmlToken& start, ScannedMapping& mapping) {
    if (const std::string* operation = start.Attribute("ResultOperation")) {
        if (EqualsIgnoringCase(*operation, "And")) mapping.Or = false;
        else if (EqualsIgnoringCase(*operation, "Or")) mapping.Or = true;
    }
    if (start.SelfClosing) return;
    XmlToken token;
    while (scanner.Next(token) && !IsEnd(token, "ResultMapping")) {
        if (!IsStart(token, "Result")) continue;
        const std::string name = OptionalAttribute(token, "Name").value_or(std::string());
        if (const std::string* bitText = token.Attribute("Bit")) {
            const int bit = LeadingInteger(*bitText);
            if (bit < 0 || bit > 31) continue;  // the library adds nothing for these
            if (static_cast<size_t>(bit) >= mapping.BitNames.size()) mapping.BitNames.resize(static_cast<size_t>(bit) + 1);
            mapping.BitNames[static_cast<size_t>(bit)] = name;
            bool known = false;
            for (const auto& entry : mapping.MaskByName) known = known || entry.first == name;
            if (!known) mapping.MaskByName.emplace_back(name, 1u << bit);
            mapping.MaxBit = std::max(mapping.MaxBit, bit);
        } else if (const std::string* valueText = token.Attribute("Value")) {
            const uint32_t value = static_cast<uint32_t>(LeadingInteger(*valueText));
            bool known = false;
            for (const auto& entry : mapping.NameByValue) known = known || entry.first == value;
            if (!known) mapping.NameByValue.emplace_back(value, name);
        }
    }
}

// A Region belongs to the last Test before it, as child or as a following sibling.
void ScanTests(XmlScanner& scanner, ScannedGroup& group, const ScannedMapping& mapping) {
    XmlToken token;
    while (scanner.Next(token) && !IsEnd(token, "Tests")) {
        if (IsStart(token, "Test")) {
            ScannedTest test;
            test.Name = OptionalAttribute(token, "Name").value_or(std::string());
            test.Limits = ScanRange(token, "Min", "Max", mapping);
            test.Vendor = OptionalAttribute(token, "Vendor");
            test.Version = OptionalAttribute(token, "Version");
            group.Tests.push_back(test.Name);
            group.Details.push_back(std::move(test));
        } else if (IsStart(token, "Region") && !group.Details.empty()) {
            group.Details.back().Regions.push_back(ScanRange(token, "Start", "End", mapping));
        }
    }
}

// A profile extends to the next end tag "Profile", even when its own start tag is empty.
void ScanProfile(XmlScanner& scanner, const XmlToken& start, ScannedProfile& profile) {
    const std::string* name = start.Attribute("Name");
    profile.Name = name ? *name : std::string();
    XmlToken token;
    while (scanner.Next(token) && !IsEnd(token, "Profile")) {
        if (IsStart(token, "ResultMapping")) {
            ScanMapping(scanner, token, profile.Mapping);
            continue;
        }
        if (!IsStart(token, "Group")) continue;
        ScannedGroup group;
        const std::string* type = token.Attribute("Type");
        group.Type = type ? *type : std::string();
        group.IsAdapterGroup = group.Type == "D3DAdapterProfile" || group.Type == "D3DAdapter";
        // A group counts only when Tests follows at once; text between them is not a tag.
        do {
            if (!scanner.Next(token)) return;
        } while (token.Type == Kind::Text);
        if (!IsStart(token, "Tests")) continue;
        ScanTests(scanner, group, profile.Mapping);
        profile.Groups.push_back(std::move(group));
    }
}

}  // namespace

uint32_t ScannedMapping::MaskOf(std::string_view names) const {
    uint32_t mask = 0;
    size_t start = 0;
    while (start <= names.size()) {
        const size_t comma = std::min(names.find(',', start), names.size());
        const std::string_view piece = names.substr(start, comma - start);
        if (!piece.empty())
            for (const auto& entry : MaskByName)
                if (entry.first == piece) {
                    mask |= entry.second;
                    break;
                }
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

ScannedConfiguration ScanConfiguration(std::string_view document) {
    ScannedConfiguration result;
    XmlScanner scanner(document);
    XmlToken token;
    bool inPropertyGroup = false;
    while (scanner.Next(token)) {
        if (IsStart(token, "PropertyGroup")) {
            inPropertyGroup = true;  // like every section, even an empty one reads to its end tag
        } else if (IsEnd(token, "PropertyGroup")) {
            inPropertyGroup = false;
        } else if (inPropertyGroup) {
            if (IsStart(token, "StorageSpeedTestFile") && !result.NamesStorageTestFile) {
                result.NamesStorageTestFile = true;
                if (!token.SelfClosing && scanner.Next(token) && token.Type == Kind::Text) result.StorageTestFile = token.Text;
            }
        } else if (IsStart(token, "Profile")) {
            ScannedProfile profile;
            ScanProfile(scanner, token, profile);
            result.Profiles.push_back(std::move(profile));
        }
    }
    return result;
}

const ScannedProfile* FindScannedProfile(const ScannedConfiguration& configuration, std::string_view name) {
    for (const ScannedProfile& profile : configuration.Profiles)
        if (EqualsIgnoringCase(profile.Name, name)) return &profile;
    return nullptr;
}

}  // namespace QorvaneCli
