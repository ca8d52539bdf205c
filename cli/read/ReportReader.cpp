// Reading the library's XML report into the records the outputs are made from.
#include "read/ReportReader.h"

#include <vector>

#include "read/XmlScan.h"

namespace QorvaneCli {

namespace {

std::string Get(const XmlToken& token, std::string_view name) {
    const std::string* value = token.Attribute(name);
    return value ? *value : std::string();
}

}  // namespace

bool ReadReport(std::string_view bytes, Report& report, std::string* problem) {
    report = Report{};
    XmlScanner scanner(bytes);
    XmlToken token;
    bool sawReport = false, closedReport = false;
    bool inSystemInformation = false;
    std::vector<std::string> open;  // the elements not closed yet, outermost first
    // Each element attaches to the latest parent of its kind, so an unexpected layout can
    // only misplace a line of the summary, never read out of bounds.
    while (scanner.Next(token)) {
        if (token.Type == XmlToken::Kind::Text) {
            if (inSystemInformation) report.SystemInformation += token.Text;
            continue;
        }
        if (token.Type == XmlToken::Kind::End) {
            if (token.Name == "SystemInformation") inSystemInformation = false;
            if (open.empty() || open.back() != token.Name) {
                if (problem)
                    *problem = "is not well-formed XML: </" + token.Name + "> " +
                               (open.empty() ? std::string("closes nothing") : "closes <" + open.back() + ">");
                if (problem) return false;
                continue;
            }
            open.pop_back();
            if (token.Name == "Report" && open.empty()) closedReport = true;
            if (closedReport) break;
            continue;
        }
        const std::string& name = token.Name;
        if (!token.SelfClosing) open.push_back(name);
        if (name == "Report") {
            sawReport = true;
            report.Date = Get(token, "Date");
        } else if (name == "Profile") {
            report.Profiles.push_back({Get(token, "Name"), Get(token, "Result"), {}});
        } else if (name == "TestGroup" && !report.Profiles.empty()) {
            report.Profiles.back().Groups.push_back({Get(token, "Result"), Get(token, "Type"), Get(token, "Score"),
                                                     Get(token, "TotalScore"), Get(token, "Id"),
                                                     Get(token, "Description"), Get(token, "Duration"), {}});
        } else if (name == "Test" && !report.Profiles.empty() && !report.Profiles.back().Groups.empty()) {
            report.Profiles.back().Groups.back().Tests.push_back(
                {Get(token, "Result"), Get(token, "Name"), Get(token, "Description"), Get(token, "Score"),
                 Get(token, "TextRawResult"), Get(token, "RawResult"), Get(token, "Duration"), {}});
        } else if (name == "Sample" && !report.Profiles.empty() && !report.Profiles.back().Groups.empty() &&
                   !report.Profiles.back().Groups.back().Tests.empty()) {
            report.Profiles.back().Groups.back().Tests.back().Samples.push_back(
                {Get(token, "Parameter"), Get(token, "Duration"), Get(token, "TextValue"), Get(token, "Value"),
                 Get(token, "Name")});
        } else if (name == "SystemInformation") {
            inSystemInformation = !token.SelfClosing;
        }
    }
    if (problem && sawReport && !closedReport) {
        *problem = "is not a whole report: it ends inside <" + (open.empty() ? std::string("Report") : open.back()) +
                   "> (no closing </Report>)";
        return false;
    }
    return sawReport;
}

}  // namespace QorvaneCli
