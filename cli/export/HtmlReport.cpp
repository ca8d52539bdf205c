// The report as one self-contained HTML page: inline CSS and SVG, no scripts.
#include "export/HtmlReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "text/Quantities.h"
#include "text/TextUtil.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

// The rules of this page of its own; the ones the compare page shares come first (PageStyle).
constexpr const char* Style = R"(
main{max-width:980px;margin:0 auto;padding:24px}
td.num{font-variant-numeric:tabular-nums;white-space:nowrap}
.repeat td,.repeat th{padding:4px 5px;font-size:13px}.repeat td.num{white-space:normal}
.facts th{text-transform:none;font-size:14px;width:210px}
.verdict{font-weight:600}
.fail{color:#b3261e}.unknown,.reported{color:#4a5a6a}.reported{font-style:italic;font-weight:400}
.why ul{margin:0 0 8px;padding-left:20px}.note{background:#fff6e0;border-left:3px solid #f5c26b;padding:6px 10px;margin:6px 0}
details summary{cursor:pointer;color:#3d5a99}
details table{margin:6px 0 4px;font-size:13px}
pre{white-space:pre-wrap;font-size:12px;background:#f4f5f7;padding:8px;border-radius:4px}
.unstable{color:#b3261e;font-weight:600}
)";

// Emitted ahead of the page's own Style in ReportAsHtml, so where both set the same property with
// equal specificity, the page's own rule wins. PageStyle hands out this pointer, so a change here
// restyles the compare page too.
constexpr const char* SharedStyle = R"(
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif;margin:0;background:#f4f5f7;color:#1d2330}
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
.meta{color:#5b6475;margin:0 0 10px}
svg{display:block;margin:4px 0 12px;max-width:100%;height:auto}
.legend span{display:inline-block;margin-right:16px}
.swatch{display:inline-block;width:12px;height:12px;border-radius:2px;vertical-align:-1px;margin-right:4px}
)";

// Bands and dots take the colour of their level: none reached, then the first, second and third
// level of the mapping (Low, Medium, High in the built-in configuration); further levels repeat.
const char* const LevelFill[] = {"#f2c9c4", "#f5c26b", "#8cc2ea", "#7cc995"};
// Darker partners of LevelFill at the same indexes: the fills paint bands and swatches, these
// colour text and dots. Both tables have four entries, one for no level and three that repeat; the
// 3 in the index formulas of Fill and LevelInk depends on that, so a colour added here needs the
// formulas and the other table changed as well.
const char* const LevelInks[] = {"#b3261e", "#9a6200", "#1f5f99", "#1f7a34"};
// Level 0 has a colour of its own and stays out of the cycle; levels from 1 up wrap over entries 1
// to 3. Level 3 gives 1 + 2 % 3 = 3 and level 4 gives 1 + 3 % 3 = 1, the colour of level 1 again.
// A negative level means unknown and gets the grey of the legend's last swatch.
const char* Fill(int level) { return level < 0 ? "#d5d9e0" : LevelFill[level == 0 ? 0 : 1 + (level - 1) % 3]; }
// Goes through the public LevelInk, so that text on this page keeps the colours other pages get
// for the same level.
const char* Ink(int level) { return LevelInk(level); }

// One decimal is enough for SVG coordinates and keeps the markup short. It is meant for positions;
// measured values are formatted with their units elsewhere.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The report's value text, its unit spaced for reading; a failed output check has no value.
std::string ShownValue(const ReportTest& test, const TestFinding* finding) {
    // A failed check is tested first, so that any number left in the report is not shown as a
    // measurement. After that the formatted text is preferred and the raw result is the fallback
    // when there is no text.
    if (finding && finding->Status == TestStatus::OutputCheckFailed) return "output check failed";
    return test.TextRawResult.empty() ? test.RawResult : SpacedQuantity(test.TextRawResult);
}

// A test that is merely reported has no meaningful pass or fail, so its own Result text is
// replaced by the word; without a finding the report's verdict stands.
std::string ShownVerdict(const ReportTest& test, const TestFinding* finding) {
    return finding && finding->Status == TestStatus::Reported ? std::string("reported") : test.Result;
}

// Findings are paired with tests by position, not by name. A missing group finding, or one with
// fewer entries than the report has tests, gives null, which callers treat as a test nothing is
// known about.
const TestFinding* FindingOf(const GroupFinding* group, size_t index) {
    return group && index < group->Tests.size() ? &group->Tests[index] : nullptr;
}

// Levels count how many were reached, so level 1 is LevelNames[0] and level 3 is LevelNames[2].
// Zero and the unknown -1 share the mapping's name for index 0, or a plain phrase if that is
// empty. There is no upper check: the caller must pass a level no greater than the number of
// names.
std::string LevelName(const ProfileFinding& finding, const ScannedMapping& mapping, int level) {
    if (level <= 0) {
        const std::string none = mapping.NameOf(0);
        return none.empty() ? "no level" : none;
    }
    return finding.LevelNames[static_cast<size_t>(level - 1)];
}

// Small labels along a track on two lines: each goes where it is wanted on the first line it
// fits on, else beside the last one on the line with room soonest, so that none hides another.
class Labels {
public:
    // The two arguments are the baselines of the preferred line and of the overflow line. Labels
    // have to be placed from left to right, because Place remembers just the right end of the last
    // label on each line.
    Labels(double first, double second) : Lines{first, second} {}
    // The centre and the baseline of a label of `characters` wanted at `x`.
    std::pair<double, double> Place(double x, size_t characters) {
        // The text is not measured: half the width is estimated from the character count. Four
        // characters give 6.5 * 4 / 2 = 13, so a label wanted at 300 takes up 287 to 313.
        const double half = CharacterWidth * static_cast<double>(characters) / 2;
        size_t line = 0;
        while (line < 2 && x - half < Right[line] + Gap) ++line;
        if (line == 2) {
            line = Right[0] <= Right[1] ? 0 : 1;
            x = Right[line] + Gap + half;
        }
        // Uses the position after any shift, since the next label must keep clear of where this
        // one really ended up. Both ends start at -1e9, so the first label on a line always fits.
        Right[line] = x + half;
        return {x, Lines[line]};
    }

private:
    static constexpr double CharacterWidth = 6.5, Gap = 6;  // 10 px text, a little generous
    double Lines[2];
    double Right[2] = {-1e9, -1e9};
};

// One row per test on its own scale (the tests of a pass measure different things): the bands
// of the levels, each from its floor, coloured and named; the value as a dot in the colour of
// the level it reached; then the value and the verdict in columns of their own.
void WriteChart(std::ostringstream& out, const ReportGroup& group, size_t groupIndex, const ScannedProfile* configured,
                const ProfileFinding& finding, const GroupFinding* groupFinding, const RepeatSummary* repeat) {
    // A pass without tests gets no empty drawing; ReportAsHtml writes a sentence for that case
    // instead.
    if (group.Tests.empty()) return;
    constexpr double Width = 940, LabelWidth = 200, TrackLeft = 210, TrackRight = 610, ValueLeft = 626, VerdictLeft = 790;
    constexpr double RowHeight = 72, Top = 24;
    // The drawing grows with the number of tests: three of them need 24 + 3 * 72 + 4 = 244.
    // RowHeight has to leave room for two lines of band names above the track and two lines of
    // ticks below it.
    const double height = Top + RowHeight * static_cast<double>(group.Tests.size()) + 4;
    out << "<svg role=\"img\" viewBox=\"0 0 " << Width << ' ' << height << "\" width=\"" << Width << "\" height=\""
        << height << "\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui,sans-serif\" font-size=\"13\">";
    out << "<text x=\"" << TrackLeft << "\" y=\"12\" font-size=\"11\" fill=\"#5b6475\">bands by level, each from its floor</text>"
        << "<text x=\"" << ValueLeft << "\" y=\"12\" font-size=\"11\" fill=\"#5b6475\">value</text>"
        << "<text x=\"" << VerdictLeft << "\" y=\"12\" font-size=\"11\" fill=\"#5b6475\">verdict</text>";
    double y = Top;
    for (size_t index = 0; index < group.Tests.size(); ++index) {
        const ReportTest& test = group.Tests[index];
        const TestFinding* testFinding = FindingOf(groupFinding, index);
        // Looked up by group type and test name. Null means that no configuration was given or
        // that it does not hold this test, and the row is then drawn without bands.
        const ScannedTest* configuredTest = configured ? FindConfiguredTest(*configured, group.Type, test.Name) : nullptr;
        const bool reported = testFinding && testFinding->Status == TestStatus::Reported;
        const bool failedCheck = testFinding && testFinding->Status == TestStatus::OutputCheckFailed;
        // When this holds, configuredTest is set and therefore configured is too, which is what
        // lets the code below dereference both without further checks. A reported test is excluded
        // even if it has thresholds, as its value decides nothing.
        const bool graded = configuredTest && finding.Known && !reported;
        QuantityUnit unit;
        // The unit is taken from the report's own text if it can be parsed, else from the test's
        // name. The local unit has no initial value and is read only after a successful parse.
        const int unitKind = UnitOfQuantityText(test.TextRawResult, unit) ? unit.Kind : static_cast<int>(UnitOfValue(test.Name));
        // Over repeated runs the chart shows what the stability table does: the median, and its level.
        const TestStability* stability = nullptr;
        // The group index is compared as well as the name, because the same test can run in
        // several passes, such as one per adapter, and each has its own median.
        if (repeat)
            for (const TestStability& candidate : repeat->Tests)
                if (candidate.GroupIndex == groupIndex && candidate.Name == test.Name) stability = &candidate;
        const double value = stability ? stability->Median : std::strtod(test.RawResult.c_str(), nullptr);
        // The finding's level belongs to the value of a single run, so for a median the level is
        // worked out anew from the thresholds. Otherwise dot and band could disagree in colour.
        // Without a finding the level is -1, unknown.
        const int level = stability && graded ? LevelAt(*configuredTest, configured->Mapping, value)
                          : testFinding       ? testFinding->Level
                                              : -1;
        // A failed output check keeps its message even when a median exists; the number would
        // suggest a valid measurement.
        const std::string shownValue = stability && !failedCheck ? FormatWithUnit(unitKind, value) : ShownValue(test, testFinding);
        const std::string shownVerdict =
            stability && graded ? LevelName(finding, configured->Mapping, level) : ShownVerdict(test, testFinding);

        // Several levels may share a bound. Sorting comes first because std::unique removes only
        // neighbouring duplicates, and because the bands, the ticks and Labels rely on ascending
        // order. A repeated bound would otherwise draw its tick twice.
        std::vector<double> bounds = configuredTest ? BoundValues(*configuredTest) : std::vector<double>();
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        std::vector<double> marks = bounds;
        // The value joins the bounds in setting the scale, so a result far outside the bands still
        // fits on the track. A value that is not finite would ruin the minimum and maximum, so it
        // is left out here and gets no dot later.
        if (std::isfinite(value) && !failedCheck) marks.push_back(value);
        double lo = marks.empty() ? 0 : *std::min_element(marks.begin(), marks.end());
        double hi = marks.empty() ? 1 : *std::max_element(marks.begin(), marks.end());
        // Bounds 30 and 60 with a value of 45 span 30, and 30 <= 30, so the scale starts at 0.
        // Bounds 100 and 120 span 20, so the scale stays near them; starting at 0 would push them
        // together at the right end.
        if (lo >= 0 && lo <= (hi - lo)) lo = 0;  // start at zero unless that squeezes the marks together
        double pad = (hi - lo) * 0.08;
        // With a single mark, or several equal ones, the span is zero and the division in the
        // lambda below would fail. A lone mark of 50 gets a padding of 25 and the scale 25 to 75;
        // a lone 0 gets 0 to 1.
        if (pad == 0) pad = std::fabs(hi) > 0 ? std::fabs(hi) * 0.5 : 1;
        hi += pad;
        // A scale that starts at zero keeps its exact start, as padding would show negative
        // values. Marks 100 and 120 get a padding of 1.6 and the scale 98.4 to 121.6.
        if (lo != 0) lo -= pad;
        // Maps a value to an x position on the track, which is 400 wide from 210. On a scale of 0
        // to 64.8 the value 45 gives t = 0.694 and x = 487.8. The clamp keeps rounding at the ends
        // from leaving the track.
        const auto at = [&](double v) {
            const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
            return TrackLeft + t * (TrackRight - TrackLeft);
        };
        const double mid = y + 34;
        // The title inside the group is what a browser shows as a tooltip for the row, and
        // assistive software can read it; this works without scripts. It also says when the number
        // is a median and over how many values.
        out << "<g class=\"row\"><title>" << EscapeHtml(test.Name) << ": " << EscapeHtml(shownValue)
            << (stability ? ", the median of " + std::to_string(stability->Values.size()) + " runs" : std::string()) << " ("
            << EscapeHtml(shownVerdict) << ")</title>";
        out << "<text x=\"" << LabelWidth << "\" y=\"" << Number(mid + 4) << "\" text-anchor=\"end\">" << EscapeHtml(test.Name)
            << "</text>";
        // The neutral track comes first because SVG paints in document order: bands cover it, and
        // the dot, written last, lies on top of the bands and ticks.
        out << "<rect x=\"" << TrackLeft << "\" y=\"" << Number(mid - 7) << "\" width=\"" << (TrackRight - TrackLeft)
            << "\" height=\"14\" rx=\"3\" fill=\"#e9ecf1\"/>";
        if (graded) {
            // The verdict changes only at a bound: one band per stretch between bounds.
            std::vector<double> edges{lo};
            // A bound equal to lo is skipped since lo is already the first edge, and a second one
            // would make a band of zero width. Bounds 30 and 60 on a scale of 0 to 64.8 give the
            // edges 0, 30, 60 and 64.8.
            for (double bound : bounds)
                if (bound > lo && bound < hi) edges.push_back(bound);
            edges.push_back(hi);
            struct Stretch {
                double From, To;
                int Level;
            };
            std::vector<Stretch> stretches;
            for (size_t i = 0; i + 1 < edges.size(); ++i) {
                // The level of a stretch is read at its lower edge, which is the floor where a
                // level begins. Neighbouring stretches with the same level are joined, so a bound
                // that changes nothing does not split a band or repeat its name.
                const int here = LevelAt(*configuredTest, configured->Mapping, edges[i]);
                if (!stretches.empty() && stretches.back().Level == here) stretches.back().To = edges[i + 1];
                else stretches.push_back({edges[i], edges[i + 1], here});
            }
            // Band names above the track and floor ticks below it, clear of the dot on the track;
            // none is left out: one that would overlap its neighbour takes a second line.
            Labels names(mid - 11, mid - 23), ticks(mid + 21, mid + 33);
            for (const Stretch& stretch : stretches) {
                const double x0 = at(stretch.From), x1 = at(stretch.To);
                const std::string name = LevelName(finding, configured->Mapping, stretch.Level);
                out << "<rect class=\"band\" x=\"" << Number(x0) << "\" y=\"" << Number(mid - 7) << "\" width=\""
                    << Number(std::max(0.0, x1 - x0)) << "\" height=\"14\" fill=\"" << Fill(stretch.Level) << "\"><title>"
                    << EscapeHtml(name) << "</title></rect>";
                // The name is wanted at the middle of its band, but a narrow band may push it to
                // the other line or to the right. Its text colour still ties it to the band.
                const auto [x, line] = names.Place((x0 + x1) / 2, name.size());
                out << "<text class=\"band-label\" x=\"" << Number(x) << "\" y=\"" << Number(line)
                    << "\" font-size=\"10\" text-anchor=\"middle\" fill=\"" << Ink(stretch.Level) << "\">" << EscapeHtml(name)
                    << "</text>";
            }
            // Goes over the bounds rather than the stretches, so a bound inside a joined band, or
            // one at the very start of the scale, still gets its tick. The ascending order is what
            // ticks.Place needs.
            for (double bound : bounds) {
                if (bound < lo || bound > hi) continue;
                const double at_ = at(bound);
                out << "<line x1=\"" << Number(at_) << "\" x2=\"" << Number(at_) << "\" y1=\"" << Number(mid - 9) << "\" y2=\""
                    << Number(mid + 9) << "\" stroke=\"#1d2330\" stroke-width=\"1\"/>";
                const std::string tick = ReadableValue(test.Name, unitKind, bound);
                const auto [x, line] = ticks.Place(at_, tick.size());
                out << "<text class=\"tick\" x=\"" << Number(x) << "\" y=\"" << Number(line)
                    << "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#5b6475\">" << EscapeHtml(tick) << "</text>";
            }
        } else {
            // Names the reason for the bare track, so that a reader can tell a test that is not
            // graded by design from one whose thresholds were not found.
            const char* why = reported ? "reported, not graded: every value passes every level"
                                       : "no bands known for this test";
            out << "<text x=\"" << Number((TrackLeft + TrackRight) / 2) << "\" y=\"" << Number(mid + 22)
                << "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#5b6475\">" << why << "</text>";
        }
        if (std::isfinite(value) && !failedCheck)
            out << "<circle cx=\"" << Number(at(value)) << "\" cy=\"" << Number(mid) << "\" r=\"6\" fill=\""
                << (graded ? Ink(level) : "#6b7b8c") << "\" stroke=\"#fff\" stroke-width=\"2\"/>";
        out << "<text class=\"value\" x=\"" << ValueLeft << "\" y=\"" << Number(mid + 4) << "\" font-weight=\"600\">"
            << EscapeHtml(shownValue) << "</text>";
        out << "<text class=\"verdict\" x=\"" << VerdictLeft << "\" y=\"" << Number(mid + 4) << "\" fill=\""
            << (graded ? Ink(level) : "#4a5a6a") << "\">" << EscapeHtml(shownVerdict) << "</text></g>";
        // All vertical positions of a row derive from y through mid, so this step alone moves the
        // next row down.
        y += RowHeight;
    }
    out << "</svg>";
}

void WriteTests(std::ostringstream& out, const ReportGroup& group, const GroupFinding* groupFinding) {
    out << "<table class=\"tests\"><tr><th>Test</th><th>Value</th><th>Verdict</th><th>Score</th><th>Duration</th></tr>";
    for (size_t index = 0; index < group.Tests.size(); ++index) {
        const ReportTest& test = group.Tests[index];
        const TestFinding* finding = FindingOf(groupFinding, index);
        // A test without a finding is treated as graded, so that its verdict and score from the
        // report are still printed rather than replaced by a dash.
        const TestStatus status = finding ? finding->Status : TestStatus::Graded;
        out << "<tr class=\"test\"><td class=\"name\">" << EscapeHtml(test.Name);
        if (!test.Description.empty()) out << "<br><small>" << EscapeHtml(test.Description) << "</small>";
        // The samples go into a details element, which browsers can open and close without a
        // script. The nested table sits inside the name cell, so the outer table keeps one row per
        // test.
        if (!test.Samples.empty()) {
            out << "<details><summary>" << test.Samples.size() << (test.Samples.size() == 1 ? " sample" : " samples")
                << "</summary><table><tr><th>Name</th><th>Parameter</th><th>Value</th><th>Duration</th></tr>";
            for (const ReportSample& sample : test.Samples)
                out << "<tr><td>" << EscapeHtml(sample.Name) << "</td><td>" << EscapeHtml(sample.Parameter)
                    << "</td><td class=\"num\">"
                    << EscapeHtml(sample.TextValue.empty() ? sample.Value : SpacedQuantity(sample.TextValue))
                    << "</td><td class=\"num\">" << EscapeHtml(sample.Duration) << " s</td></tr>";
            out << "</table></details>";
        }
        // The order matters: a reported test is labelled so whatever its level, and the null check
        // comes before Level is read. The class "level" has no style rule of its own; its colour
        // comes from the inline style below.
        const char* verdictClass = status == TestStatus::Reported ? "reported"
                                   : !finding || finding->Level < 0 ? "unknown"
                                   : finding->Level == 0            ? "fail"
                                                                    : "level";
        out << "</td><td class=\"num value\">" << EscapeHtml(ShownValue(test, finding)) << "</td><td class=\"verdict "
            << verdictClass << "\"";
        if (status != TestStatus::Reported && finding && finding->Level >= 0) out << " style=\"color:" << Ink(finding->Level) << "\"";
        // An empty score is shown as 0, whereas a reported test gets a dash because no score
        // applies to it.
        out << ">" << EscapeHtml(ShownVerdict(test, finding)) << "</td><td class=\"num\">"
            << (status == TestStatus::Reported ? std::string("-") : EscapeHtml(test.Score.empty() ? "0" : test.Score))
            << "</td><td class=\"num\">" << EscapeHtml(test.Duration) << " s</td></tr>";
    }
    out << "</table>";
}

// Why the profile and each group came out as they did, the notes, and what the score is.
void WriteFindings(std::ostringstream& out, const ProfileFinding& finding) {
    out << "<section class=\"why\"><h2>Why this result</h2>";
    // Records whether a group had something to explain. The list is opened at the first such
    // group, so no empty list is written, and the closing tag depends on the same flag.
    bool any = false;
    for (const GroupFinding& group : finding.Groups) {
        if (group.Line.empty()) continue;
        if (!any) out << "<ul>";
        any = true;
        out << "<li><strong>" << EscapeHtml(group.Title) << "</strong>: " << EscapeHtml(group.Line) << "</li>";
    }
    if (any) out << "</ul>";
    else if (finding.Known) out << "<p>Every group reached the highest level.</p>";
    // The rule for combining levels is stated only next to at least one explained group and a
    // known configuration; with nothing held back it would explain nothing.
    if (any && finding.Known)
        out << "<p class=\"meta\">A group keeps the lowest level of its tests, the profile the lowest of its groups (of "
               "an adapter group, its best adapter's).</p>";
    for (const std::string& note : finding.Notes) out << "<p class=\"note\">" << EscapeHtml(note) << "</p>";
    out << "<p class=\"meta\">Score: " << EscapeHtml(ScoreMeaning) << "</p></section>";
}

void WriteLegend(std::ostringstream& out, const ProfileFinding* finding, const ScannedMapping* mapping) {
    out << "<p class=\"legend\">";
    if (finding && finding->Known && mapping) {
        // Runs from 0 up to and including the number of names, because level 0 has no entry in
        // LevelNames. Three names give four swatches, followed by the grey one.
        for (int level = 0; level <= static_cast<int>(finding->LevelNames.size()); ++level)
            out << "<span><i class=\"swatch\" style=\"background:" << Fill(level) << "\"></i>"
                << EscapeHtml(LevelName(*finding, *mapping, level))
                << (level == 0 ? " (below the first floor)" : "") << "</span>";
        out << "<span><i class=\"swatch\" style=\"background:#d5d9e0\"></i>reported or no bands known: not graded</span>";
        out << "<br>Each test is drawn on its own scale. The bands show which level a value there earns: each runs "
               "from its floor (a test's Min, a region's Start) to the next floor or an end (Max, a region's End). The "
               "dot is the measured value, in the colour of the level it reached; the ticks name the floors.";
    } else {
        out << "<span><i class=\"swatch\" style=\"background:#d5d9e0\"></i>no bands known: the configuration does not "
               "hold this profile, so values are drawn without bands</span>";
    }
    out << "</p>";
}

// The identity text is "Key: value" lines; adapters begin at "Adapter#".
void WriteMachine(std::ostringstream& out, const Report& report, const HtmlExtras& extras) {
    struct Adapter {
        std::string Index, Description, Known, Driver, Level, Memory;
    };
    std::string processor, processors, memory, simd;
    std::vector<Adapter> adapters;
    std::istringstream lines(report.SystemInformation);
    // A small state machine: an "Adapter#" line opens a new entry, and the adapter keys after it
    // fill the latest one. Adapter keys seen before the first such line match no branch and are
    // ignored, as are unknown keys.
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first colon, so a value may contain further colons. The line "  Adapter#:
        // 0" gives the key "Adapter#" and the value "0" once the leading spaces are gone. Lines
        // without a colon carry no fact and are skipped.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(' '));
        std::string value = line.substr(colon + 1);
        // For a value that is empty or all spaces the search returns npos; the minimum turns that
        // into the full length, and the value becomes empty.
        value.erase(0, std::min(value.size(), value.find_first_not_of(' ')));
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
    // The known device name is added in brackets only if it says something other than the
    // description, so that the same name does not appear twice.
    for (const Adapter& adapter : adapters)
        out << "<tr><th>Adapter " << EscapeHtml(adapter.Index) << "</th><td>" << EscapeHtml(adapter.Description)
            << (adapter.Known.empty() || adapter.Known == adapter.Description ? "" : " (" + EscapeHtml(adapter.Known) + ")")
            << "<br>driver " << EscapeHtml(adapter.Driver.empty() ? "unknown" : adapter.Driver) << ", feature level "
            << EscapeHtml(adapter.Level) << ", " << EscapeHtml(adapter.Memory) << " video memory</td></tr>";
    out << "<tr><th>Monitors</th><td>";
    // An empty list alone is ambiguous: MonitorsKnown separates a machine without monitors from a
    // report that was not accompanied by a monitor list.
    if (!extras.MonitorsKnown) out << "not recorded in the report";
    else if (extras.Monitors.empty()) out << "none";
    for (size_t i = 0; i < extras.Monitors.size(); ++i) out << (i ? "<br>" : "") << EscapeHtml(extras.Monitors[i]);
    // The full identity text follows the table because the table picks out a few keys; whatever
    // the parser above skipped can still be read here.
    out << "</td></tr></table><details><summary>System identity text</summary><pre>" << EscapeHtml(report.SystemInformation)
        << "</pre></details></section>";
}

std::string AxisText(int unitKind, double value) { return SpacedQuantity(FormatWithUnit(unitKind, value)); }

void WriteRepeat(std::ostringstream& out, const RepeatSummary& repeat) {
    out << "<section class=\"repeat\"><h2>Stability over " << repeat.Runs << " runs</h2>"
        << "<table><tr><th>Group</th><th>Test</th><th>Median</th><th>Min – max</th><th>Mean ± SD</th><th>CV</th><th>Verdicts</th></tr>";
    for (const TestStability& test : repeat.Tests) {
        char cv[32];
        // The variation is a fraction and is printed as a percentage: 0.034 becomes "3.40 %". NaN
        // stands for a variation that could not be given and is shown as n/a instead of a printed
        // nan.
        if (std::isnan(test.Variation)) std::snprintf(cv, sizeof cv, "n/a");
        else std::snprintf(cv, sizeof cv, "%.2f %%", test.Variation * 100);
        out << "<tr><td>" << EscapeHtml(test.GroupType) << (test.AdapterId.empty() ? "" : " #" + EscapeHtml(test.AdapterId))
            << "</td><td>" << EscapeHtml(test.Name) << "</td><td class=\"num\">" << EscapeHtml(AxisText(test.UnitKind, test.Median))
            << "</td><td class=\"num\">" << EscapeHtml(AxisText(test.UnitKind, test.Min)) << " – "
            << EscapeHtml(AxisText(test.UnitKind, test.Max)) << "</td><td class=\"num\">"
            << EscapeHtml(AxisText(test.UnitKind, test.Mean) + " ± " + SpacedQuantity(DeviationText(test)))
            << "</td><td class=\"num" << (test.Unstable ? " unstable" : "")
            << "\">" << cv << (test.Unstable ? " unstable" : "") << "</td><td>"
            << EscapeHtml(test.Reported ? std::string("reported") : VerdictCountsText(test.Verdicts, repeat.Runs))
            << "</td></tr>";
    }
    // Group verdicts get a table of their own because they have no value, median or spread. A
    // group with no adapter id is the host's.
    out << "</table><table class=\"group-verdicts\"><tr><th>Group</th><th>Verdicts</th></tr>";
    for (const GroupStability& group : repeat.Groups)
        out << "<tr><td>" << EscapeHtml(group.GroupType) << (group.AdapterId.empty() ? " (host)" : " #" + EscapeHtml(group.AdapterId))
            << "</td><td>" << EscapeHtml(VerdictCountsText(group.Verdicts, repeat.Runs)) << "</td></tr>";
    out << "</table></section>";
}

void WriteMargins(std::ostringstream& out, const std::vector<Margin>& margins) {
    if (margins.empty()) return;
    out << "<section class=\"margins\"><h2>Verdict margins</h2><p class=\"meta\">How far each graded value (the median "
           "over repeated runs) lies from its nearest band edge; with 3 or more runs, stable when every run reached the same "
           "level and the margin is more than twice the coefficient of variation.</p><table><tr><th>Group</th><th>Test</th>"
           "<th>Value</th><th>Margin</th></tr>";
    // The warning colour needs a variation as well as a missing Stable flag. Without a variation
    // nothing was learned about stability, and marking the margin as unstable would claim too
    // much.
    for (const Margin& margin : margins)
        out << "<tr><td>" << EscapeHtml(margin.GroupType) << (margin.AdapterId.empty() ? "" : " #" + EscapeHtml(margin.AdapterId))
            << "</td><td>" << EscapeHtml(margin.Name) << "</td><td class=\"num\">"
            << EscapeHtml(ReadableValue(margin.Name, margin.UnitKind, margin.Value)) << "</td><td"
            << (margin.Variation && !margin.Stable ? " class=\"unstable\"" : "") << ">" << EscapeHtml(MarginText(margin))
            << "</td></tr>";
    out << "</table></section>";
}

}  // namespace

const char* PageStyle() { return SharedStyle; }

// Uses the same index formula as Fill, so ink and fill of a level stay a pair: level 5 gives 1 + 4
// % 3 = 2, the colour of level 2. The two formulas must be changed together.
const char* LevelInk(int level) { return level < 0 ? "#4a5a6a" : LevelInks[level == 0 ? 0 : 1 + (level - 1) % 3]; }

// Works in a single pass, so the ampersands it writes are not escaped again: "<b>&" becomes
// "&lt;b&gt;&amp;". The cast to unsigned char matters where char is signed: the bytes of non-ASCII
// characters would be negative there, compare below 0x20 and be dropped. Text that already went
// through here must not be passed again.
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

// What surrounded the run: versions, system, driver stack, load, start and run counts.
void WriteContext(std::ostringstream& out, const HtmlExtras& extras) {
    // The warnings are part of this section, so with an empty context they are not printed either.
    if (extras.Context.empty()) return;
    out << "<section class=\"machine\"><h2>Run</h2>";
    for (const std::string& warning : extras.ContextWarnings)
        out << "<p class=\"meta\"><strong>Warning:</strong> " << EscapeHtml(warning) << "</p>";
    out << "<table class=\"facts\">";
    for (const auto& [label, value] : extras.Context)
        out << "<tr><th>" << EscapeHtml(label) << "</th><td>" << EscapeHtml(value) << "</td></tr>";
    out << "</table></section>";
}

// Builds the page in one stream from top to bottom: headers, machine, run context, findings,
// legend, the passes of each profile, then margins and stability. Report text is escaped where it
// is written, and the optional sections depend on the pointers and lists in extras.
std::string ReportAsHtml(const Report& report, const HtmlExtras& extras) {
    std::ostringstream out;
    const std::string title =
        report.Profiles.empty() ? std::string("Qorvane report") : "Qorvane report: " + report.Profiles.front().Name;
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        << "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>" << EscapeHtml(title)
        << "</title><style>" << SharedStyle << Style << "</style></head><body>";
    for (const ReportProfile& profile : report.Profiles) {
        out << "<header><h1>Profile " << EscapeHtml(profile.Name) << "</h1><p>Measured " << EscapeHtml(report.Date)
            << "</p><div class=\"result\">Result: " << EscapeHtml(profile.Result) << "</div>";
        // The judged result is added only when there was more than one run; for a single run it
        // would merely repeat the result beside it.
        if (extras.Series && extras.Series->Judged && extras.Series->Reports.size() > 1)
            out << " <div class=\"result\">Judged result: <strong>" << EscapeHtml(JudgedText(*extras.Series->Judged))
                << "</strong> <small>(the most frequent over the runs; a tie goes to the lower level)</small></div>";
        out << "</header>";
    }
    if (report.Profiles.empty()) out << "<header><h1>Qorvane report</h1><p>The report holds no profile run.</p></header>";
    out << "<main>";
    WriteMachine(out, report, extras);
    WriteContext(out, extras);
    if (!extras.ThresholdsNote.empty()) out << "<p class=\"meta\">" << EscapeHtml(extras.ThresholdsNote) << "</p>";
    // All profiles are explained before anything is written about them, since the legend needs the
    // first finding ahead of the passes. The vector runs parallel to report.Profiles, and the loop
    // below indexes both with p.
    std::vector<ProfileFinding> findings;
    for (const ReportProfile& profile : report.Profiles) findings.push_back(ExplainProfile(profile, extras.Configured, extras.Facts));
    for (const ProfileFinding& finding : findings) WriteFindings(out, finding);
    WriteLegend(out, findings.empty() ? nullptr : &findings.front(), extras.Configured ? &extras.Configured->Mapping : nullptr);
    for (size_t p = 0; p < report.Profiles.size(); ++p) {
        const ReportProfile& profile = report.Profiles[p];
        const ProfileFinding& finding = findings[p];
        for (size_t g = 0; g < profile.Groups.size(); ++g) {
            const ReportGroup& group = profile.Groups[g];
            // Group findings are matched to passes by position, so those of passes that ran must
            // come first and in report order. If there are fewer findings than passes, the pass is
            // still shown, without its explanation.
            const GroupFinding* groupFinding = g < finding.Groups.size() ? &finding.Groups[g] : nullptr;
            out << "<section class=\"group\"><h2>" << EscapeHtml(group.Type) << " <small>";
            if (group.Id.empty()) out << "host";
            else out << "adapter " << EscapeHtml(group.Id) << (group.Description.empty() ? "" : ": " + EscapeHtml(group.Description));
            out << "</small></h2><p class=\"meta\">Result <strong>" << EscapeHtml(group.Result) << "</strong>";
            if (!group.Score.empty()) out << " · score " << EscapeHtml(group.Score);
            if (!group.TotalScore.empty()) out << " · total " << EscapeHtml(group.TotalScore);
            out << " · " << EscapeHtml(group.Duration) << " s</p>";
            if (group.Tests.empty()) out << "<p class=\"meta\">No tests ran in this pass.</p>";
            if (groupFinding && !groupFinding->Line.empty())
                out << "<p class=\"meta\">" << EscapeHtml(groupFinding->Line) << "</p>";
            // The repeat summary identifies tests by group index and name but not by profile, so
            // it is handed over for the first profile only; in a second one the same index could
            // pick up a wrong median.
            if (extras.ThresholdsNote.empty())
                WriteChart(out, group, g, extras.Configured, finding, groupFinding, p == 0 ? extras.Repeat : nullptr);
            if (!group.Tests.empty()) WriteTests(out, group, groupFinding);
            out << "</section>";
        }
        // Findings for groups that did not run have no pass in the report, so the loop above does
        // not give them a section. They are added after the passes to show why a group is missing.
        for (const GroupFinding& absent : finding.Groups)
            if (!absent.Ran)
                out << "<section class=\"group\"><h2>" << EscapeHtml(absent.Title) << " <small>no adapter</small></h2><p class=\"meta\">"
                    << EscapeHtml(absent.Line) << "</p></section>";
    }
    if (extras.Series) WriteMargins(out, extras.Series->Margins);
    if (extras.Repeat) WriteRepeat(out, *extras.Repeat);
    out << "</main></body></html>\n";
    return out.str();
}

}  // namespace QorvaneCli
