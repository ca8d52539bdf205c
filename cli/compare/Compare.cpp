// Two reports side by side: medians, ratios and verdicts per test, matched across the runs.
#include "compare/Compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "compare/CompareStatistics.h"

namespace QorvaneCli {

namespace {

// Every value of the reports is better higher except DrawBundlePerformance's, a ratio of
// close-and-submit times.
bool HigherIsBetter(const std::string& test) { return test != "DrawBundlePerformance"; }

// One group type run on one adapter. All three fields together identify the pass within a side.
struct AdapterPass {
    std::string Type, Id, Description;
};

// Lists the distinct adapter passes in the order in which their tests first appear. MatchAdapters
// and the keys in CompareSides refer to passes by their index in this list.
std::vector<AdapterPass> AdapterPasses(const Side& side) {
    std::vector<AdapterPass> passes;
    for (const SideTest& test : side.Tests) {
        // A test with neither adapter id nor description belongs to a host group and has no pass
        // here.
        if (test.AdapterId.empty() && test.AdapterDescription.empty()) continue;
        const bool known = std::any_of(passes.begin(), passes.end(), [&](const AdapterPass& pass) {
            return pass.Type == test.GroupType && pass.Id == test.AdapterId && pass.Description == test.AdapterDescription;
        });
        if (!known) passes.push_back({test.GroupType, test.AdapterId, test.AdapterDescription});
    }
    return passes;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string AdapterName(const AdapterPass& pass) {
    return pass.Description.empty() ? "adapter " + pass.Id : pass.Description;
}

// Adapter passes of B matched to A's: by description, and where the two sides' adapters differ,
// the rest by order within their type. -1: no counterpart.
std::vector<int> MatchAdapters(const std::vector<AdapterPass>& a, const std::vector<AdapterPass>& b,
                               std::vector<std::string>& notes) {
    // `match` is indexed by B's passes and holds indexes into A's. `used` lets each pass of A be
    // taken once, so two equal adapters pair off one to one.
    std::vector<int> match(b.size(), -1);
    std::vector<bool> used(a.size(), false);
    // Matching by description finishes for all of B before the fallback starts, or the fallback
    // could take a pass that a later one matches exactly. With A holding X and Y, and B holding Y
    // and Z, Y pairs with Y first and Z then gets X.
    for (size_t j = 0; j < b.size(); ++j)
        for (size_t i = 0; i < a.size(); ++i)
            if (!used[i] && a[i].Type == b[j].Type && a[i].Description == b[j].Description) {
                match[j] = static_cast<int>(i);
                used[i] = true;
                break;
            }
    for (size_t j = 0; j < b.size(); ++j) {
        // Only passes still without a partner get the fallback, and each pair made here leaves a
        // note that the adapters differ.
        if (match[j] >= 0) continue;
        for (size_t i = 0; i < a.size(); ++i)
            if (!used[i] && a[i].Type == b[j].Type) {
                match[j] = static_cast<int>(i);
                used[i] = true;
                notes.push_back("different adapters: A measured " + Quoted(AdapterName(a[i])) + ", B " +
                                Quoted(AdapterName(b[j])) + "; compared with each other as the " +
                                std::to_string(i + 1) + (i == 0 ? "st" : i == 1 ? "nd" : i == 2 ? "rd" : "th") + " " + a[i].Type +
                                " pass");
                break;
            }
    }
    return match;
}

// `other` is B's matched pass, or null for a host group or a test without a partner. Its name is
// added after a slash only when the descriptions differ.
std::string GroupName(const SideTest& test, const AdapterPass* other) {
    if (test.AdapterId.empty() && test.AdapterDescription.empty()) return test.GroupType;
    std::string name = test.GroupType + " " + (test.AdapterDescription.empty() ? "adapter " + test.AdapterId : test.AdapterDescription);
    if (other && other->Description != test.AdapterDescription) name += " / " + AdapterName(*other);
    return name;
}

SideFigures Figures(const SideTest& test) {
    SideFigures figures;
    // Tells a side that has the test from the default, absent one, even when the test produced no
    // values.
    figures.Present = true;
    figures.Result = test.Result;
    figures.Values = test.Values;
    figures.Median = Median(test.Values);
    figures.Variation = CoefficientOfVariation(test.Values);
    return figures;
}

// Fills in both sides' figures first, so they are there to show even when the test cannot be
// compared. Then it rules out unusable tests, computes the ratios, and picks the strongest basis
// that the run counts allow.
void Judge(ComparedTest& test, const SideTest& a, const SideTest& b) {
    test.A = Figures(a);
    test.B = Figures(b);
    // Tested before the values, because a failed output check makes the test incomparable even
    // when both sides have numbers.
    if (a.OutputCheckFailed || b.OutputCheckFailed) {
        test.Outcome = Change::NotMeasured;
        test.Note = std::string("output check failed in ") + (a.OutputCheckFailed && b.OutputCheckFailed ? "both" : a.OutputCheckFailed ? "A" : "B");
        return;
    }
    if (a.Values.empty() || b.Values.empty()) {
        test.Outcome = Change::NotMeasured;
        test.Note = std::string("no value in ") + (a.Values.empty() && b.Values.empty() ? "either" : a.Values.empty() ? "A" : "B");
        return;
    }
    const double ma = test.A.Median, mb = test.B.Median;
    // Two zero medians count as equal, ratio 1. A zero only in A leaves no ratio, so the result is
    // NaN.
    test.Ratio = ma != 0 ? mb / ma : mb == 0 ? 1.0 : std::nan("");
    // Inverted for a test where lower is better, so that below 1 means slower throughout: times of
    // 2 and 2.5 give a ratio of 1.25 and a speed ratio of 0.8.
    test.SpeedRatio = test.HigherIsBetter ? test.Ratio : (test.Ratio != 0 ? 1 / test.Ratio : std::nan(""));
    // Which way B lies: by the medians, or for a U test whose medians tie, by U.
    bool bLower = mb < ma;
    bool real = false;
    // Both sides need enough runs. One side with many runs does not make up for a side with few.
    if (a.Values.size() >= RunsForUTest && b.Values.size() >= RunsForUTest) {
        const UTest u = MannWhitney(a.Values, b.Values);
        test.Test = Basis::UTest;
        test.P = u.P;
        test.U = u.U;
        test.PExact = u.Exact;
        real = u.P < CompareAlpha;
        // The value of U when neither side tends to be higher, half the number of pairs: 12.5 for
        // five runs against five. U above it is read as B lying lower.
        const double half = static_cast<double>(a.Values.size() * b.Values.size()) / 2;
        if (ma == mb) bLower = u.U > half;
        // With equal medians and U exactly in the middle there is no direction to report, so the
        // test falls to within noise whatever P says.
        if (real && ma == mb && u.U == half) real = false;
        // The ranks say B lies mostly the other way than its median does.
        if (real && ma != mb && u.U != half && (u.U > half) != bLower) {
            test.Outcome = Change::NoDirection;
            return;
        }
    } else if (a.Values.size() >= 2 && b.Values.size() >= 2) {
        // Too few runs for the U test, but at least two on each side, so each has a spread to
        // judge by.
        test.Test = Basis::NoiseRule;
        // Without a coefficient of variation on either side (a mean of 0 with spread) there is no threshold.
        test.Threshold = std::isnan(test.A.Variation) || std::isnan(test.B.Variation)
                             ? std::nan("")
                             : NoiseRuleFactor * std::max(test.A.Variation, test.B.Variation);
        // Taken relative to A's median, because the threshold is built from relative spreads:
        // medians of 100 and 106 differ by 0.06. From a zero median any change is infinite and
        // exceeds every finite threshold.
        const double difference = ma != 0 ? std::fabs(mb - ma) / std::fabs(ma) : (mb != 0 ? INFINITY : 0.0);
        // Without a threshold the test ends as within noise, even if the medians are far apart.
        real = !std::isnan(test.Threshold) && difference > test.Threshold;
    } else {
        // One side has a single run, so its spread is unknown. The medians and ratios set above
        // remain for display.
        test.Outcome = Change::NoNoiseEstimate;
        return;
    }
    // The equality covers both directions: B lower where higher is better, and B higher where
    // lower is better, are both slower.
    if (!real) test.Outcome = Change::WithinNoise;
    else test.Outcome = bLower == test.HigherIsBetter ? Change::Slower : Change::Faster;
}

// Sums of the logarithms of speed ratios: of every slower and faster test, of the slower, of the faster.
struct Logs {
    double Sum[3] = {0, 0, 0};
    // Kept apart from the summary's counts, since a changed test without a usable ratio is counted
    // there but adds no logarithm here.
    size_t Count[3] = {0, 0, 0};
};

// The exponential of the mean logarithm is the geometric mean, in which 0.5 and 2 cancel to 1. NaN
// stands for no ratios and keeps the mean out of the text.
double MeanOf(const Logs& logs, int which) {
    return logs.Count[which] ? std::exp(logs.Sum[which] / static_cast<double>(logs.Count[which])) : std::nan("");
}

void Count(ChangeSummary& summary, const ComparedTest& test, Logs& logs) {
    // Tests on one side only, or not measured, stay out of Compared. Tests within noise or without
    // a noise estimate are included.
    if (test.Outcome == Change::OnlyInA || test.Outcome == Change::OnlyInB || test.Outcome == Change::NotMeasured) return;
    ++summary.Compared;
    if (test.Outcome == Change::NoDirection) ++summary.NoDirection;
    if (test.Outcome != Change::Slower && test.Outcome != Change::Faster) return;
    ++(test.Outcome == Change::Slower ? summary.Slower : summary.Faster);
    // A zero, infinite or NaN ratio has no finite logarithm and would spoil the whole sum.
    if (std::isfinite(test.SpeedRatio) && test.SpeedRatio > 0) {
        // Each ratio goes into the total at index 0 and into its own direction's sum, 1 for slower
        // and 2 for faster.
        for (const int which : {0, test.Outcome == Change::Slower ? 1 : 2}) {
            logs.Sum[which] += std::log(test.SpeedRatio);
            ++logs.Count[which];
        }
    }
}

// Turns the sums into means, so it must come after the last Count for this summary.
void Finish(ChangeSummary& summary, const Logs& logs) {
    summary.GeometricMean = MeanOf(logs, 0);
    summary.SlowerGeometricMean = MeanOf(logs, 1);
    summary.FasterGeometricMean = MeanOf(logs, 2);
}

}  // namespace

std::string ChangeCounts(const ChangeSummary& summary) {
    const auto mean = [](double value) {
        // With no mean the phrase is dropped, which gives texts such as "2 slower (geometric mean
        // of their ratios 0.900), 0 faster".
        if (!std::isfinite(value)) return std::string();
        char text[64];
        std::snprintf(text, sizeof text, " (geometric mean of their ratios %.3f)", value);
        return std::string(text);
    };
    std::string text = std::to_string(summary.Slower) + " slower" + mean(summary.SlowerGeometricMean) + ", " +
                       std::to_string(summary.Faster) + " faster" + mean(summary.FasterGeometricMean);
    if (summary.NoDirection) text += ", " + std::to_string(summary.NoDirection) + " with no one direction";
    return text;
}

const char* ChangeText(Change change) {
    switch (change) {
        case Change::Slower: return "slower";
        case Change::Faster: return "faster";
        case Change::NoDirection: return "changed, no one direction";
        case Change::WithinNoise: return "within noise";
        case Change::NoNoiseEstimate: return "no noise estimate";
        case Change::OnlyInA: return "only in A";
        case Change::OnlyInB: return "only in B";
        case Change::NotMeasured: return "not compared";
    }
    return "";
}

// Decides which rows move to the front of the comparison. A change without one direction counts as
// changed.
bool Changed(Change change) { return change == Change::Slower || change == Change::Faster || change == Change::NoDirection; }

// Collects notes on how the sides differ, pairs the tests by key, judges each pair, and sums up by
// group and overall. Differences in profile or machine only add notes and do not stop the
// comparison.
Comparison CompareSides(const Side& a, const Side& b) {
    Comparison out;
    out.LabelA = a.Label;
    out.LabelB = b.Label;
    out.ProfileA = a.Profile;
    out.ProfileB = b.Profile;
    out.ResultA = a.Result;
    out.ResultB = b.Result;
    out.DateA = a.Date;
    out.DateB = b.Date;
    out.RunsA = a.Runs;
    out.RunsB = b.Runs;

    if (a.Profile != b.Profile)
        out.Notes.push_back("different profiles: A ran " + Quoted(a.Profile) + ", B " + Quoted(b.Profile) +
                            "; the tests both ran are compared");
    if ((!a.Processor.empty() || !a.Memory.empty()) && (a.Processor != b.Processor || a.Memory != b.Memory))
        out.Notes.push_back("different machines: A has " + Quoted(a.Processor) + " with " + a.Memory + ", B " +
                            Quoted(b.Processor) + " with " + b.Memory + "; the tests both ran are compared");
    for (const SideAdapter& adapter : a.Adapters)
        for (const SideAdapter& other : b.Adapters)
            if (adapter.Description == other.Description && adapter.DriverVersion != other.DriverVersion) {
                out.Notes.push_back("the driver of " + Quoted(adapter.Description) + " differs: A " + adapter.DriverVersion +
                                    ", B " + other.DriverVersion);
                // One note for each adapter of A is enough, even when B lists several adapters
                // with the same description.
                break;
            }

    const std::vector<AdapterPass> passesA = AdapterPasses(a), passesB = AdapterPasses(b);
    const std::vector<int> match = MatchAdapters(passesA, passesB, out.Notes);
    const auto passIndex = [](const std::vector<AdapterPass>& passes, const SideTest& test) {
        for (size_t i = 0; i < passes.size(); ++i)
            if (passes[i].Type == test.GroupType && passes[i].Id == test.AdapterId && passes[i].Description == test.AdapterDescription)
                return static_cast<int>(i);
        // No pass means a host test. The key function relies on -1 to tell the two kinds apart.
        return -1;
    };
    // A test's key: its group (host groups by type and order, adapter passes by A's pass) and name.
    const auto key = [&](const SideTest& test, bool sideB) {
        const int pass = sideB ? passIndex(passesB, test) : passIndex(passesA, test);
        if (pass < 0) return "host|" + test.GroupType + "|" + std::to_string(test.GroupOccurrence) + "|" + test.Name;
        // Both sides' keys use A's pass index, which is what makes matched passes meet: if B's
        // pass 0 matches A's pass 1, both get "adapter|1|" and the test name.
        const int inA = sideB ? match[static_cast<size_t>(pass)] : pass;
        // Side A never produces this prefix, so tests of an unmatched pass of B find no partner.
        if (inA < 0) return "onlyB|" + std::to_string(pass) + "|" + test.Name;
        return "adapter|" + std::to_string(inA) + "|" + test.Name;
    };

    std::map<std::string, size_t> inB;
    // emplace keeps the first test under a key. A later duplicate in B is not found by the lookup
    // and ends up as only in B.
    for (size_t j = 0; j < b.Tests.size(); ++j) inB.emplace(key(b.Tests[j], true), j);
    std::vector<bool> taken(b.Tests.size(), false);
    size_t onlyA = 0, onlyB = 0;
    for (const SideTest& test : a.Tests) {
        ComparedTest row;
        row.GroupType = test.GroupType;
        row.Name = test.Name;
        row.UnitKind = test.UnitKind;
        row.HigherIsBetter = HigherIsBetter(test.Name);
        // The position before the changed tests are moved to the front, so the original order can
        // still be recovered.
        row.Order = out.Tests.size();
        const auto found = inB.find(key(test, false));
        // A second test of A with the same key finds its partner taken and is listed as only in A,
        // so no test of B is judged twice.
        if (found == inB.end() || taken[found->second]) {
            row.Group = GroupName(test, nullptr);
            row.A = Figures(test);
            row.Outcome = Change::OnlyInA;
            ++onlyA;
        } else {
            taken[found->second] = true;
            const SideTest& other = b.Tests[found->second];
            const int pass = passIndex(passesB, other);
            row.Group = GroupName(test, pass >= 0 ? &passesB[static_cast<size_t>(pass)] : nullptr);
            // A may lack a unit, for example when it has no value text. B's unit then serves for
            // both.
            if (!row.UnitKind) row.UnitKind = other.UnitKind;
            Judge(row, test, other);
        }
        out.Tests.push_back(std::move(row));
    }
    // What no test of A took is appended after A's rows, in B's own order.
    for (size_t j = 0; j < b.Tests.size(); ++j) {
        if (taken[j]) continue;
        const SideTest& test = b.Tests[j];
        ComparedTest row;
        row.GroupType = test.GroupType;
        row.Group = GroupName(test, nullptr);
        row.Name = test.Name;
        row.UnitKind = test.UnitKind;
        row.HigherIsBetter = HigherIsBetter(test.Name);
        row.Order = out.Tests.size();
        row.B = Figures(test);
        row.Outcome = Change::OnlyInB;
        ++onlyB;
        out.Tests.push_back(std::move(row));
    }
    if (onlyA || onlyB)
        out.Notes.push_back("tests on one side only: " + std::to_string(onlyA) + " only in A, " + std::to_string(onlyB) +
                            " only in B");

    // Summaries in the reports' order of groups, before the changed tests move first.
    Logs allLogs;
    std::map<std::string, Logs> groupLogs;
    for (const ComparedTest& test : out.Tests) {
        // A search in the vector keeps groups in order of first appearance, which the sorted map
        // of logarithms would lose.
        auto group = std::find_if(out.Groups.begin(), out.Groups.end(), [&](const ChangeSummary& s) { return s.Group == test.Group; });
        if (group == out.Groups.end()) {
            out.Groups.push_back(ChangeSummary{});
            out.Groups.back().Group = test.Group;
            // Adding to the vector can move its elements and invalidates the iterator, so it is
            // taken again.
            group = out.Groups.end() - 1;
        }
        Count(*group, test, groupLogs[test.Group]);
        Count(out.Overall, test, allLogs);
    }
    // Means are formed only once all tests are counted. The group's name leads back to its sums.
    for (ChangeSummary& group : out.Groups) Finish(group, groupLogs[group.Group]);
    Finish(out.Overall, allLogs);
    // Stable, so the changed tests and the rest each keep the reports' order among themselves.
    std::stable_partition(out.Tests.begin(), out.Tests.end(), [](const ComparedTest& test) { return Changed(test.Outcome); });
    return out;
}

// Picks one sentence for the whole comparison. When nothing changed, it separates no change found,
// no way to tell, and nothing compared.
std::string OverallText(const Comparison& comparison) {
    const ChangeSummary& all = comparison.Overall;
    const size_t changed = all.Slower + all.Faster + all.NoDirection;
    if (changed == 0) {
        // Judge gives WithinNoise only when both sides had at least two runs, so one such test
        // shows that noise could be judged.
        const bool anyEstimate = std::any_of(comparison.Tests.begin(), comparison.Tests.end(), [](const ComparedTest& test) {
            return test.Outcome == Change::WithinNoise;
        });
        if (anyEstimate) return "no real change";
        return all.Compared ? "no noise estimate: single runs cannot tell a real change from noise (use --repeat)"
                            : "nothing to compare: no test was measured on both sides";
    }
    return std::to_string(changed) + (changed == 1 ? " test changed" : " tests changed") + " for real: " + ChangeCounts(all);
}

// Puts into words the rule in HigherIsBetter and the inversion behind SpeedRatio, so it has to
// change along with them.
std::string DirectionText() {
    return "\"slower\" means B is worse than A: a lower value, except for DrawBundlePerformance (a ratio of "
           "times), where a higher value is worse; ratios are B \u00f7 A, and the geometric means take A \u00f7 B "
           "for DrawBundlePerformance so that below 1 is always slower";
}

std::string MethodText() {
    char text[400];
    // The figures come from the constants that Judge uses, so the text follows a change of limits.
    // The order of the cases and their wording are fixed here and must be kept in step with Judge
    // by hand.
    std::snprintf(text, sizeof text,
                  "Real change: with %zu or more runs on each side a two-sided Mann\u2013Whitney U test (p < %.2f; exact "
                  "up to %zu values together); with 2 to %zu runs a difference of the medians above %.0f \u00d7 the larger "
                  "coefficient of variation; with one run on a side, no noise estimate",
                  RunsForUTest, CompareAlpha, ExactUTestLimit, RunsForUTest - 1, NoiseRuleFactor);
    return text;
}

}  // namespace QorvaneCli
