/*
 * Reduces a series of runs to one judged result and measures how far each graded value lies from
 * the band edge nearest to it. JudgeSeries drives both steps from the results and reports already
 * held in the series, so those must be filled first. Bit n of a mask stands for level n + 1, and
 * level 0 means that none is reached. MeasureMargins resolves level names and edges into each
 * Margin, so the text functions after it work from margins alone, without the report or the
 * mapping.
 */
#include "explain/Judgement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text/Quantities.h"
#include "text/TextUtil.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

// An empty mask gives -1, so callers that add 1 get level 0 for it. Mask 5 (binary 101) gives 2,
// hence level 3.
int HighestBit(uint32_t mask) {
    for (int bit = 31; bit >= 0; --bit)
        if (mask & (1u << bit)) return bit;
    return -1;
}

// Each step clears the lowest set bit, so the loop runs once per set bit: 6 becomes 4, then 0, and
// the count is 2.
int Bits(uint32_t mask) {
    int count = 0;
    for (; mask; mask &= mask - 1) ++count;
    return count;
}

// A result's rank for ties: its highest level, then how many levels it holds.
bool Lower(uint32_t a, uint32_t b) {
    // Masks 5 and 7 both reach bit 2, but 5 holds two levels and 7 holds three, so 5 is the lower.
    if (HighestBit(a) != HighestBit(b)) return HighestBit(a) < HighestBit(b);
    return Bits(a) < Bits(b);
}

// Levels count from 1 while BitNames counts from 0, so level 2 reads BitNames[1]. A missing or
// empty name falls back to the number, as in "level 2", so the result is never empty.
std::string LevelName(const ScannedMapping& mapping, int level) {
    if (level <= 0) {
        const std::string none = mapping.NameOf(0);
        return none.empty() ? "no level" : none;
    }
    const size_t bit = static_cast<size_t>(level - 1);
    return bit < mapping.BitNames.size() && !mapping.BitNames[bit].empty() ? mapping.BitNames[bit] : "level " + std::to_string(level);
}

// Null means there is no summary or it left the test out; MeasureMargins then falls back to the
// single report's value.
const TestStability* StabilityOf(const RepeatSummary* repeat, size_t group, const std::string& name) {
    if (!repeat) return nullptr;
    for (const TestStability& test : repeat->Tests)
        if (test.GroupIndex == group && test.Name == name) return &test;
    return nullptr;
}

// The unit written in the report's text wins; the test's name decides only when that text yields
// no unit.
int UnitKindOf(const ReportTest& test) {
    if (QuantityUnit unit; UnitOfQuantityText(test.TextRawResult, unit)) return unit.Kind;
    return static_cast<int>(UnitOfValue(test.Name));
}

}  // namespace

// Runs are grouped by mask, not by name. Without a configuration the level stays the library's
// name for the result.
std::optional<JudgedResult> JudgeRuns(const std::vector<RunResult>& runs, const ScannedProfile* configured) {
    if (runs.empty()) return std::nullopt;
    std::vector<JudgedResult> counts;
    for (const RunResult& run : runs) {
        auto found = std::find_if(counts.begin(), counts.end(), [&](const JudgedResult& c) { return c.Mask == run.Mask; });
        if (found == counts.end()) counts.push_back({run.Mask, run.Name, {}, 1, runs.size()});
        else ++found->Count;
    }
    // Runs with masks 7, 3, 7, 3 tie at two each and 3 wins as the lower; 7, 7, 3 gives 7 by count
    // alone.
    JudgedResult judged = counts.front();
    for (const JudgedResult& candidate : counts)
        if (candidate.Count > judged.Count || (candidate.Count == judged.Count && Lower(candidate.Mask, judged.Mask)))
            judged = candidate;
    judged.Level = judged.Name;
    if (configured) {
        const ScannedMapping& mapping = configured->Mapping;
        // A cumulative mask (every level up to its highest) stands for its highest level.
        const bool cumulative = judged.Mask != 0 && (judged.Mask & (judged.Mask + 1)) == 0;
        // Mask 3 is cumulative (3 & 4 is 0) and takes the name of level 2. Mask 5 is not (5 & 6 is
        // 4), so it is looked up whole, as is every mask under an Or mapping. If the mapping has
        // no name for it, the library's name stays.
        if (cumulative && !mapping.Or) judged.Level = LevelName(mapping, HighestBit(judged.Mask) + 1);
        else if (const std::string name = mapping.NameOf(judged.Mask); !name.empty()) judged.Level = name;
    }
    if (judged.Level.empty()) judged.Level = "(no result name)";
    return judged;
}

std::string JudgedText(const JudgedResult& judged) {
    return judged.Level + " " + std::to_string(judged.Count) + "/" + std::to_string(judged.Runs);
}

// The result is empty without a configuration, a profile in the report, or a finding that knows
// the mapping. Only the first profile is measured.
std::vector<Margin> MeasureMargins(const Report& report, const RepeatSummary* repeat, const ScannedProfile* configured,
                                   const RunFacts& facts) {
    std::vector<Margin> margins;
    if (!configured || report.Profiles.empty()) return margins;
    const ReportProfile& profile = report.Profiles.front();
    const ProfileFinding finding = ExplainProfile(profile, configured, facts);
    if (!finding.Known) return margins;
    const ScannedMapping& mapping = configured->Mapping;
    // One index serves both the report's groups and the finding's, because the finding lists the
    // report's passes first and in the same order.
    for (size_t g = 0; g < profile.Groups.size(); ++g) {
        const ReportGroup& group = profile.Groups[g];
        for (size_t t = 0; t < group.Tests.size(); ++t) {
            const ReportTest& test = group.Tests[t];
            // A reported test gets the same verdict at any value, and a failed output check leaves
            // no rate to measure, so neither has a margin. A test with no finding at its index is
            // kept.
            if (g < finding.Groups.size() && t < finding.Groups[g].Tests.size() &&
                finding.Groups[g].Tests[t].Status != TestStatus::Graded)
                continue;
            const ScannedTest* configuredTest = FindConfiguredTest(*configured, group.Type, test.Name);
            // A DriverVersion verdict is pass or fail, no quantity near an edge.
            if (!configuredTest || test.Name == "DriverVersion") continue;
            Margin margin;
            margin.GroupIndex = g;
            margin.GroupType = group.Type;
            margin.AdapterId = group.Id;
            margin.Name = test.Name;
            margin.UnitKind = UnitKindOf(test);
            const TestStability* stability = StabilityOf(repeat, g, test.Name);
            margin.Value = stability ? stability->Median : std::strtod(test.RawResult.c_str(), nullptr);
            // strtod also accepts "nan" and "inf", and neither has a usable distance to an edge.
            if (!std::isfinite(margin.Value)) continue;
            // The nearest edge by ratio; an edge at 0 has no ratio, and a value never crosses it.
            bool found = false;
            for (const BandEdge& edge : BandEdges(*configuredTest)) {
                if (edge.Value == 0 || !std::isfinite(edge.Value)) continue;
                // Dividing by the absolute edge keeps the sign meaning above or below even for a
                // negative edge. For value 17 with edges 16 and 64 the ratios are 0.0625 and about
                // -0.73, so 16 is kept.
                const double ratio = (margin.Value - edge.Value) / std::fabs(edge.Value);
                // On equal distances the edge met first stays, so the order of BandEdges settles
                // ties.
                if (found && std::fabs(ratio) >= std::fabs(margin.Ratio)) continue;
                found = true;
                margin.Edge = edge.Value;
                margin.Ratio = ratio;
                margin.Bound = edge.Bound;
                margin.EdgeLevel = LevelName(mapping, HighestBit(edge.Passed) + 1);
            }
            if (!found) continue;
            // The level is worked out from the value measured here, not copied from the report's
            // verdict, because a median may reach another level than the last run did.
            const int level = LevelAt(*configuredTest, mapping, margin.Value);
            margin.Level = LevelName(mapping, level);
            // With fewer values Variation stays empty, which the text functions read as no noise
            // estimate.
            if (stability && stability->Values.size() >= RunsForSteadiness) {
                margin.Variation = stability->Variation;
                bool oneLevel = true;
                for (double value : stability->Values) oneLevel = oneLevel && LevelAt(*configuredTest, mapping, value) == level;
                // A ratio of 0.025 with a variation of 0.026 is unstable, since 0.025 is not over
                // 0.052; a ratio of 0.08 would be stable if every run kept the level. A NaN
                // variation is never stable.
                margin.Stable = oneLevel && !std::isnan(stability->Variation) && std::fabs(margin.Ratio) > 2 * stability->Variation;
            }
            margins.push_back(std::move(margin));
        }
    }
    return margins;
}

// The sign is dropped, so callers add "above" or "below" themselves. From 99.5 the format changes,
// because two significant digits would print 100 as 1e+02.
std::string PercentText(double fraction) {
    const double percent = std::fabs(fraction) * 100;
    char text[32];
    std::snprintf(text, sizeof text, percent >= 99.5 ? "%.0f %%" : "%.2g %%", percent);
    return text;
}

std::string EdgeText(const Margin& margin) {
    if (margin.Bound == "max") return margin.EdgeLevel + " Max";
    if (margin.Bound == "end") return margin.EdgeLevel + " region's end";
    return margin.EdgeLevel + " floor";
}

// A value exactly on its edge has ratio 0 and reads as above it.
std::string MarginPlace(const Margin& margin) {
    return PercentText(margin.Ratio) + (margin.Ratio >= 0 ? " above the " : " below the ") + EdgeText(margin);
}

// Stable is false by default, so Variation must be checked first or a test without a noise
// estimate would read as unsteady.
std::string Steadiness(const Margin& margin) {
    if (!margin.Variation) return {};
    return margin.Stable ? "stable" : "unsteady";
}

std::string MarginText(const Margin& margin) {
    std::string text = margin.Level + ", " + MarginPlace(margin);
    if (margin.Variation)
        text += ", CV " + (std::isnan(*margin.Variation) ? std::string("n/a") : PercentText(*margin.Variation)) + ": " +
                Steadiness(margin);
    return text;
}

// The pointer leads into the caller's vector and holds only while that vector is unchanged.
const Margin* FindMargin(const std::vector<Margin>& margins, size_t groupIndex, const std::string& name) {
    for (const Margin& margin : margins)
        if (margin.GroupIndex == groupIndex && margin.Name == name) return &margin;
    return nullptr;
}

void PrintMargins(std::ostream& out, const std::vector<Margin>& margins, size_t runs) {
    if (margins.empty()) return;
    out << "\nVerdict margins (";
    if (runs >= RunsForSteadiness)
        out << "the median of " << runs << " runs to its nearest band edge; stable: every run at one level and the margin "
            << "over twice the CV";
    else
        out << (runs > 1 ? "the median" : "the value") << " to its nearest band edge";
    out << "):\n";
    // Both widths are found before anything is printed, so the padding below cannot drop under two
    // spaces.
    size_t nameWidth = 0, valueWidth = 0;
    for (const Margin& margin : margins) {
        nameWidth = std::max(nameWidth, margin.Name.size());
        valueWidth = std::max(valueWidth, ReadableValue(margin.Name, margin.UnitKind, margin.Value).size());
    }
    for (const Margin& margin : margins) {
        const std::string value = ReadableValue(margin.Name, margin.UnitKind, margin.Value);
        out << "  " << margin.Name << std::string(nameWidth - margin.Name.size() + 2, ' ') << value
            << std::string(valueWidth - value.size() + 2, ' ') << MarginText(margin) << "\n";
    }
}

std::string UnsteadyGateLine(const std::vector<Margin>& margins, const std::string& level) {
    std::vector<const Margin*> deciding;
    // Only tests whose nearest edge belongs to the asked level count; an unsteady test near
    // another level's edge is passed over.
    for (const Margin& margin : margins)
        if (margin.Variation && !margin.Stable && EqualsIgnoringCase(margin.EdgeLevel, level)) deciding.push_back(&margin);
    if (deciding.empty()) return {};
    const Margin& first = *deciding.front();
    std::string line = "the verdict at " + first.EdgeLevel + " is unsteady: " + first.Name + " straddles the " + EdgeText(first) +
                       " (" + ReadableValue(first.Name, first.UnitKind, first.Value) + ", " + PercentText(first.Ratio) +
                       (first.Ratio >= 0 ? " above" : " below") + " it, CV " +
                       (std::isnan(*first.Variation) ? std::string("n/a") : PercentText(*first.Variation)) + ")";
    // The line details the first such test in margin order and counts the rest: three deciding
    // tests give "and 2 more tests".
    if (deciding.size() > 1) line += " and " + std::to_string(deciding.size() - 1) + " more test" + (deciding.size() > 2 ? "s" : "");
    return line + "; more runs or a quieter machine decide it";
}

}  // namespace QorvaneCli

namespace QorvaneCli {

// The result is judged over every run, while the margins walk the last report and take medians
// from the summary. Group indices agree between the two when the summary covers the same reports,
// because it keeps only tests found at the same index, type and adapter in each run.
void JudgeSeries(JudgedSeries& series, const RepeatSummary* repeat, const ScannedProfile* configured, const RunFacts& facts) {
    series.Judged = JudgeRuns(series.Results, configured);
    series.Margins = series.Reports.empty() ? std::vector<Margin>()
                                            : MeasureMargins(series.Reports.back(), repeat, configured, facts);
}

}  // namespace QorvaneCli
