// Repeated runs of one profile and how stable each test's value was across them.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "ReportReader.h"

namespace QorvaneCli {

// A coefficient of variation above this marks a test as unstable.
constexpr double UnstableVariation = 0.03;

struct TestStability {
    size_t GroupIndex = 0;  // the group pass, in run order
    std::string GroupType, AdapterId, Name;
    int UnitKind = 0;  // of the report's value text, 0 for none
    std::vector<double> Values;  // one per run, in run order
    double Median = 0, Min = 0, Max = 0;
    double Variation = 0;  // sample standard deviation / mean; NaN when the mean is 0 and values differ
    bool Unstable = false;
};

struct RepeatSummary {
    size_t Runs = 0;
    std::vector<TestStability> Tests;
};

// Tests are matched by group pass and name; a test that some run lacks is left out. Reports
// whose group passes differ (an adapter came or went) are compared as far as they agree.
RepeatSummary SummariseRuns(const std::vector<Report>& runs);

void PrintRepeatSummary(std::ostream& out, const RepeatSummary& summary);

}  // namespace QorvaneCli
