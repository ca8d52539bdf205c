/*
 * Writes a measurement report as one HTML page with its style sheet and charts inline.
 * ReportAsHtml sets the page order, and the Write functions append their sections to the same
 * stream. The chart and the table both fetch a test's bounds through BoundsOf and colour the row
 * through Judge, while the verdict word they print is the report's own. Text from the report and
 * the extras goes through EscapeHtml on its way into the page.
 */
#include "HtmlReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "Quantities.h"
#include "TextUtil.h"
#include "UnitText.h"

namespace QorvaneCli {

namespace {

// Goes into the style element unescaped, so it must not contain a closing style tag. The class
// names have to match those written by the functions below, including the three from VerdictClass.
constexpr const char* Style = R"(
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif;margin:0;background:#f4f5f7;color:#1d2330}
main{max-width:980px;margin:0 auto;padding:24px}
header{background:#1d2330;color:#fff;padding:20px 24px}
header h1{margin:0 0 4px;font-size:22px;font-weight:600}
header p{margin:0;color:#c6cbd6}
.result{display:inline-block;margin-top:10px;padding:4px 12px;border-radius:4px;background:#3d4a63;color:#fff;font-weight:600}
section{background:#fff;border-radius:6px;box-shadow:0 1px 2px rgba(0,0,0,.08);margin:0 0 18px;padding:16px 20px}
h2{font-size:17px;margin:0 0 8px}
h2 small{font-weight:400;color:#5b6475}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;padding:4px 8px;border-bottom:1px solid #e7e9ee;vertical-align:top}
th{font-weight:600;color:#5b6475;font-size:12px;text-transform:uppercase;letter-spacing:.03em}
td.num{font-variant-numeric:tabular-nums;white-space:nowrap}
.facts th{text-transform:none;font-size:14px;width:210px}
.meta{color:#5b6475;margin:0 0 10px}
.verdict{font-weight:600}
.pass{color:#1f7a34}.fail{color:#b3261e}.unknown{color:#4a5a6a}
details summary{cursor:pointer;color:#3d5a99}
details table{margin:6px 0 4px;font-size:13px}
pre{white-space:pre-wrap;font-size:12px;background:#f4f5f7;padding:8px;border-radius:4px}
svg{display:block;margin:4px 0 12px;max-width:100%;height:auto}
.legend span{display:inline-block;margin-right:16px}
.swatch{display:inline-block;width:12px;height:12px;border-radius:2px;vertical-align:-1px;margin-right:4px}
.unstable{color:#b3261e;font-weight:600}
)";

// Unknown means there was nothing to judge against; it is neither a pass nor a failure.
enum class Verdict { Pass, Fail, Unknown };

const char* VerdictClass(Verdict v) { return v == Verdict::Pass ? "pass" : v == Verdict::Fail ? "fail" : "unknown"; }
// The legend in ReportAsHtml repeats these three colours as literals, so a change here has to be
// made there too.
const char* VerdictColour(Verdict v) { return v == Verdict::Pass ? "#2e8b47" : v == Verdict::Fail ? "#c62828" : "#6b7b8c"; }

// A test's thresholds as numbers.
struct Range {
    // An empty side is open: it does not restrict the value.
    std::optional<double> Low, High;
    std::string Passed;
};

// Regions decide the verdict only when Limits has neither side; the chart draws both.
struct Bounds {
    Range Limits;
    std::vector<Range> Regions;
};

// An absent attribute leaves its side open. An absent Passed text becomes empty, and the chart
// then labels the region "region".
Range ReadRange(const ScannedRange& scanned) {
    Range range;
    if (scanned.Low) range.Low = ParseQuantity(*scanned.Low);
    if (scanned.High) range.High = ParseQuantity(*scanned.High);
    range.Passed = scanned.Passed.value_or(std::string());
    return range;
}

// With 10 and 20 as sides, 10 and 19.9 are in range and 20 is not. A range without sides accepts
// any value, so Judge rules that case out before calling.
bool InRange(const Range& range, double value) {
    // Low inclusive, high exclusive, as the library judges.
    return (!range.Low || value >= *range.Low) && (!range.High || value < *range.High);
}

// Type and name must match exactly, and the first match wins; a group of the right type without
// the test does not end the search. A test found without limits gives empty Bounds rather than
// nullopt, a difference Judge relies on.
std::optional<Bounds> BoundsOf(const ScannedProfile* profile, const std::string& type, const std::string& name) {
    if (!profile) return std::nullopt;
    for (const ScannedGroup& group : profile->Groups) {
        if (group.Type != type) continue;
        for (const ScannedTest& test : group.Details) {
            if (test.Name != name) continue;
            Bounds bounds{ReadRange(test.Limits), {}};
            for (const ScannedRange& region : test.Regions) bounds.Regions.push_back(ReadRange(region));
            return bounds;
        }
    }
    return std::nullopt;
}

Verdict Judge(const Bounds* bounds, double value) {
    // Without bounds even a non-finite value stays Unknown. With bounds it fails before any
    // comparison, since infinity would otherwise pass a test that has just a lower limit.
    if (!bounds || !std::isfinite(value)) return bounds ? Verdict::Fail : Verdict::Unknown;
    // One side is enough for the limits to settle the verdict; the regions are then not consulted.
    if (bounds->Limits.Low || bounds->Limits.High) return InRange(bounds->Limits, value) ? Verdict::Pass : Verdict::Fail;
    // Without limits, passing any region counts.
    bool anyRegion = false;
    for (const Range& region : bounds->Regions) {
        // A region without sides would accept every value, so it neither passes the test nor
        // counts as a region.
        if (!region.Low && !region.High) continue;
        anyRegion = true;
        if (InRange(region, value)) return Verdict::Pass;
    }
    // With regions 100 to 200 and 200 upwards, 250 passes by the second and 50 fails. If no region
    // has a side, the verdict is Unknown.
    return anyRegion ? Verdict::Fail : Verdict::Unknown;
}

// Prefers the formatted text and falls back to the raw number when there is none.
std::string ValueText(const ReportTest& test) { return test.TextRawResult.empty() ? test.RawResult : test.TextRawResult; }

std::string AxisText(int unitKind, double value) { return FormatWithUnit(unitKind, value); }

// One decimal is enough for SVG coordinates: 217.46 becomes "217.5".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// One row per test: its own scale (the tests of a pass measure different things), the pass
// range of its limits, its regions, and the value as a dot coloured by the verdict.
void WriteChart(std::ostringstream& out, const ReportGroup& group, const ScannedProfile* configured) {
    // ReportAsHtml calls this for empty groups too; they get no svg element at all.
    if (group.Tests.empty()) return;
    // Names end at 200, the track runs from 210 to 640, and the value and verdict texts start at
    // 654 and 790. Moving one column means checking its neighbours.
    constexpr double Width = 940, LabelWidth = 200, TrackLeft = 210, TrackRight = 640, RowHeight = 40;
    // Rows start at 4, so the extra 8 leaves 4 above and below: three tests give 128.
    const double height = RowHeight * static_cast<double>(group.Tests.size()) + 8;
    out << "<svg role=\"img\" viewBox=\"0 0 " << Width << ' ' << height << "\" width=\"" << Width << "\" height=\""
        << height << "\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui,sans-serif\" font-size=\"13\">";
    double y = 4;
    for (const ReportTest& test : group.Tests) {
        const std::optional<Bounds> found = BoundsOf(configured, group.Type, test.Name);
        // Points into found, which has to live as long as the row is being written.
        const Bounds* bounds = found ? &*found : nullptr;
        // strtod also reads "nan" and "inf", hence the checks for a finite value before it is
        // placed on the scale.
        const double value = std::strtod(test.RawResult.c_str(), nullptr);
        const Verdict verdict = Judge(bounds, value);
        QuantityUnit unit;
        // The unit is taken from the value's text so that both axis ends are written in the same
        // kind of unit; 0 stands in when none is recognised.
        const int unitKind = UnitOfQuantityText(test.TextRawResult, unit) ? unit.Kind : 0;

        // Collects every number the scale has to show. A non-finite value stays out because it
        // would spoil the minimum and maximum.
        std::vector<double> marks;
        if (std::isfinite(value)) marks.push_back(value);
        if (bounds) {
            if (bounds->Limits.Low) marks.push_back(*bounds->Limits.Low);
            if (bounds->Limits.High) marks.push_back(*bounds->Limits.High);
            for (const Range& region : bounds->Regions) {
                if (region.Low) marks.push_back(*region.Low);
                if (region.High) marks.push_back(*region.High);
            }
        }
        double lo = marks.empty() ? 0 : *std::min_element(marks.begin(), marks.end());
        double hi = marks.empty() ? 1 : *std::max_element(marks.begin(), marks.end());
        // Marks 40 and 100 start at zero, as 40 is no more than their distance of 60. Marks 90 and
        // 100 keep 90, as their distance is just 10.
        if (lo >= 0 && lo <= (hi - lo)) lo = 0;  // start at zero unless that squeezes the marks together
        double pad = (hi - lo) * 0.08;
        // A single mark, or several equal ones, leaves no distance, and the division in the lambda
        // below needs one. A lone 50 gets a pad of 25 and sits in the middle of 25 to 75; a lone 0
        // gets the scale 0 to 1.
        if (pad == 0) pad = std::fabs(hi) > 0 ? std::fabs(hi) * 0.5 : 1;
        hi += pad;
        // A scale that starts at zero keeps its exact zero. Marks 40 and 100 thus give 0 to 108,
        // while 90 and 100 give 89.2 to 100.8.
        if (lo != 0) lo -= pad;
        // Maps a value to its x position, held inside the track. On a scale of 0 to 108, 40 lands
        // at about 369.3 and 108 at the right end, 640.
        const auto at = [&](double v) {
            const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
            return TrackLeft + t * (TrackRight - TrackLeft);
        };
        const double mid = y + 14;
        out << "<g><title>" << EscapeHtml(test.Name) << ": " << EscapeHtml(ValueText(test)) << " (" << EscapeHtml(test.Result)
            << ")</title>";
        out << "<text x=\"" << LabelWidth << "\" y=\"" << Number(mid + 4) << "\" text-anchor=\"end\">" << EscapeHtml(test.Name)
            << "</text>";
        out << "<rect x=\"" << TrackLeft << "\" y=\"" << Number(mid - 6) << "\" width=\"" << (TrackRight - TrackLeft)
            << "\" height=\"12\" rx=\"3\" fill=\"#e9ecf1\"/>";
        if (bounds && (bounds->Limits.Low || bounds->Limits.High)) {
            // An open side reaches to the end of the scale: with just a lower limit of 40 on 0 to
            // 108, the band runs from about 369.3 to 640.
            const double x0 = at(bounds->Limits.Low ? *bounds->Limits.Low : lo);
            const double x1 = at(bounds->Limits.High ? *bounds->Limits.High : hi);
            // If the lower limit lies above the upper one, the width becomes 0, because SVG does
            // not allow a negative width.
            out << "<rect x=\"" << Number(x0) << "\" y=\"" << Number(mid - 6) << "\" width=\"" << Number(std::max(0.0, x1 - x0))
                << "\" height=\"12\" fill=\"#cfe8d5\"/>";
        }
        if (bounds) {
            // Advances for drawn regions alone, so skipped ones use up no shade. The third shade
            // serves all regions from the third on.
            int shade = 0;
            for (const Range& region : bounds->Regions) {
                if (!region.Low && !region.High) continue;
                const double x0 = at(region.Low ? *region.Low : lo);
                const double x1 = at(region.High ? *region.High : hi);
                static const char* const shades[] = {"#9fd3ad", "#6fbd85", "#44a363"};
                out << "<rect x=\"" << Number(x0) << "\" y=\"" << Number(mid - 3) << "\" width=\""
                    << Number(std::max(0.0, x1 - x0)) << "\" height=\"6\" fill=\"" << shades[std::min(shade++, 2)]
                    << "\" opacity=\"0.8\"><title>" << EscapeHtml(region.Passed.empty() ? "region" : region.Passed)
                    << "</title></rect>";
                // The line at a region's start keeps the border visible where neighbouring bars
                // touch.
                out << "<line x1=\"" << Number(x0) << "\" x2=\"" << Number(x0) << "\" y1=\"" << Number(mid - 8) << "\" y2=\""
                    << Number(mid + 8) << "\" stroke=\"#3a7d4f\" stroke-width=\"1\"/>";
            }
            // SVG paints in document order, so the limit lines come after the bands to lie on top
            // of them.
            for (const std::optional<double>& limit : {bounds->Limits.Low, bounds->Limits.High})
                if (limit)
                    out << "<line x1=\"" << Number(at(*limit)) << "\" x2=\"" << Number(at(*limit)) << "\" y1=\""
                        << Number(mid - 9) << "\" y2=\"" << Number(mid + 9) << "\" stroke=\"#1d2330\" stroke-width=\"2\"/>";
        }
        // A non-finite value has no place on the scale and gets no dot; its text and verdict are
        // still written. The dot comes last of the marks so that nothing covers it.
        if (std::isfinite(value))
            out << "<circle cx=\"" << Number(at(value)) << "\" cy=\"" << Number(mid) << "\" r=\"6\" fill=\""
                << VerdictColour(verdict) << "\" stroke=\"#fff\" stroke-width=\"1.5\"/>";
        // The two axis texts name the padded ends of the scale, not the test's limits.
        out << "<text x=\"" << TrackLeft << "\" y=\"" << Number(mid + 22) << "\" font-size=\"10\" fill=\"#5b6475\">"
            << EscapeHtml(AxisText(unitKind, lo)) << "</text>";
        out << "<text x=\"" << TrackRight << "\" y=\"" << Number(mid + 22)
            << "\" font-size=\"10\" fill=\"#5b6475\" text-anchor=\"end\">" << EscapeHtml(AxisText(unitKind, hi)) << "</text>";
        out << "<text x=\"" << TrackRight + 14 << "\" y=\"" << Number(mid + 4) << "\" font-weight=\"600\">"
            << EscapeHtml(ValueText(test)) << "</text>";
        // The colour comes from Judge and the word from the report, so the two can differ when the
        // configured bounds are not those the report was judged by.
        out << "<text x=\"" << TrackRight + 150 << "\" y=\"" << Number(mid + 4) << "\" fill=\"" << VerdictColour(verdict) << "\">"
            << EscapeHtml(test.Result) << "</text></g>";
        // Has to advance by the same step that the height above was computed with.
        y += RowHeight;
    }
    out << "</svg>";
}

// Repeats the chart's lookup and judgement with the same inputs, so a test has the same verdict
// class here as its colour there. With no tests it would write a bare heading row, which the
// caller avoids.
void WriteTests(std::ostringstream& out, const ReportGroup& group, const ScannedProfile* configured) {
    out << "<table class=\"tests\"><tr><th>Test</th><th>Value</th><th>Verdict</th><th>Score</th><th>Duration</th></tr>";
    for (const ReportTest& test : group.Tests) {
        const std::optional<Bounds> found = BoundsOf(configured, group.Type, test.Name);
        const Verdict verdict = Judge(found ? &*found : nullptr, std::strtod(test.RawResult.c_str(), nullptr));
        out << "<tr class=\"test\"><td class=\"name\">" << EscapeHtml(test.Name);
        if (!test.Description.empty()) out << "<br><small>" << EscapeHtml(test.Description) << "</small>";
        // The samples sit folded inside the name cell, so they add no row to the outer table.
        if (!test.Samples.empty()) {
            out << "<details><summary>" << test.Samples.size() << (test.Samples.size() == 1 ? " sample" : " samples")
                << "</summary><table><tr><th>Name</th><th>Parameter</th><th>Value</th><th>Duration</th></tr>";
            for (const ReportSample& sample : test.Samples)
                out << "<tr><td>" << EscapeHtml(sample.Name) << "</td><td>" << EscapeHtml(sample.Parameter)
                    << "</td><td class=\"num\">" << EscapeHtml(sample.TextValue.empty() ? sample.Value : sample.TextValue)
                    << "</td><td class=\"num\">" << EscapeHtml(sample.Duration) << " s</td></tr>";
            out << "</table></details>";
        }
        // An empty score shows as 0 here, whereas the group's summary line leaves an empty score
        // out.
        out << "</td><td class=\"num value\">" << EscapeHtml(ValueText(test)) << "</td><td class=\"verdict "
            << VerdictClass(verdict) << "\">" << EscapeHtml(test.Result) << "</td><td class=\"num\">"
            << EscapeHtml(test.Score.empty() ? "0" : test.Score) << "</td><td class=\"num\">" << EscapeHtml(test.Duration)
            << " s</td></tr>";
    }
    out << "</table>";
}

// The identity text is "Key: value" lines; adapters begin at "Adapter#".
void WriteMachine(std::ostringstream& out, const Report& report, const HtmlExtras& extras) {
    struct Adapter {
        std::string Index, Description, Known, Driver, Level, Memory;
    };
    std::string processor, processors, memory, simd;
    std::vector<Adapter> adapters;
    std::istringstream lines(report.SystemInformation);
    for (std::string line; std::getline(lines, line);) {
        // The first colon splits the line, so a value may contain colons itself. Lines without one
        // are ignored here but still appear in the full text at the end of the section.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(' '));
        std::string value = line.substr(colon + 1);
        // Leading spaces go from both parts: "  NumProcessors: 16" gives the key "NumProcessors"
        // and the value "16". A value of nothing but spaces becomes empty.
        value.erase(0, std::min(value.size(), value.find_first_not_of(' ')));
        // Opens a new adapter, and the adapter keys below fill the one opened last, so the order
        // of the lines matters. Before the first adapter those keys have no owner and are passed
        // over.
        if (key == "Adapter#") adapters.push_back({value, {}, {}, {}, {}, {}});
        else if (!adapters.empty() && key == "Description") adapters.back().Description = value;
        else if (!adapters.empty() && key == "Known Device Name") adapters.back().Known = value;
        else if (!adapters.empty() && key == "Driver Version") adapters.back().Driver = value;
        else if (!adapters.empty() && key == "FeatureLevel") adapters.back().Level = value;
        else if (!adapters.empty() && key == "DedicatedVideoMemory") adapters.back().Memory = value;
        else if (key == "Processor Name") processor = value;
        else if (key == "NumProcessors") processors = value;
        else if (key == "TotalPhysicalMemory") memory = value;
        else if (key == "SIMDInstructions") simd = value;
    }
    out << "<section class=\"machine\"><h2>Machine</h2><table class=\"facts\">";
    out << "<tr><th>Processor</th><td>" << EscapeHtml(processor) << " (" << EscapeHtml(processors)
        << " logical processors)</td></tr>";
    out << "<tr><th>Instruction sets</th><td>" << EscapeHtml(simd) << "</td></tr>";
    out << "<tr><th>Memory</th><td>" << EscapeHtml(memory) << "</td></tr>";
    if (adapters.empty()) out << "<tr><th>Display adapters</th><td>none usable</td></tr>";
    // The known name is added in brackets only if it is present and differs from the description.
    for (const Adapter& adapter : adapters)
        out << "<tr><th>Adapter " << EscapeHtml(adapter.Index) << "</th><td>" << EscapeHtml(adapter.Description)
            << (adapter.Known.empty() || adapter.Known == adapter.Description ? "" : " (" + EscapeHtml(adapter.Known) + ")")
            << "<br>driver " << EscapeHtml(adapter.Driver.empty() ? "unknown" : adapter.Driver) << ", feature level "
            << EscapeHtml(adapter.Level) << ", " << EscapeHtml(adapter.Memory) << " video memory</td></tr>";
    out << "<tr><th>Monitors</th><td>";
    // A report that did not record monitors is told apart from a machine that has none. The loop
    // below writes nothing for an empty list.
    if (!extras.MonitorsKnown) out << "not recorded in the report";
    else if (extras.Monitors.empty()) out << "none";
    for (size_t i = 0; i < extras.Monitors.size(); ++i) out << (i ? "<br>" : "") << EscapeHtml(extras.Monitors[i]);
    // The whole text is kept, folded, so that lines the parser above does not pick up can still be
    // read.
    out << "</td></tr></table><details><summary>System identity text</summary><pre>" << EscapeHtml(report.SystemInformation)
        << "</pre></details></section>";
}

// Shows figures already worked out in the summary; whether a test is unstable is taken from its
// flag and not derived from the CV here.
void WriteRepeat(std::ostringstream& out, const RepeatSummary& repeat) {
    out << "<section class=\"repeat\"><h2>Stability over " << repeat.Runs << " runs</h2>"
        << "<table><tr><th>Group</th><th>Test</th><th>Median</th><th>Min</th><th>Max</th><th>CV</th></tr>";
    for (const TestStability& test : repeat.Tests) {
        char cv[32];
        // Variation is a fraction and is printed as a percentage: 0.034 gives "3.40 %". NaN marks
        // a test for which there is no such figure.
        if (std::isnan(test.Variation)) std::snprintf(cv, sizeof cv, "n/a");
        else std::snprintf(cv, sizeof cv, "%.2f %%", test.Variation * 100);
        // An entry without an adapter id shows its group type alone; otherwise the id follows
        // after "#".
        out << "<tr><td>" << EscapeHtml(test.GroupType) << (test.AdapterId.empty() ? "" : " #" + EscapeHtml(test.AdapterId))
            << "</td><td>" << EscapeHtml(test.Name) << "</td><td class=\"num\">" << EscapeHtml(AxisText(test.UnitKind, test.Median))
            << "</td><td class=\"num\">" << EscapeHtml(AxisText(test.UnitKind, test.Min)) << "</td><td class=\"num\">"
            << EscapeHtml(AxisText(test.UnitKind, test.Max)) << "</td><td class=\"num" << (test.Unstable ? " unstable" : "")
            << "\">" << cv << (test.Unstable ? " unstable" : "") << "</td></tr>";
    }
    out << "</table></section>";
}

}  // namespace

// Repairs the encoding first, then replaces the markup characters, so "a<b" becomes "a&lt;b". Both
// quote marks are covered, which lets the result stand in attributes as well. Escape a text once:
// a second call would turn "&lt;" into "&amp;lt;". The unsigned cast below matters because bytes
// of multi-byte characters can be negative as char and would be dropped as control characters.
std::string EscapeHtml(std::string_view raw) {
    const std::string text = ValidUtf8(raw);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Control characters other than line feed and tab are dropped.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') out += c;
        }
    }
    return out;
}

// Configured and Repeat may be null: without the first, charts show no bounds and verdicts are
// Unknown; without the second, the stability section is left out. The one configured profile
// serves all profiles in the report.
std::string ReportAsHtml(const Report& report, const HtmlExtras& extras) {
    std::ostringstream out;
    // The title names the first profile; the headers below cover all of them.
    const std::string title =
        report.Profiles.empty() ? std::string("Qorvane report") : "Qorvane report: " + report.Profiles.front().Name;
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        << "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>" << EscapeHtml(title)
        << "</title><style>" << Style << "</style></head><body>";
    for (const ReportProfile& profile : report.Profiles) {
        out << "<header><h1>Profile " << EscapeHtml(profile.Name) << "</h1><p>Measured " << EscapeHtml(report.Date)
            << "</p><div class=\"result\">Result: " << EscapeHtml(profile.Result) << "</div></header>";
    }
    // Keeps a heading on the page when the loop above had nothing to write.
    if (report.Profiles.empty()) out << "<header><h1>Qorvane report</h1><p>The report holds no profile run.</p></header>";
    out << "<main>";
    WriteMachine(out, report, extras);
    // The swatches repeat colours from WriteChart and VerdictColour. The one for regions shows the
    // middle of the three shades.
    out << "<p class=\"legend\"><span><i class=\"swatch\" style=\"background:#cfe8d5\"></i>pass range (Min to Max)</span>"
        << "<span><i class=\"swatch\" style=\"background:#6fbd85\"></i>regions</span>"
        << "<span><i class=\"swatch\" style=\"background:#2e8b47\"></i>within limits</span>"
        << "<span><i class=\"swatch\" style=\"background:#c62828\"></i>outside limits</span>"
        << "<span><i class=\"swatch\" style=\"background:#6b7b8c\"></i>no bounds known</span></p>";
    for (const ReportProfile& profile : report.Profiles) {
        for (const ReportGroup& group : profile.Groups) {
            out << "<section class=\"group\"><h2>" << EscapeHtml(group.Type) << " <small>";
            // A group without an id belongs to the host and not to an adapter.
            if (group.Id.empty()) out << "host";
            else out << "adapter " << EscapeHtml(group.Id) << (group.Description.empty() ? "" : ": " + EscapeHtml(group.Description));
            out << "</small></h2><p class=\"meta\">Result <strong>" << EscapeHtml(group.Result) << "</strong>";
            if (!group.Score.empty()) out << " · score " << EscapeHtml(group.Score);
            if (!group.TotalScore.empty()) out << " · total " << EscapeHtml(group.TotalScore);
            out << " · " << EscapeHtml(group.Duration) << " s</p>";
            if (group.Tests.empty()) out << "<p class=\"meta\">No tests ran in this pass.</p>";
            // Called without a check, as WriteChart returns at once for a group without tests.
            WriteChart(out, group, extras.Configured);
            if (!group.Tests.empty()) WriteTests(out, group, extras.Configured);
            out << "</section>";
        }
    }
    if (extras.Repeat) WriteRepeat(out, *extras.Repeat);
    out << "</main></body></html>\n";
    return out.str();
}

}  // namespace QorvaneCli
