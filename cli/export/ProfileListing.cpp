// --list-profiles: each profile's groups and tests with their bands, in the unit of the value.
#include "export/ProfileListing.h"

#include <algorithm>

#include "base/UnitTexts.h"
#include "explain/Explanation.h"
#include "export/JsonText.h"
#include "text/Quantities.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

// A Passed/Failed list as the library reads it: comma-separated names, empty pieces skipped.
std::vector<std::string> NameList(const std::optional<std::string>& list) {
    // An absent list is read as empty text. The loop then makes one pass with an empty piece and
    // returns no names.
    std::vector<std::string> names;
    const std::string text = list.value_or(std::string());
    size_t start = 0;
    while (start <= text.size()) {
        // The end of the text closes the last piece, because npos is cut down to the text's size.
        // "Low,,Medium" gives "Low" (0 to 3), an empty piece at 4 that is skipped, then "Medium"
        // (5 to 11); start becomes 12, past the size of 11, and the loop ends.
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) names.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// "Low,,Medium" as the listing shows it: "Low+Medium".
std::string ResultNames(const std::optional<std::string>& list) {
    // The "+" goes in only once something stands before it, so a list with one name has none. An
    // absent list, or one of commas only, comes out as "nothing".
    std::string names;
    for (const std::string& name : NameList(list)) names += (names.empty() ? "" : "+") + name;
    return names.empty() ? "nothing" : names;
}

// A range without either bound adds nothing to a verdict and is left out.
std::string RangeText(const ScannedRange& range, ValueUnit unit, const std::optional<double>& forcedLow = {}) {
    // A forced lower bound counts as a bound even when the range has no Low, and it replaces Low
    // when there is one. Such a range therefore never comes back empty.
    const bool hasLow = forcedLow || range.Low;
    if (!hasLow && !range.High) return {};
    std::string text = ResultNames(range.Passed);
    if (hasLow) text += " from " + FormatWithUnit(static_cast<int>(unit), forcedLow ? *forcedLow : ParseQuantity(*range.Low));
    if (range.High) text += " below " + FormatWithUnit(static_cast<int>(unit), ParseQuantity(*range.High));
    if (range.Failed) text += " (else " + ResultNames(range.Failed) + ")";
    return text;
}

// Joins the band of Limits and those of the Regions with "; ". The add helper drops the empty text
// RangeText gives for an unbounded range, so no stray separator appears.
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
        // Appended directly and not through add, so that the note belongs to the band before it
        // and gets no "; ". The forced 1.0 has already made that band non-empty.
        text += " (1.0: driver ";
        if (test.Vendor) text += *test.Vendor + " ";
        text += test.Version.value_or("") + " or newer)";
    } else {
        add(RangeText(test.Limits, unit));
    }
    for (const ScannedRange& region : test.Regions) add(RangeText(region, unit));
    // Tested before the report-only case, so a test without a single bound reads "no thresholds"
    // and not "reported ()".
    if (text.empty()) return "no thresholds";
    // Every value the test can give passes every level: it reports and is not graded.
    return IsReportOnly(test, mapping) ? "reported (" + text + ")" : text;
}

}  // namespace

void PrintProfileListing(std::ostream& out, const ScannedConfiguration& configuration) {
    for (const ScannedProfile& profile : configuration.Profiles) {
        out << profile.Name << "\n";
        // Taken over all groups of the profile, so that the bands line up from one group to the
        // next.
        size_t width = 0;
        for (const ScannedGroup& group : profile.Groups)
            for (const ScannedTest& test : group.Details) width = std::max(width, test.Name.size());
        if (profile.Groups.empty()) out << "  (no groups)\n";
        for (const ScannedGroup& group : profile.Groups) {
            out << "  " << (group.Type.empty() ? "(no type)" : group.Type)
                << (group.IsAdapterGroup ? " (each display adapter)" : " (host)") << "\n";
            // The width is at least as long as this name, so the unsigned subtraction cannot wrap.
            // With a longest name of 13, a name of 5 is followed by 10 spaces and the longest by
            // 2.
            for (const ScannedTest& test : group.Details)
                out << "    " << test.Name << std::string(width + 2 - test.Name.size(), ' ') << BandsText(test, profile.Mapping) << "\n";
        }
    }
}

namespace {

// A band in the value's unit; none when it bounds nothing.
std::optional<Json> BandJson(const char* kind, const ScannedRange& range, ValueUnit unit, const std::optional<double>& forcedLow) {
    // The forced bound comes first, then the range's own text parsed to a number, then none. This
    // is the same precedence as in RangeText, so the text and the JSON show the same lower bound.
    const std::optional<double> low = forcedLow ? forcedLow : range.Low ? std::optional(ParseQuantity(*range.Low)) : std::nullopt;
    const std::optional<double> high = range.High ? std::optional(ParseQuantity(*range.High)) : std::nullopt;
    if (!low && !high) return std::nullopt;  // adds nothing to a verdict
    Json out = {{"Kind", kind}};
    // A missing bound leaves out both its number and its text: a range with only High has "Below"
    // and "BelowText", and no "From" key.
    for (const auto& [name, bound] : {std::pair{"From", low}, std::pair{"Below", high}}) {
        if (!bound) continue;
        out[name] = JsonNumber(*bound);
        out[std::string(name) + "Text"] = JsonString(FormatValue(unit, *bound));
    }
    // Both arrays are written even when a list is absent, and are then empty. The text listing
    // says "nothing" for an absent Passed and leaves an absent Failed out.
    for (const auto& [name, list] : {std::pair{"Passed", &range.Passed}, std::pair{"Failed", &range.Failed}}) {
        Json& results = out[name] = Json::array();
        for (const std::string& result : NameList(*list)) results.push_back(JsonString(result));
    }
    return out;
}

Json TestListingJson(const ScannedTest& test, const ScannedMapping& mapping) {
    const ValueUnit unit = UnitOfValue(test.Name);
    Json out = {{"Name", JsonString(test.Name)}};
    if (unit != ValueUnit::None) {
        // The table's rows begin with enum value 1, so value 1 reads row 0 and value 3 reads row
        // 2. None has no row, and the check above keeps it from being used as an index.
        const auto& row = QRVNativeInternal::kUnitTexts[static_cast<size_t>(unit) - 1];
        out["Unit"] = {{"Kind", row.Kind}, {"Text", JsonString(row.Texts[0])}};
    }
    out["Reported"] = IsReportOnly(test, mapping);
    // A reference to the array inside the object: the bands are added through it before the next
    // key is put into the object.
    Json& bands = out["Bands"] = Json::array();
    // The library gives a DriverVersion test the floor 1.0 whatever its Min says.
    if (auto band = BandJson("Limits", test.Limits, unit, test.Name == "DriverVersion" ? std::optional(1.0) : std::nullopt))
        bands.push_back(std::move(*band));
    // Regions follow Limits in document order, and those without bounds are dropped. A test with
    // no bounds at all keeps an empty "Bands" array.
    for (const ScannedRange& region : test.Regions)
        if (auto band = BandJson("Region", region, unit, std::nullopt)) bands.push_back(std::move(*band));
    // Both keys are written for this test, with an empty string for a value the document does not
    // give.
    if (test.Name == "DriverVersion")
        out["Driver"] = {{"Vendor", JsonString(test.Vendor.value_or(""))}, {"Version", JsonString(test.Version.value_or(""))}};
    return out;
}

}  // namespace

std::string ProfileListingAsJson(const ScannedConfiguration& configuration, const std::string& source, bool compact) {
    Json profiles = Json::array();
    for (const ScannedProfile& profile : configuration.Profiles) {
        // Each array is filled from the inside out, tests into groups and groups into the profile,
        // then moved into its parent; none of them is read after the move.
        const ScannedMapping& mapping = profile.Mapping;
        Json levels = Json::array(), results = Json::array(), groups = Json::array();
        // The index is the bit number, so it is kept when unnamed bits are skipped: the names
        // "Low", "", "High" give bits 0 and 2.
        for (size_t bit = 0; bit < mapping.BitNames.size(); ++bit)
            if (!mapping.BitNames[bit].empty()) levels.push_back({{"Bit", bit}, {"Name", JsonString(mapping.BitNames[bit])}});
        for (const auto& [value, name] : mapping.NameByValue) results.push_back({{"Value", value}, {"Name", JsonString(name)}});
        for (const ScannedGroup& group : profile.Groups) {
            Json tests = Json::array();
            for (const ScannedTest& test : group.Details) tests.push_back(TestListingJson(test, mapping));
            groups.push_back({{"Type", JsonString(group.Type)}, {"AdapterGroup", group.IsAdapterGroup}, {"Tests", std::move(tests)}});
        }
        profiles.push_back({{"Name", JsonString(profile.Name)},
                            {"ResultOperation", mapping.Or ? "Or" : "And"},
                            {"Levels", std::move(levels)},
                            {"Results", std::move(results)},
                            {"Groups", std::move(groups)}});
    }
    const Json document = {{"Format", "qorvane-profiles"}, {"Version", ProfileListingJsonVersion},
                           {"Source", JsonString(source)}, {"Profiles", std::move(profiles)}};
    return JsonDocumentText(document, !compact) + "\n";
}

}  // namespace QorvaneCli
