// --list-profiles: each profile's groups and tests with their bands, in the unit of the value.
#include "export/ProfileListing.h"

#include <algorithm>

#include "base/UnitTexts.h"
#include "explain/Explanation.h"
#include "export/JsonWriter.h"
#include "text/Quantities.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

// A Passed/Failed list as the library reads it: comma-separated names, empty pieces skipped.
std::vector<std::string> NameList(const std::optional<std::string>& list) {
    std::vector<std::string> names;
    const std::string text = list.value_or(std::string());
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) names.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// "Low,,Medium" as the listing shows it: "Low+Medium".
std::string ResultNames(const std::optional<std::string>& list) {
    std::string names;
    for (const std::string& name : NameList(list)) names += (names.empty() ? "" : "+") + name;
    return names.empty() ? "nothing" : names;
}

// A range without either bound adds nothing to a verdict and is left out.
std::string RangeText(const ScannedRange& range, ValueUnit unit, const std::optional<double>& forcedLow = {}) {
    const bool hasLow = forcedLow || range.Low;
    if (!hasLow && !range.High) return {};
    std::string text = ResultNames(range.Passed);
    if (hasLow) text += " from " + FormatWithUnit(static_cast<int>(unit), forcedLow ? *forcedLow : ParseQuantity(*range.Low));
    if (range.High) text += " below " + FormatWithUnit(static_cast<int>(unit), ParseQuantity(*range.High));
    if (range.Failed) text += " (else " + ResultNames(range.Failed) + ")";
    return text;
}

std::string BandsText(const ScannedTest& test, const ScannedMapping& mapping) {
    const ValueUnit unit = UnitOfValue(test.Name);
    std::string text;
    auto add = [&](const std::string& piece) {
        if (piece.empty()) return;
        if (!text.empty()) text += "; ";
        text += piece;
    };
    if (test.Name == "DriverVersion") {
        // The value is 1.0 for the expected driver or a newer one, whatever Min says.
        add(RangeText(test.Limits, unit, 1.0));
        text += " (1.0: driver ";
        if (test.Vendor) text += *test.Vendor + " ";
        text += test.Version.value_or("") + " or newer)";
    } else {
        add(RangeText(test.Limits, unit));
    }
    for (const ScannedRange& region : test.Regions) add(RangeText(region, unit));
    if (text.empty()) return "no thresholds";
    // Every value the test can give passes every level: it reports and is not graded.
    return IsReportOnly(test, mapping) ? "reported (" + text + ")" : text;
}

}  // namespace

void PrintProfileListing(std::ostream& out, const ScannedConfiguration& configuration) {
    for (const ScannedProfile& profile : configuration.Profiles) {
        out << profile.Name << "\n";
        size_t width = 0;
        for (const ScannedGroup& group : profile.Groups)
            for (const ScannedTest& test : group.Details) width = std::max(width, test.Name.size());
        if (profile.Groups.empty()) out << "  (no groups)\n";
        for (const ScannedGroup& group : profile.Groups) {
            out << "  " << (group.Type.empty() ? "(no type)" : group.Type)
                << (group.IsAdapterGroup ? " (each display adapter)" : " (host)") << "\n";
            for (const ScannedTest& test : group.Details)
                out << "    " << test.Name << std::string(width + 2 - test.Name.size(), ' ') << BandsText(test, profile.Mapping) << "\n";
        }
    }
}

namespace {

void WriteBand(JsonWriter& json, const char* kind, const ScannedRange& range, ValueUnit unit,
               const std::optional<double>& forcedLow) {
    const std::optional<double> low = forcedLow ? forcedLow : range.Low ? std::optional(ParseQuantity(*range.Low)) : std::nullopt;
    const std::optional<double> high = range.High ? std::optional(ParseQuantity(*range.High)) : std::nullopt;
    if (!low && !high) return;  // adds nothing to a verdict
    json.Open('{');
    json.Key("Kind");
    json.Text(kind);
    for (const auto& [name, bound] : {std::pair{"From", low}, std::pair{"Below", high}}) {
        if (!bound) continue;
        json.Key(name);
        json.Number(*bound);
        json.Key(std::string(name) + "Text");
        json.Text(FormatValue(unit, *bound));
    }
    for (const auto& [name, list] : {std::pair{"Passed", &range.Passed}, std::pair{"Failed", &range.Failed}}) {
        json.Key(name);
        json.Open('[');
        for (const std::string& result : NameList(*list)) json.Text(result);
        json.Close(']');
    }
    json.Close('}');
}

}  // namespace

std::string ProfileListingAsJson(const ScannedConfiguration& configuration, const std::string& source, bool compact) {
    JsonWriter json(!compact);
    json.Open('{');
    json.Key("Format");
    json.Text("qorvane-profiles");
    json.Key("Version");
    json.Integer(ProfileListingJsonVersion);
    json.Key("Source");
    json.Text(source);
    json.Key("Profiles");
    json.Open('[');
    for (const ScannedProfile& profile : configuration.Profiles) {
        const ScannedMapping& mapping = profile.Mapping;
        json.Open('{');
        json.Key("Name");
        json.Text(profile.Name);
        json.Key("ResultOperation");
        json.Text(mapping.Or ? "Or" : "And");
        json.Key("Levels");
        json.Open('[');
        for (size_t bit = 0; bit < mapping.BitNames.size(); ++bit) {
            if (mapping.BitNames[bit].empty()) continue;
            json.Open('{');
            json.Key("Bit");
            json.Integer(static_cast<long long>(bit));
            json.Key("Name");
            json.Text(mapping.BitNames[bit]);
            json.Close('}');
        }
        json.Close(']');
        json.Key("Results");
        json.Open('[');
        for (const auto& [value, name] : mapping.NameByValue) {
            json.Open('{');
            json.Key("Value");
            json.Integer(value);
            json.Key("Name");
            json.Text(name);
            json.Close('}');
        }
        json.Close(']');
        json.Key("Groups");
        json.Open('[');
        for (const ScannedGroup& group : profile.Groups) {
            json.Open('{');
            json.Key("Type");
            json.Text(group.Type);
            json.Key("AdapterGroup");
            json.Boolean(group.IsAdapterGroup);
            json.Key("Tests");
            json.Open('[');
            for (const ScannedTest& test : group.Details) {
                const ValueUnit unit = UnitOfValue(test.Name);
                json.Open('{');
                json.Key("Name");
                json.Text(test.Name);
                if (unit != ValueUnit::None) {
                    const auto& row = QRVNativeInternal::kUnitTexts[static_cast<size_t>(unit) - 1];
                    json.Key("Unit");
                    json.Open('{');
                    json.Key("Kind");
                    json.Integer(row.Kind);
                    json.Key("Text");
                    json.Text(row.Texts[0]);
                    json.Close('}');
                }
                json.Key("Reported");
                json.Boolean(IsReportOnly(test, mapping));
                json.Key("Bands");
                json.Open('[');
                // The library gives a DriverVersion test the floor 1.0 whatever its Min says.
                WriteBand(json, "Limits", test.Limits, unit, test.Name == "DriverVersion" ? std::optional(1.0) : std::nullopt);
                for (const ScannedRange& region : test.Regions) WriteBand(json, "Region", region, unit, std::nullopt);
                json.Close(']');
                if (test.Name == "DriverVersion") {
                    json.Key("Driver");
                    json.Open('{');
                    json.Key("Vendor");
                    json.Text(test.Vendor.value_or(""));
                    json.Key("Version");
                    json.Text(test.Version.value_or(""));
                    json.Close('}');
                }
                json.Close('}');
            }
            json.Close(']');
            json.Close('}');
        }
        json.Close(']');
        json.Close('}');
    }
    json.Close(']');
    json.Close('}');
    json.Out += '\n';
    return json.Out;
}

}  // namespace QorvaneCli
