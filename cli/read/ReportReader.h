// Reads the XML report the library returns, for the printed summary. The report has a fixed
// shape (Report > Profile > TestGroup > Tests > Test > Samples > Sample, then SystemInformation);
// numbers are kept as the library formatted them.
#pragma once

#include <cstdint>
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

// What a document held, read with the library's XML reader.
enum class ReportReading {
    Whole,     // a Report element in a well-formed document
    NoReport,  // no Report element before the end or a failure
    Broken,    // a Report element, then the reader's failure (`status`); what came before it is kept
};
ReportReading ReadReport(std::string_view bytes, Report& report, int32_t& status);
// What follows the file's name when the reading was Broken.
std::string BrokenReportText(int32_t status);

}  // namespace QorvaneCli
