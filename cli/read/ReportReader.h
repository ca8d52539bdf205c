// Reads the XML report the library returns, for the printed summary. The report has a fixed
// shape (Report > Profile > TestGroup > Tests > Test > Samples > Sample, then SystemInformation);
// numbers are kept as the library formatted them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace QorvaneCli {

struct ReportSample {
    std::string Parameter, Duration, TextValue, Value, Name;
};

struct ReportTest {
    std::string Result, Name, Description, Score, TextRawResult, RawResult, Duration;
    std::vector<ReportSample> Samples;
};

struct ReportGroup {
    std::string Result, Type, Score, TotalScore, Id, Description, Duration;
    std::vector<ReportTest> Tests;
};

struct ReportProfile {
    std::string Name, Result;
    std::vector<ReportGroup> Groups;
};

struct Report {
    std::string Date;
    std::vector<ReportProfile> Profiles;
    std::string SystemInformation;
};

// Read with the library's XML reader. False when the bytes hold no Report element. With
// `problem`, a saved report is read: one that the reader finds not well-formed, or that ends
// before its Report element closes, is refused too, and `problem` says why ("is not a whole
// report: it ends before its closing </Report>").
bool ReadReport(std::string_view bytes, Report& report, std::string* problem = nullptr);

}  // namespace QorvaneCli
