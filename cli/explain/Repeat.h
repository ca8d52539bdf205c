// Repeated runs of one profile and how stable each test's value was across them.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"

namespace QorvaneCli {

// A coefficient of variation above this marks a test as unstable.
constexpr double UnstableVariation = 0.03;

// How often each verdict came up, most frequent first (ties in order of first appearance).
using VerdictCounts = std::vector<std::pair<std::string, size_t>>;

struct TestStability {
    size_t GroupIndex = 0;  // the group pass, in run order
    std::string GroupType, AdapterId, Name;
    int UnitKind = 0;  // of the report's value text, 0 for none
    std::vector<double> Values;  // one per run, in run order
    double Median = 0, Min = 0, Max = 0;
    double Mean = 0, Deviation = 0;  // the sample standard deviation
    double Variation = 0;  // sample standard deviation / mean; NaN when the mean is 0 and values differ
    bool Unstable = false;
    bool Reported = false;  // report-only: its verdict is every level whatever it measures
    VerdictCounts Verdicts;
};

struct GroupStability {
    size_t GroupIndex = 0;
    std::string GroupType, AdapterId;
    VerdictCounts Verdicts;
};

struct RepeatSummary {
    size_t Runs = 0;
    std::vector<TestStability> Tests;
    std::vector<GroupStability> Groups;
};

// Tests are matched by group pass and name; a test that some run lacks is left out. Reports
// whose group passes differ (an adapter came or went) are compared as far as they agree.
// `configured` (may be null) tells which tests only report.
RepeatSummary SummariseRuns(const std::vector<Report>& runs, const ScannedProfile* configured = nullptr);

// The sample standard deviation in the value's unit.
std::string DeviationText(const TestStability& test);

// "High 3/5, Medium 2/5".
std::string VerdictCountsText(const VerdictCounts& counts, size_t runs);

void PrintRepeatSummary(std::ostream& out, const RepeatSummary& summary);

}  // namespace QorvaneCli
