// Why a run came out as it did: which tests held each group below the next level, which tests
// only report, which ones failed their output check, and what the levels stand for. The text
// summary, the page and the JSON all show these same findings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"

namespace QorvaneCli {

// How a test is shown: judged against its bands, reported (its verdict is every level whatever
// it measures), or failed: what it drew was wrong, so its value is no rate.
enum class TestStatus { Graded, Reported, OutputCheckFailed };

// "graded", "reported", "output check failed": the JSON's per-test "status".
const char* StatusText(TestStatus status);

// The library's sentence for a failed output check contains these words.
constexpr const char* FailedOutputCheckPhrase = "output does not match what they must produce";

bool IsFailedOutputCheck(const ReportTest& test);

// True when the configured test gives every level of the mapping whatever value the library can
// give it: every band starts at or below the least such value (0, or 11.0 for a feature level,
// since devices are created at 11.0) and none has an end, or a DriverVersion test that accepts
// any driver.
bool IsReportOnly(const ScannedTest& test, const ScannedMapping& mapping);

// What the command knew about the run's adapters; a saved report (--from) knows none of it.
struct RunFacts {
    bool Live = false;              // a run of this command, not a saved report
    bool SoftwareAdapter = false;   // the command fell back to a software adapter
    std::string SoftwareAdapterName;
    bool SoftwareAccepted = false;  // --software-adapters
    bool HardwareOnly = false;      // --hardware-only
    bool NoAdapterFound = false;    // discovery kept no adapter
    bool AdaptersExcluded = false;  // --exclude named at least one adapter
    bool BuiltInConfiguration = false;
};

// One test that kept its group from the next level.
struct Shortfall {
    std::string Test;
    std::string Value;   // readable: "304 MTexels/s", or "output check failed"
    std::string Needed;  // the band it missed: "Medium from 16 GTexels/s"
    std::string Note;    // why, where the command knows (a software adapter's memory)
};

struct TestFinding {
    TestStatus Status = TestStatus::Graded;
    int Level = -1;       // the highest level reached (0 none, 1 the first, ...); -1 when unknown
    std::string Sentence; // the failed check's sentence
};

struct GroupFinding {
    std::string Title;  // "D3DAdapter on adapter 0 (llvmpipe)", "System (host)"
    bool Ran = true;    // false: an adapter group no adapter took part in
    int Level = -1;     // as for tests; -1 when unknown
    std::string Line;   // "capped at Low by: …", "Unsupported, below Low: …", "no display adapter took part: …"
    std::string LevelName;  // "Low"; "Unsupported" (the name of mask 0) when no level is reached
    std::vector<Shortfall> Shortfalls;
    std::vector<TestFinding> Tests;  // one per test of the report's group
};

struct ProfileFinding {
    bool Known = false;  // the configuration holds the profile with an And mapping of levels
    std::vector<std::string> LevelNames;  // by level: Low, Medium, High
    std::vector<GroupFinding> Groups;  // the report's group passes, then groups no adapter took part in
    std::vector<std::string> Notes;    // the software adapter, what the levels and the score stand for
};

ProfileFinding ExplainProfile(const ReportProfile& profile, const ScannedProfile* configured, const RunFacts& facts);

// The level of a result name (a profile's or a group's): its mask's highest result bit, counted
// from 1; 0 for a name the mapping does not know.
int ResultLevel(const ScannedMapping& mapping, const std::string& name);

// The level a value reaches on a configured test: the highest result bit of the library's verdict
// for it, counted from 1.
int LevelAt(const ScannedTest& test, const ScannedMapping& mapping, double value);

// Every bound of a configured test (Min, Max, each region's Start and End) as numbers.
std::vector<double> BoundValues(const ScannedTest& test);

// A bound with what it is: "floor" (a Min or a region's Start), "max" (a test's Max) or "end" (a
// region's End), and the Passed mask of the band it bounds.
struct BandEdge {
    double Value = 0;
    const char* Bound = "floor";
    uint32_t Passed = 0;
};
std::vector<BandEdge> BandEdges(const ScannedTest& test);

// The test of that name in the first group of that type.
const ScannedTest* FindConfiguredTest(const ScannedProfile& profile, const std::string& groupType, const std::string& name);

// A value for reading: three significant digits, a spaced unit ("304 MTexels/s", "0 B").
std::string ReadableValue(const std::string& testName, int unitKind, double value);

// The report's quantity text with a space before its unit ("303.90 MTexels/sec"), for the page.
std::string SpacedQuantity(const std::string& text);

// What the score of a test and a group is, in one sentence.
extern const char* const ScoreMeaning;

}  // namespace QorvaneCli
