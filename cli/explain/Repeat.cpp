// The stability of repeated runs: per test median, spread and verdict counts, and its table.
#include "explain/Repeat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "explain/Explanation.h"
#include "text/UnitText.h"
#include "text/Spread.h"

namespace QorvaneCli {

namespace {

// Null tells SummariseRuns that this run lacks the test, which drops it from the summary.
const ReportTest* FindTest(const ReportGroup& group, const std::string& name) {
    for (const ReportTest& test : group.Tests)
        if (test.Name == name) return &test;
    return nullptr;
}

// Values must hold at least one number, since front and back are read unchecked. Sorting works on
// a copy, so Values keeps its run order.
void Measure(TestStability& test) {
    std::vector<double> sorted = test.Values;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    test.Min = sorted.front();
    test.Max = sorted.back();
    // Values 1, 2, 4, 10 have the median (2 + 4) / 2 = 3; an odd count takes the middle one.
    test.Median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    const Spread spread = MeanAndDeviation(sorted);
    test.Mean = spread.Mean;
    test.Deviation = spread.Deviation;
    test.Variation = CoefficientOfVariation(sorted);
    // The test is written as a negation so that a NaN variation, which fails every comparison,
    // counts as unstable.
    test.Unstable = !(test.Variation <= UnstableVariation);
}

// New verdicts go at the end, so the list stays in order of first appearance, which Order relies
// on for ties.
void Count(VerdictCounts& counts, const std::string& verdict) {
    for (auto& entry : counts)
        if (entry.first == verdict) {
            ++entry.second;
            return;
        }
    counts.emplace_back(verdict, 1);
}

// The sort has to be stable: High 1, Medium 3, Low 1 becomes Medium 3, High 1, Low 1, with High
// still before Low.
void Order(VerdictCounts& counts) {
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

// Without a configuration, or for a test it lacks, the answer is false and the table prints
// verdict counts.
bool ReportOnly(const ScannedProfile* configured, const std::string& type, const std::string& name) {
    if (!configured) return false;
    for (const ScannedGroup& group : configured->Groups)
        if (group.Type == type)
            for (const ScannedTest& test : group.Details)
                if (test.Name == name) return IsReportOnly(test, configured->Mapping);
    return false;
}

// Type and id alone do not place a pass; the caller compares passes at the same index.
bool SamePass(const ReportGroup& a, const ReportGroup& b) { return a.Type == b.Type && a.Id == b.Id; }

}  // namespace

std::string DeviationText(const TestStability& test) {
    if (test.UnitKind != 0) return FormatWithUnit(test.UnitKind, test.Deviation);
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", test.Deviation);  // a plain number prints six decimals
    return text;
}

// An empty verdict gets a placeholder, since its count would otherwise stand without a label.
std::string VerdictCountsText(const VerdictCounts& counts, size_t runs) {
    std::string text;
    for (const auto& [verdict, count] : counts)
        text += (text.empty() ? "" : ", ") + (verdict.empty() ? std::string("(no name)") : verdict) + " " +
                std::to_string(count) + "/" + std::to_string(runs);
    return text;
}

// The first run's first profile sets which passes and tests are considered, so a test that appears
// only in a later run is not listed. If there is no such profile, only the number of runs is
// filled in.
RepeatSummary SummariseRuns(const std::vector<Report>& runs, const ScannedProfile* configured) {
    RepeatSummary summary;
    summary.Runs = runs.size();
    if (runs.empty() || runs.front().Profiles.empty()) return summary;
    const ReportProfile& first = runs.front().Profiles.front();
    for (size_t g = 0; g < first.Groups.size(); ++g) {
        const ReportGroup& group = first.Groups[g];
        for (const ReportTest& test : group.Tests) {
            TestStability stability;
            stability.GroupIndex = g;
            stability.GroupType = group.Type;
            stability.AdapterId = group.Id;
            stability.Name = test.Name;
            // The unit comes from the first run's text and is applied to the values of all runs;
            // it stays 0 when that text has none.
            if (QuantityUnit unit; UnitOfQuantityText(test.TextRawResult, unit)) stability.UnitKind = unit.Kind;
            bool everywhere = true;
            for (const Report& run : runs) {
                const ReportTest* same = nullptr;
                // A pass must agree in index, type and adapter id. If run 1 has adapter 0, adapter
                // 1 and the host, and run 2 has adapter 0 and the host, only adapter 0 is
                // compared, because the host has moved from index 2 to 1.
                if (!run.Profiles.empty() && g < run.Profiles.front().Groups.size() &&
                    run.Profiles.front().Groups[g].Type == group.Type && run.Profiles.front().Groups[g].Id == group.Id)
                    same = FindTest(run.Profiles.front().Groups[g], test.Name);
                // One gap rejects the whole test, so each kept test has exactly one value and one
                // verdict per run and the printed "n/runs" shares add up.
                if (!same) {
                    everywhere = false;
                    break;
                }
                stability.Values.push_back(std::strtod(same->RawResult.c_str(), nullptr));
                Count(stability.Verdicts, same->Result);
            }
            if (!everywhere) continue;
            // At least one run exists here and each has added a value, which is what Measure
            // needs.
            Measure(stability);
            Order(stability.Verdicts);
            stability.Reported = ReportOnly(configured, group.Type, test.Name);
            summary.Tests.push_back(std::move(stability));
        }
        // The group's own verdict is counted apart from its tests, so it survives even when some
        // of them were left out.
        GroupStability verdicts;
        verdicts.GroupIndex = g;
        verdicts.GroupType = group.Type;
        verdicts.AdapterId = group.Id;
        bool everywhere = true;
        for (const Report& run : runs) {
            if (run.Profiles.empty() || g >= run.Profiles.front().Groups.size() || !SamePass(run.Profiles.front().Groups[g], group)) {
                everywhere = false;
                break;
            }
            Count(verdicts.Verdicts, run.Profiles.front().Groups[g].Result);
        }
        if (!everywhere) continue;
        Order(verdicts.Verdicts);
        summary.Groups.push_back(std::move(verdicts));
    }
    return summary;
}

void PrintRepeatSummary(std::ostream& out, const RepeatSummary& summary) {
    out << "\nStability over " << summary.Runs
        << " runs (median [minimum .. maximum], mean ± standard deviation, coefficient of variation, verdicts):\n";
    size_t width = 4;
    for (const TestStability& test : summary.Tests) width = std::max(width, test.Name.size());
    // The largest size_t matches no group index, so the first test prints a group heading.
    size_t lastGroup = static_cast<size_t>(-1);
    for (const TestStability& test : summary.Tests) {
        // Tests are stored pass by pass, so a change of index starts a new group. A pass with no
        // kept test gets no heading, since the loop runs over tests.
        if (test.GroupIndex != lastGroup) {
            out << test.GroupType << (test.AdapterId.empty() ? " (host)" : " (adapter " + test.AdapterId + ")");
            for (const GroupStability& group : summary.Groups)
                if (group.GroupIndex == test.GroupIndex) out << ": " << VerdictCountsText(group.Verdicts, summary.Runs);
            out << "\n";
            lastGroup = test.GroupIndex;
        }
        char variation[32];
        // Variation is a fraction and is multiplied by 100 for print: 0.026 shows as 2.60 %.
        if (std::isnan(test.Variation)) std::snprintf(variation, sizeof variation, "n/a");
        else std::snprintf(variation, sizeof variation, "%.2f %%", test.Variation * 100);
        // The 3 % in the UNSTABLE text is written out by hand and must be changed together with
        // UnstableVariation. A report-only test shows "reported", as its verdict counts would say
        // nothing about the value.
        out << "  " << test.Name << std::string(width - test.Name.size() + 2, ' ') << FormatWithUnit(test.UnitKind, test.Median)
            << "  [" << FormatWithUnit(test.UnitKind, test.Min) << " .. " << FormatWithUnit(test.UnitKind, test.Max) << "]  "
            << FormatWithUnit(test.UnitKind, test.Mean) << " ± " << DeviationText(test) << "  CV "
            << variation << (test.Unstable ? "  UNSTABLE (CV above 3 %)" : "") << "  "
            << (test.Reported ? std::string("reported") : VerdictCountsText(test.Verdicts, summary.Runs)) << "\n";
    }
}

}  // namespace QorvaneCli
