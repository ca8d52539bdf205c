// Saved runs of many machines side by side: one column per run, one table per profile, a row for
// the profile's result, one per group pass with its level and the tests that capped it, and one
// per test with its value and verdict (the median and the verdict counts of a repeat report).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "read/ConfigurationScan.h"
#include "explain/Explanation.h"
#include "explain/Repeat.h"
#include "read/ReportReader.h"
#include "read/RunContext.h"
#include "read/RunSeries.h"

namespace QorvaneCli {

struct FleetCell {
    std::string Text;     // readable: "143 MiB/s", a level name, the profile's result
    std::string Verdict;  // a test's verdict ("reported" for a report-only test); a group's level name
    int Level = -1;       // levels reached (0 none, 1 the first, ...); -1 unknown
    std::optional<double> Value;  // a test's value, the median of a repeat report's
    size_t Runs = 1;              // >1: a repeat report's runs
    VerdictCounts Verdicts;       // how often each verdict came up (tests: one entry for one run)
    std::vector<std::string> CappedBy;  // groups: the tests that kept it from the next level
    std::string Line;                   // groups: the whole "Why" line
    std::string Adapter;                // adapter groups: the adapter's description
};

struct FleetRow {
    enum class Kind { Result, Group, Test };
    Kind Type = Kind::Test;
    std::string Group, AdapterId, Test;  // Group and AdapterId also on test rows
    std::string Unit;                    // a test's unit ("Bytes/sec"); empty for plain numbers
    std::vector<std::optional<FleetCell>> Cells;  // one per column of the section; empty where a run lacks it
};

struct FleetRun {
    std::string File;  // as named on the command line or found in a folder
    std::string Heading;
    std::string HostName;  // empty when the report carries none (an XML report)
    std::vector<std::pair<std::string, std::string>> Labels;
    std::string Profile, Result, Date;  // a repeat report's Result: the one most runs gave
    std::string ResultText;             // "Medium", or "Medium 2/3" for a repeat report
    VerdictCounts Results;              // how often each result came up, the judged one first
    int Level = -1;  // of the profile's result; -1 unknown
    size_t Runs = 1;
};

struct FleetSection {
    std::string Profile;
    std::vector<size_t> Columns;  // indices into FleetTable::Runs, in column order
    std::string Differs;          // what the runs' configurations differ in; empty when nothing
    std::vector<FleetRow> Rows;
};

struct FleetProblem {
    std::string File, Message;
};

struct FleetTable {
    std::vector<FleetRun> Runs;  // in column order
    std::vector<FleetSection> Sections;
    std::vector<FleetProblem> Problems;
    std::string Differs;  // the profiles, when more than one
};

struct FleetOrder {
    enum class By { Input, Level, Label } Key = By::Input;
    std::string Label;
};

// Collects runs one at a time, keeping only what the table shows of each.
class FleetBuilder {
public:
    // `configuration` gives each profile's bands for the explanation; it must outlive the builder.
    explicit FleetBuilder(const ScannedConfiguration& configuration) : Configuration(configuration) {}

    // `series`: every run the saved report holds (more than one for a repeat report) with their
    // result records; `context` (may be null): who measured it.
    void Add(const std::string& file, const RunSeries& series, const RunContext* context);
    void AddProblem(const std::string& file, const std::string& message) { Problems.push_back({file, message}); }
    size_t Count() const { return Digests.size(); }

    // `headLabel` (empty for none) heads each column by that label, else by host name, else by file.
    FleetTable Build(const FleetOrder& order, const std::string& headLabel) const;

private:
    struct TestDigest {
        std::string Group, AdapterId, Name, Unit;
        FleetCell Cell;
    };
    struct GroupDigest {
        std::string Type, AdapterId;
        FleetCell Cell;
    };
    struct RunDigest {
        FleetRun Run;
        std::vector<GroupDigest> Groups;
        std::vector<TestDigest> Tests;
    };

    const ScannedConfiguration& Configuration;
    std::vector<RunDigest> Digests;
    std::vector<FleetProblem> Problems;
};

// "Host (5 runs)", "1 run".
std::string RunCount(size_t runs);

// A row's name as the outputs show it: "Result", "System (host)", "D3DAdapter (adapter 0)", a test's name.
std::string RowTitle(const FleetRow& row);

}  // namespace QorvaneCli
