// A comparison as an aligned text table, Markdown and JSON ("qorvane-compare").
#include "compare/CompareOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export/JsonText.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

// Turns one finished Comparison into an aligned text table, a Markdown page or a JSON document,
// and computes no statistics of its own. Text and Markdown both start from Rows, which renders a
// test as eight cells in the order of Headings, so the two show the same wording. JSON takes the
// figures themselves and passes NAN or null where one does not apply to a test. The comparison is
// only read and nothing is kept between calls, so the outputs can be made in any order.
constexpr const char* Dash = "\u2014";

// Counts code points, not bytes: a UTF-8 continuation byte has the form 10xxxxxx and is skipped.
// "±2.1 %" is 7 bytes but counts as 6; padding by size() would shift the columns that hold a dash,
// a plus-minus sign or an arrow.
size_t Width(const std::string& text) {
    size_t width = 0;
    for (unsigned char c : text) width += (c & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

// Takes a fraction, not a percentage: 0.021 gives "2.1 %".
std::string Percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", fraction * 100);
    return text;
}

// Row r belongs to comparison.Tests[r], and ComparisonAsMarkdown relies on that to look up the
// outcome of a row. The cells must match Headings in number and order.
std::vector<std::vector<std::string>> Rows(const Comparison& comparison) {
    std::vector<std::vector<std::string>> rows;
    for (const ComparedTest& test : comparison.Tests)
        rows.push_back({test.Name, test.Group, MedianText(test.UnitKind, test.A), MedianText(test.UnitKind, test.B),
                        RatioText(test.Ratio), BasisText(test), OutcomeText(test), VerdictsText(test)});
    return rows;
}

// Both table writers use column positions as plain numbers: 2 to 4 are the right-aligned figures,
// and 6 is the change that Markdown sets in bold. A column added or moved here needs those numbers
// adjusted too.
const std::vector<std::string> Headings = {"Test", "Group", "A (median)", "B (median)", "B \u00f7 A", "Noise", "Change", "Verdict A \u2192 B"};

// Changes without a direction count as changes too: 2 slower, 1 faster and 1 without direction
// among 12 give "4 of 12 compared tests changed", then the counts. With no change the colon and
// the counts are left out.
std::string SummaryLine(const ChangeSummary& summary) {
    const size_t changed = summary.Slower + summary.Faster + summary.NoDirection;
    std::string line = std::to_string(changed) + " of " + std::to_string(summary.Compared) + " compared tests changed";
    if (changed) line += ": " + ChangeCounts(summary);
    return line;
}

Json SideJson(const std::string& label, const std::string& profile, const std::string& result, const std::string& date,
              size_t runs) {
    return Json{{"File", JsonString(label)}, {"Profile", JsonString(profile)}, {"Result", JsonString(result)},
                {"Date", JsonString(date)}, {"Runs", runs}};
}

Json FiguresJson(const SideFigures& side) {
    // A side that lacks the test becomes null, which keeps it apart from a side that has the test
    // but gave no value: that one is an object with an empty Values array.
    if (!side.Present) return nullptr;
    Json values = Json::array();
    for (double value : side.Values) values.push_back(JsonNumber(value));
    // A median needs one value and a spread needs two, so NAN is passed below those counts
    // whatever the fields hold.
    return Json{{"Result", JsonString(side.Result)}, {"Values", std::move(values)},
                {"Median", JsonNumber(side.Values.empty() ? NAN : side.Median)},
                {"CoefficientOfVariation", JsonNumber(side.Values.size() > 1 ? side.Variation : NAN)}};
}

// Adds to an object the caller has made, so the groups and the overall figures carry the same keys
// while a group can also hold its name.
void AddSummary(Json& object, const ChangeSummary& summary) {
    object["Compared"] = summary.Compared;
    object["Slower"] = summary.Slower;
    object["Faster"] = summary.Faster;
    object["NoDirection"] = summary.NoDirection;
    object["GeometricMean"] = JsonNumber(summary.GeometricMean);
    object["SlowerGeometricMean"] = JsonNumber(summary.SlowerGeometricMean);
    object["FasterGeometricMean"] = JsonNumber(summary.FasterGeometricMean);
}

}  // namespace

// The spread appears only when there are several values. If it is NaN the text ends in "±?", which
// still shows that the test was repeated.
std::string MedianText(int unitKind, const SideFigures& side) {
    if (!side.Present || side.Values.empty()) return Dash;
    std::string text = FormatWithUnit(unitKind, side.Median);
    if (side.Values.size() > 1) text += " \u00b1" + (std::isnan(side.Variation) ? std::string("?") : Percent(side.Variation));
    return text;
}

std::string RatioText(double ratio) {
    if (!std::isfinite(ratio)) return Dash;
    char text[32];
    // Three decimals would print 0.0004 as "0.000", so very small and very large ratios switch to
    // three significant digits: "0.0004", and 12345.6 becomes "1.23e+04". Zero itself stays
    // "0.000".
    std::snprintf(text, sizeof text, ratio != 0 && (ratio < 0.001 || ratio >= 1000) ? "%.3g" : "%.3f", ratio);
    return text;
}

std::string BasisText(const ComparedTest& test) {
    if (test.Test == Basis::UTest) {
        char text[32];
        // Below 0.001 three decimals would lose the value, so 0.00042 is written as "p 4.2e-04".
        std::snprintf(text, sizeof text, test.P < 0.001 ? "p %.1e" : "p %.3f", test.P);
        return text;
    }
    // NaN is caught before Percent, which would print it as a number. A test judged by neither
    // rule falls through to the empty text.
    if (test.Test == Basis::NoiseRule) return std::isnan(test.Threshold) ? "noise ?" : "noise " + Percent(test.Threshold);
    return "";
}

std::string OutcomeText(const ComparedTest& test) {
    std::string text = ChangeText(test.Outcome);
    if (!test.Note.empty()) text += ": " + test.Note;
    return text;
}

// Equal verdicts are written once. A side without the test takes part as a dash, so a test found
// only in B reads as a dash, the arrow and B's verdict.
std::string VerdictsText(const ComparedTest& test) {
    const std::string a = test.A.Present ? test.A.Result : Dash, b = test.B.Present ? test.B.Result : Dash;
    return a == b ? a : a + " \u2192 " + b;
}

std::string SideText(const std::string& label, const std::string& profile, size_t runs, const std::string& date) {
    return label + " (profile \"" + profile + "\", " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
           (date.empty() ? "" : ", " + date) + ")";
}

// Works in two passes, since a column's width is known only after all its cells have been
// measured.
std::string ComparisonAsText(const Comparison& comparison) {
    std::string out = "A: " + SideText(comparison.LabelA, comparison.ProfileA, comparison.RunsA, comparison.DateA) + "\n" +
                      "B: " + SideText(comparison.LabelB, comparison.ProfileB, comparison.RunsB, comparison.DateB) + "\n";
    for (const std::string& note : comparison.Notes) out += "Note: " + note + "\n";
    out += "\n";
    const auto rows = Rows(comparison);
    std::vector<size_t> widths;
    // Widths start at those of the headings and only grow from there, so an empty comparison still
    // gets a proper heading line.
    for (const std::string& heading : Headings) widths.push_back(Width(heading));
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (size_t c = 0; c < cells.size(); ++c) {
            const bool right = c >= 2 && c <= 4;  // figures align on the right
            // The loop above has measured these same cells, so the width is never less than the
            // cell's; otherwise this unsigned subtraction would wrap to a huge count.
            const std::string pad(widths[c] - Width(cells[c]), ' ');
            // The last column gets no padding, which keeps trailing spaces out of the lines.
            text += (c ? "  " : "") + (right ? pad + cells[c] : c + 1 < cells.size() ? cells[c] + pad : cells[c]);
        }
        return text + "\n";
    };
    out += line(Headings);
    for (const auto& row : rows) out += line(row);
    out += "\n";
    for (const ChangeSummary& group : comparison.Groups) out += group.Group + ": " + SummaryLine(group) + "\n";
    out += "Overall: " + OverallText(comparison) + "\n\n";
    out += DirectionText() + ".\n" + MethodText() + ".\n";
    return out;
}

std::string ComparisonAsMarkdown(const Comparison& comparison) {
    const auto cell = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            // A bare pipe would end the table cell, and the other characters could start
            // formatting: a label run_1 is written as run\_1. A line break becomes a space because
            // a table row must stay on one line.
            if (c == '|' || c == '\\' || c == '*' || c == '_' || c == '`' || c == '<' || c == '[' || c == ']') out += '\\';
            out += c == '\n' ? ' ' : c;
        }
        return out;
    };
    std::string out = "# Comparison of two runs\n\n";
    out += "- A: " + cell(SideText(comparison.LabelA, comparison.ProfileA, comparison.RunsA, comparison.DateA)) + "\n";
    out += "- B: " + cell(SideText(comparison.LabelB, comparison.ProfileB, comparison.RunsB, comparison.DateB)) + "\n";
    for (const std::string& note : comparison.Notes) out += "- Note: " + cell(note) + "\n";
    // The closing pipe here already opens the heading row that the loop below continues.
    out += "\n**" + cell(OverallText(comparison)) + "**\n\n|";
    for (const std::string& heading : Headings) {
        out += ' ';
        out += cell(heading);
        out += " |";
    }
    out += "\n|";
    for (size_t c = 0; c < Headings.size(); ++c) out += c >= 2 && c <= 4 ? " ---: |" : " --- |";
    out += "\n";
    const auto rows = Rows(comparison);
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        out += "|";
        for (size_t c = 0; c < row.size(); ++c) {
            // The bold marks are added outside cell(), which would escape the asterisks and show
            // them as text.
            const bool strong = c == 6 && Changed(comparison.Tests[r].Outcome);
            out += strong ? " **" : " ";
            out += cell(row[c]);
            out += strong ? "** |" : " |";
        }
        out += "\n";
    }
    out += "\n";
    for (const ChangeSummary& group : comparison.Groups) out += "- " + cell(group.Group) + ": " + cell(SummaryLine(group)) + "\n";
    // Appended piece by piece: gcc 12 (mingw) warns of an overlap in `"\n" + text` here that is not there.
    out += "\n";
    out += cell(DirectionText());
    out += ". ";
    out += cell(MethodText());
    out += ".\n";
    return out;
}

std::string ComparisonAsJson(const Comparison& comparison) {
    Json notes = Json::array();
    for (const std::string& note : comparison.Notes) notes.push_back(JsonString(note));
    Json tests = Json::array();
    for (const ComparedTest& test : comparison.Tests) {
        // A ratio needs a figure from both sides; for these three outcomes NAN is passed instead
        // of whatever the fields hold.
        const bool both = test.Outcome != Change::OnlyInA && test.Outcome != Change::OnlyInB && test.Outcome != Change::NotMeasured;
        // A negative unit kind is written as 0, the plain number. P, U and PExact are filled only
        // for the U test and NoiseThreshold only for the noise rule, so a reader can't take a
        // field of the other rule for a result.
        Json item = {{"Name", JsonString(test.Name)},
                     {"Group", JsonString(test.Group)},
                     {"GroupType", JsonString(test.GroupType)},
                     {"UnitKind", std::max(0, test.UnitKind)},
                     {"HigherIsBetter", test.HigherIsBetter},
                     {"A", FiguresJson(test.A)},
                     {"B", FiguresJson(test.B)},
                     {"Ratio", JsonNumber(both ? test.Ratio : NAN)},
                     {"SpeedRatio", JsonNumber(both ? test.SpeedRatio : NAN)},
                     {"Basis", test.Test == Basis::UTest ? "u-test" : test.Test == Basis::NoiseRule ? "noise rule" : "none"},
                     {"P", JsonNumber(test.Test == Basis::UTest ? test.P : NAN)},
                     {"U", JsonNumber(test.Test == Basis::UTest ? test.U : NAN)},
                     {"PExact", test.Test == Basis::UTest ? Json(test.PExact) : Json(nullptr)},
                     {"NoiseThreshold", JsonNumber(test.Test == Basis::NoiseRule ? test.Threshold : NAN)},
                     {"Change", ChangeText(test.Outcome)}};
        // The key is left out when there is no note, so readers must not count on it.
        if (!test.Note.empty()) item["Note"] = JsonString(test.Note);
        tests.push_back(std::move(item));
    }
    Json groups = Json::array();
    for (const ChangeSummary& group : comparison.Groups) {
        Json item = {{"Group", JsonString(group.Group)}};
        AddSummary(item, group);
        groups.push_back(std::move(item));
    }
    Json overall = Json::object();
    AddSummary(overall, comparison.Overall);
    overall["Summary"] = JsonString(OverallText(comparison));
    // The limits in force are written along with the results, so a reader can tell by which rule a
    // change was called. The arrays are moved in and must not be used after this.
    const Json document = {
        {"Format", "qorvane-compare"},
        {"Version", CompareJsonVersion},
        {"A", SideJson(comparison.LabelA, comparison.ProfileA, comparison.ResultA, comparison.DateA, comparison.RunsA)},
        {"B", SideJson(comparison.LabelB, comparison.ProfileB, comparison.ResultB, comparison.DateB, comparison.RunsB)},
        {"Notes", std::move(notes)},
        {"Method", {{"Alpha", JsonNumber(CompareAlpha)}, {"RunsForUTest", RunsForUTest}, {"NoiseRuleFactor", JsonNumber(NoiseRuleFactor)}}},
        {"Tests", std::move(tests)},
        {"Groups", std::move(groups)},
        {"Overall", std::move(overall)}};
    return JsonDocumentText(document, true) + "\n";
}

}  // namespace QorvaneCli
