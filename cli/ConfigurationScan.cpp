/*
 * Pulls the storage test file name and the profiles, with their groups, tests and limits, out of a
 * configuration document in one forward pass over its tags. ScanConfiguration owns the loop and
 * lends its scanner to ScanProfile, which lends it to ScanTests; both consume tokens up to their
 * own end tag, so the caller resumes right behind it. Limits stay as text here. When the input
 * ends early, the loops stop and keep the tests and profiles gathered so far.
 */
#include "ConfigurationScan.h"

#include "TextUtil.h"
#include "XmlScan.h"

namespace QorvaneCli {

namespace {

using Kind = XmlToken::Kind;

bool IsStart(const XmlToken& t, std::string_view name) { return t.Type == Kind::Start && t.Name == name; }
bool IsEnd(const XmlToken& t, std::string_view name) { return t.Type == Kind::End && t.Name == name; }

// An absent attribute gives nullopt and an empty one a present empty string, so callers can tell
// the two apart. The text is copied and does not depend on the token afterwards.
std::optional<std::string> OptionalAttribute(const XmlToken& token, std::string_view name) {
    const std::string* value = token.Attribute(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

ScannedRange ScanRange(const XmlToken& token, std::string_view low, std::string_view high) {
    return {OptionalAttribute(token, low), OptionalAttribute(token, high), OptionalAttribute(token, "Passed"),
            OptionalAttribute(token, "Failed")};
}

// A Region belongs to the last Test before it, as child or as a following sibling.
void ScanTests(XmlScanner& scanner, ScannedGroup& group) {
    XmlToken token;
    while (scanner.Next(token) && !IsEnd(token, "Tests")) {
        if (IsStart(token, "Test")) {
            ScannedTest test;
            test.Name = OptionalAttribute(token, "Name").value_or(std::string());
            test.Limits = ScanRange(token, "Min", "Max");
            test.Vendor = OptionalAttribute(token, "Vendor");
            test.Version = OptionalAttribute(token, "Version");
            // Tests and Details grow together, so one index means the same test in both. The name
            // is copied first because the next line moves the test away.
            group.Tests.push_back(test.Name);
            group.Details.push_back(std::move(test));
        } else if (IsStart(token, "Region") && !group.Details.empty()) {
            // A Region ahead of the first Test has no owner; the check above skips it and so keeps
            // back() valid.
            group.Details.back().Regions.push_back(ScanRange(token, "Start", "End"));
        }
    }
}

// A profile extends to the next end tag "Profile", even when its own start tag is empty.
void ScanProfile(XmlScanner& scanner, const XmlToken& start, ScannedProfile& profile) {
    const std::string* name = start.Attribute("Name");
    profile.Name = name ? *name : std::string();
    XmlToken token;
    while (scanner.Next(token) && !IsEnd(token, "Profile")) {
        if (!IsStart(token, "Group")) continue;
        ScannedGroup group;
        const std::string* type = token.Attribute("Type");
        group.Type = type ? *type : std::string();
        group.IsAdapterGroup = group.Type == "D3DAdapterProfile" || group.Type == "D3DAdapter";
        // A group counts only when Tests follows at once; text between them is not a tag.
        do {
            // The input ended before the group's tests began, so the group is dropped.
            if (!scanner.Next(token)) return;
        } while (token.Type == Kind::Text);
        if (!IsStart(token, "Tests")) continue;
        ScanTests(scanner, group);
        profile.Groups.push_back(std::move(group));
    }
}

}  // namespace

// Counts entries, not distinct names: a test listed in two groups counts twice.
size_t ScannedProfile::TestCount() const {
    size_t count = 0;
    for (const ScannedGroup& group : Groups) count += group.Tests.size();
    return count;
}

// The match is exact, including case, unlike the profile lookup in FindScannedProfile.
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
                // Set even when the element is empty, so the first element wins and later ones are
                // ignored.
                result.NamesStorageTestFile = true;
                // A self-closing tag has no text, and reading on from it would swallow the tag
                // that follows.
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

// The pointer refers into the configuration and is good while its Profiles stay unchanged. Among
// equal names the first wins; no match gives null.
const ScannedProfile* FindScannedProfile(const ScannedConfiguration& configuration, std::string_view name) {
    for (const ScannedProfile& profile : configuration.Profiles)
        if (EqualsIgnoringCase(profile.Name, name)) return &profile;
    return nullptr;
}

}  // namespace QorvaneCli
