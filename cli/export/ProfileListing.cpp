// --list-profiles: each profile's groups and tests with their bands, in the unit of the value.
#include "export/ProfileListing.h"

#include <algorithm>

#include "explain/Explanation.h"
#include "text/Quantities.h"

namespace QorvaneCli {

namespace {

// "Low,,Medium" as the library reads it: empty pieces are skipped.
std::string ResultNames(const std::optional<std::string>& list) {
    std::string names;
    size_t start = 0;
    const std::string text = list.value_or(std::string());
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) {
            if (!names.empty()) names += '+';
            names.append(text, start, comma - start);
        }
        start = comma + 1;
    }
    return names.empty() ? "nothing" : names;
}

// A range without either bound adds nothing to a verdict and is left out.
std::string RangeText(const ScannedRange& range, ValueUnit unit, const std::optional<double>& forcedLow = {}) {
    const bool hasLow = forcedLow || range.Low;
    if (!hasLow && !range.High) return {};
    std::string text = ResultNames(range.Passed);
    if (hasLow) text += " from " + FormatValue(unit, forcedLow ? *forcedLow : ParseQuantity(*range.Low));
    if (range.High) text += " below " + FormatValue(unit, ParseQuantity(*range.High));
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

}  // namespace QorvaneCli
