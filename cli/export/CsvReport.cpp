// The report as CSV: the run's context as # lines, then one row per test of every pass and run.
#include "export/CsvReport.h"

#include <cstdio>
#include "text/TextUtil.h"
#include "text/UnitText.h"

namespace QorvaneCli {

// The names must keep the order and number of the fields array in ReportsAsCsv; nothing checks
// that the two agree. The comma ending the first literal joins it to the second.
const char* const CsvColumns =
    "run,profile,profile_result,group,group_type,adapter_id,adapter,group_result,test,status,result,value,unit,"
    "value_text,score,duration_s,samples,description,margin,margin_edge,steadiness";

// RFC 4180: a field with a comma, quote or line break is quoted, its quotes doubled.
std::string CsvField(std::string_view raw) {
    const std::string text = ValidUtf8(raw);
    // The check runs on the text after ValidUtf8, the same text that is written out. A field
    // without special characters is returned unquoted.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    // The text a"b comes out as "a""b", so a reader can tell an inner quote from the closing one.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

namespace {

// A comment line stays one line whatever the text holds.
std::string CommentText(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The number is a signed fraction, not a percentage: 2.5 % below an edge is written as -0.025.
std::string RatioNumber(double ratio) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", ratio);
    return text;
}

}  // namespace

// Margins and the judged result are taken from the series as they stand, so JudgeSeries has to run
// before this. Without a context its comment lines are left out.
std::string ReportsAsCsv(const JudgedSeries& series, const ScannedProfile* configured, const RunFacts& facts,
                         const RunContext* context) {
    const std::vector<Report>& runs = series.Reports;
    std::string out = "# qorvane-profile report: one row per test of each group pass; lines starting with # are comments\n";
    if (context) {
        for (const auto& [label, value] : ContextLines(*context)) out += "# " + label + ": " + CommentText(value) + "\n";
        for (const std::string& warning : ContextWarnings(*context)) out += "# warning: " + CommentText(warning) + "\n";
    }
    // With a single report the judged line would only repeat that run's own result, so it needs at
    // least two.
    if (series.Judged && runs.size() > 1) out += "# judged result: " + CommentText(JudgedText(*series.Judged)) + "\n";
    out += CsvColumns;
    out += "\n";
    for (size_t run = 0; run < runs.size(); ++run) {
        for (const ReportProfile& profile : runs[run].Profiles) {
            const ProfileFinding finding = ExplainProfile(profile, configured, facts);
            for (size_t g = 0; g < profile.Groups.size(); ++g) {
                const ReportGroup& group = profile.Groups[g];
                // The finding may hold fewer groups or tests than the report, so both lookups are
                // bounded and may give null.
                const GroupFinding* groupFinding = g < finding.Groups.size() ? &finding.Groups[g] : nullptr;
                for (size_t t = 0; t < group.Tests.size(); ++t) {
                    const ReportTest& test = group.Tests[t];
                    const TestFinding* testFinding =
                        groupFinding && t < groupFinding->Tests.size() ? &groupFinding->Tests[t] : nullptr;
                    // Without a finding the status is read from the test itself, which can show a
                    // failed output check but not a report-only test; such a test then counts as
                    // graded.
                    const TestStatus status = testFinding ? testFinding->Status
                                                          : IsFailedOutputCheck(test) ? TestStatus::OutputCheckFailed
                                                                                      : TestStatus::Graded;
                    QuantityUnit unit;
                    // The unit's text is read below only when this is true; otherwise the unit
                    // column stays empty.
                    const bool hasUnit = UnitOfQuantityText(test.TextRawResult, unit);
                    // Margins are held per group and test, not per run, so the rows of one test
                    // repeat the same margin in every run.
                    const Margin* margin = FindMargin(series.Margins, g, test.Name);
                    // Runs are numbered from 1 but groups from 0. A report-only test has
                    // "reported" in place of its verdict, so that a reader does not take it for a
                    // level earned.
                    const std::string fields[] = {
                        std::to_string(run + 1), profile.Name,  profile.Result, std::to_string(g), group.Type, group.Id,
                        group.Description,       group.Result,  test.Name,      StatusText(status),
                        status == TestStatus::Reported ? std::string("reported") : test.Result,
                        test.RawResult,          hasUnit ? unit.BaseText : "",  SpacedQuantity(test.TextRawResult), test.Score,
                        test.Duration,           std::to_string(test.Samples.size()), test.Description,
                        margin ? RatioNumber(margin->Ratio) : "", margin ? EdgeText(*margin) : "",
                        margin ? Steadiness(*margin) : "",
                    };
                    // The comma goes before every field but the first, so empty fields keep their
                    // column.
                    bool first = true;
                    for (const std::string& field : fields) {
                        if (!first) out += ',';
                        first = false;
                        out += CsvField(field);
                    }
                    out += "\n";
                }
            }
        }
    }
    return out;
}

}  // namespace QorvaneCli
