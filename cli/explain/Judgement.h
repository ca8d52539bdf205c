// What a run or a series of runs is judged by: the profile result most runs gave, and how far
// each graded value lies from the nearest edge of its band (its margin), with whether the runs'
// noise leaves its verdict stable.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "explain/Explanation.h"
#include "explain/Repeat.h"
#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"
#include "read/RunSeries.h"

namespace QorvaneCli {

struct JudgedResult {
    uint32_t Mask = 0;
    std::string Name;   // the library's name of that result (of the first run that gave it)
    std::string Level;  // the level it stands for ("High"), or the mapping's name of the mask
    size_t Count = 0, Runs = 0;
};

// The most frequent result over the runs; a tie goes to the lower level. No runs: nullopt.
std::optional<JudgedResult> JudgeRuns(const std::vector<RunResult>& runs, const ScannedProfile* configured);

// "High 3/5".
std::string JudgedText(const JudgedResult& judged);

// A test's margin with --repeat ≥ this many runs says whether its verdict is stable.
constexpr size_t RunsForSteadiness = 3;

struct Margin {
    size_t GroupIndex = 0;
    std::string GroupType, AdapterId, Name;
    int UnitKind = 0;
    double Value = 0;     // the median of the runs, or the one run's value
    std::string Level;    // the level the value reaches
    double Edge = 0;      // the nearest band edge
    std::string Bound;    // what the edge is: "floor", "max" (a test's Max) or "end" (a region's End)
    std::string EdgeLevel;  // the level of the band it bounds
    double Ratio = 0;     // (value - edge) / |edge|: above the edge when positive
    std::optional<double> Variation;  // the runs' coefficient of variation, with enough runs
    bool Stable = false;  // with Variation: every run at one level, and the margin over twice the CV
};

// Every graded test of the report's first profile. `repeat` (may be null) gives medians and noise.
std::vector<Margin> MeasureMargins(const Report& report, const RepeatSummary* repeat, const ScannedProfile* configured,
                                   const RunFacts& facts);

// "2.5 % above the High floor"
std::string MarginPlace(const Margin& margin);
// "stable", "unsteady", or empty without a noise estimate.
std::string Steadiness(const Margin& margin);
// "High, 2.5 % above the High floor, CV 2.6 %: unsteady"
std::string MarginText(const Margin& margin);
// A percentage for reading: two significant digits below 100.
std::string PercentText(double fraction);
// "High floor"
std::string EdgeText(const Margin& margin);

// The margin of the test of that group pass and name; null when it has none.
const Margin* FindMargin(const std::vector<Margin>& margins, size_t groupIndex, const std::string& name);

void PrintMargins(std::ostream& out, const std::vector<Margin>& margins, size_t runs);

// One line when a test deciding whether `level` is reached is unsteady; empty otherwise.
std::string UnsteadyGateLine(const std::vector<Margin>& margins, const std::string& level);

}  // namespace QorvaneCli

namespace QorvaneCli {

// What the command's own outputs show beyond one report: the runs, the result judged over them
// and the margins.
struct JudgedSeries : RunSeries {
    std::optional<JudgedResult> Judged;
    std::vector<Margin> Margins;
};

// Judges the runs and measures the margins from what `series` holds.
void JudgeSeries(JudgedSeries& series, const RepeatSummary* repeat, const ScannedProfile* configured, const RunFacts& facts);

}  // namespace QorvaneCli
