// A comparison as one self-contained HTML page in the style of the report page.
#include "compare/ComparePage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "compare/CompareOutput.h"
#include "export/HtmlReport.h"

namespace QorvaneCli {

namespace {

// The rules of this page beyond those it shares with the report's (PageStyle).
constexpr const char* Style = R"(
main{max-width:1080px;margin:0 auto;padding:24px}
.result.slower{background:#b3261e}.result.faster{background:#1f7a34}
td.num{font-variant-numeric:tabular-nums;white-space:nowrap;text-align:right}
.notes li{color:#7a4b00}
.change{font-weight:600;white-space:nowrap}
td.slower{color:#b3261e}td.faster{color:#1f7a34}td.same{color:#4a5a6a}
tr.changed td{background:#fff6f5}tr.changed.faster td{background:#f3fbf5}
.method{color:#5b6475;font-size:13px}
)";

// The legend in ComparisonAsHtml repeats these colours as literals, so a new colour must be set in
// both places. Outcomes other than slower and faster share the grey.
const char* ColourOf(Change change) {
    return change == Change::Slower ? "#c62828" : change == Change::Faster ? "#2e8b47" : "#8a96a8";
}

// The names must match the selectors in Style, such as td.slower and tr.changed.faster.
const char* ClassOf(Change change) {
    return change == Change::Slower ? "slower" : change == Change::Faster ? "faster" : "same";
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Per test two bars on one scale from zero: A above in slate, B below in the colour of the change.
void WriteBars(std::ostringstream& out, const std::vector<const ComparedTest*>& tests) {
    // The columns in drawing units: names end at 210, the bar track runs from 220 to 700, medians
    // start at 710 and the outcome ends at 996. The 8 units added to the height are 4 above and 4
    // below the rows, so three tests need 146.
    constexpr double Width = 1000, LabelRight = 210, TrackLeft = 220, TrackRight = 700, RowHeight = 46;
    const double height = RowHeight * static_cast<double>(tests.size()) + 8;
    out << "<svg role=\"img\" viewBox=\"0 0 " << Width << ' ' << height << "\" width=\"" << Width << "\" height=\"" << height
        << "\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui,sans-serif\" font-size=\"13\">";
    double y = 4;
    for (const ComparedTest* test : tests) {
        // NAN stands for a side that is absent or gave no value; such a side keeps its empty track
        // but gets no bar.
        const double a = test->A.Present && !test->A.Values.empty() ? test->A.Median : NAN;
        const double b = test->B.Present && !test->B.Values.empty() ? test->B.Median : NAN;
        // The scale belongs to one test: the larger magnitude fills the 480 units of the track.
        // Medians of 50 and 25 give bars of 480 and 240. Lengths can't be compared between tests,
        // whose units may differ.
        double top = 0;
        for (double v : {a, b})
            if (std::isfinite(v)) top = std::max(top, std::fabs(v));
        // With both medians zero or missing, this keeps the length from becoming 0 / 0.
        if (top == 0) top = 1;
        const auto length = [&](double v) { return std::isfinite(v) ? std::fabs(v) / top * (TrackRight - TrackLeft) : 0.0; };
        const bool changed = Changed(test->Outcome);
        // Browsers show the title element as a tooltip over the whole row, so the full outcome
        // with its note can be read there; the drawn text has only the short one.
        out << "<g><title>" << EscapeHtml(test->Name) << ": A " << EscapeHtml(MedianText(test->UnitKind, test->A)) << ", B "
            << EscapeHtml(MedianText(test->UnitKind, test->B)) << ", " << EscapeHtml(OutcomeText(*test)) << "</title>";
        out << "<text x=\"" << LabelRight << "\" y=\"" << Number(y + 24) << "\" text-anchor=\"end\""
            << (changed ? " font-weight=\"700\"" : "") << ">" << EscapeHtml(test->Name) << "</text>";
        // Each bar carries its own side, so the figure at its right end can't be mixed up with the
        // other's.
        const struct {
            double Value;
            const char* Label;
            const char* Fill;
            const SideFigures* Side;
        } bars[] = {{a, "A", "#5d6f8f", &test->A}, {b, "B", ColourOf(test->Outcome), &test->B}};
        // The bars are 14 high and 18 apart: the second ends 38 below the top of the row and so
        // stays inside the row height of 46.
        double barY = y + 6;
        for (const auto& bar : bars) {
            out << "<rect x=\"" << TrackLeft << "\" y=\"" << Number(barY) << "\" width=\"" << (TrackRight - TrackLeft)
                << "\" height=\"14\" rx=\"3\" fill=\"#eef0f4\"/>";
            // At least one unit is drawn, so a zero or tiny median still differs visibly from a
            // missing one.
            if (std::isfinite(bar.Value))
                out << "<rect x=\"" << TrackLeft << "\" y=\"" << Number(barY) << "\" width=\"" << Number(std::max(1.0, length(bar.Value)))
                    << "\" height=\"14\" rx=\"3\" fill=\"" << bar.Fill << "\"/>";
            out << "<text x=\"" << TrackLeft + 4 << "\" y=\"" << Number(barY + 11) << "\" font-size=\"10\" fill=\"#fff\">"
                << bar.Label << "</text>";
            out << "<text x=\"" << TrackRight + 10 << "\" y=\"" << Number(barY + 11) << "\" font-size=\"12\">"
                << EscapeHtml(MedianText(test->UnitKind, *bar.Side)) << "</text>";
            barY += 18;
        }
        // The triangle and the word give the direction without relying on colour.
        out << "<text x=\"" << Width - 4 << "\" y=\"" << Number(y + 24) << "\" text-anchor=\"end\" fill=\"" << ColourOf(test->Outcome)
            << "\"" << (changed ? " font-weight=\"700\"" : "") << ">"
            << (test->Outcome == Change::Slower ? "\u25bc " : test->Outcome == Change::Faster ? "\u25b2 " : "")
            << EscapeHtml(ChangeText(test->Outcome)) << "</text></g>";
        y += RowHeight;
    }
    out << "</svg>";
}

// There is no group column because the caller passes the tests of one group at a time. The cells
// come from the functions that the text and Markdown tables use, so the outputs agree.
void WriteTable(std::ostringstream& out, const std::vector<const ComparedTest*>& tests) {
    out << "<table class=\"tests\"><tr><th>Test</th><th>A (median)</th><th>B (median)</th><th>B \u00f7 A</th><th>Noise</th>"
        << "<th>Change</th><th>Verdict A \u2192 B</th></tr>";
    for (const ComparedTest* test : tests) {
        const bool changed = Changed(test->Outcome);
        out << "<tr class=\"test" << (changed ? std::string(" changed ") + ClassOf(test->Outcome) : std::string()) << "\">"
            << "<td class=\"name\">" << EscapeHtml(test->Name) << "</td><td class=\"num a\">"
            << EscapeHtml(MedianText(test->UnitKind, test->A)) << "</td><td class=\"num b\">"
            << EscapeHtml(MedianText(test->UnitKind, test->B)) << "</td><td class=\"num ratio\">" << EscapeHtml(RatioText(test->Ratio))
            << "</td><td class=\"num noise\">" << EscapeHtml(BasisText(*test)) << "</td><td class=\"change " << ClassOf(test->Outcome)
            << "\">" << (changed ? "<strong>" : "") << EscapeHtml(OutcomeText(*test)) << (changed ? "</strong>" : "")
            << "</td><td class=\"verdicts\">" << EscapeHtml(VerdictsText(*test)) << "</td></tr>";
    }
    out << "</table>";
}

}  // namespace

std::string ComparisonAsHtml(const Comparison& comparison) {
    std::ostringstream out;
    const std::string overall = OverallText(comparison);
    // Slower takes precedence: one slower test colours the banner as slower even beside ten faster
    // ones. With neither, the banner keeps its basic style.
    const char* resultClass = comparison.Overall.Slower ? " slower" : comparison.Overall.Faster ? " faster" : "";
    // PageStyle comes first so that, between selectors of equal weight, the rules of this page
    // win. Names, labels and notes go through EscapeHtml, as a file name may hold an ampersand or
    // an angle bracket.
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        << "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>Qorvane comparison: "
        << EscapeHtml(comparison.ProfileA) << "</title><style>" << PageStyle() << Style << "</style></head><body>";
    out << "<header><h1>Comparison of two runs</h1><p>A: "
        << EscapeHtml(SideText(comparison.LabelA, comparison.ProfileA, comparison.RunsA, comparison.DateA)) << "<br>B: "
        << EscapeHtml(SideText(comparison.LabelB, comparison.ProfileB, comparison.RunsB, comparison.DateB))
        << "</p><div class=\"result" << resultClass << "\">" << EscapeHtml(overall) << "</div></header><main>";
    if (!comparison.Notes.empty()) {
        out << "<section class=\"notes\"><h2>The inputs differ</h2><ul>";
        for (const std::string& note : comparison.Notes) out << "<li>" << EscapeHtml(note) << "</li>";
        out << "</ul></section>";
    }
    out << "<p class=\"legend\"><span><i class=\"swatch\" style=\"background:#5d6f8f\"></i>A</span>"
        << "<span><i class=\"swatch\" style=\"background:#c62828\"></i>B, slower for real</span>"
        << "<span><i class=\"swatch\" style=\"background:#2e8b47\"></i>B, faster for real</span>"
        << "<span><i class=\"swatch\" style=\"background:#8a96a8\"></i>B, no real change shown</span></p>";
    for (const ChangeSummary& group : comparison.Groups) {
        // Holds pointers into comparison.Tests, which stays unchanged while the page is written.
        // Tests are matched by the group's exact name and keep their order, so Tests and Groups
        // must spell the names alike.
        std::vector<const ComparedTest*> tests;
        for (const ComparedTest& test : comparison.Tests)
            if (test.Group == group.Group) tests.push_back(&test);
        // Adds up the same three counts as SummaryLine in CompareOutput.cpp; what counts as
        // changed has to stay the same in both.
        out << "<section class=\"group\"><h2>" << EscapeHtml(group.Group) << "</h2><p class=\"meta\">"
            << group.Slower + group.Faster + group.NoDirection << " of " << group.Compared << " compared tests changed";
        if (group.Slower + group.Faster + group.NoDirection) out << ": " << EscapeHtml(ChangeCounts(group));
        out << "</p>";
        WriteBars(out, tests);
        WriteTable(out, tests);
        out << "</section>";
    }
    out << "<p class=\"method\">" << EscapeHtml(DirectionText()) << ".<br>" << EscapeHtml(MethodText()) << ".</p>";
    out << "</main></body></html>\n";
    return out.str();
}

}  // namespace QorvaneCli
