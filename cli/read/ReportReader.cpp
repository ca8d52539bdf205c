// Reading the library's XML report into the records the outputs are made from.
#include "read/ReportReader.h"

#include <optional>

#include "base/XmlStatus.h"
#include "read/XmlDocument.h"
#include "text/HResultText.h"

namespace QorvaneCli {

namespace {

class ReportWalk {
public:
    ReportWalk(std::string_view bytes, Report& report) : Document(bytes), Out(report) {}

    // Each element attaches to the latest parent of its kind, so an unexpected layout can only
    // misplace a line of the summary, never read out of bounds. The identity text is the text
    // right inside SystemInformation. 0, or the reader's failure.
    int32_t Run() {
        bool inSystemInformation = false;
        for (;;) {
            XmlNode node;
            int32_t status = Document.Next(node);
            if (status < 0 || node == XmlNode::EndOfDocument) return status;
            if (node == XmlNode::Text) {
                if (inSystemInformation && (status = Document.AppendText(Out.SystemInformation)) < 0) return status;
                continue;
            }
            inSystemInformation = false;
            if (node == XmlNode::End) continue;
            const std::u16string name = Document.LocalName();
            if (name == u"Report") {
                SawReport = true;
                Out.Date = Get(u"Date");
            } else if (name == u"Profile") {
                Out.Profiles.push_back({Get(u"Name"), Get(u"Result"), {}});
            } else if (name == u"TestGroup" && !Out.Profiles.empty()) {
                Out.Profiles.back().Groups.push_back({Get(u"Result"), Get(u"Type"), Get(u"Score"), Get(u"TotalScore"),
                                                      Get(u"Id"), Get(u"Description"), Get(u"Duration"), {}});
            } else if (name == u"Test" && !Out.Profiles.empty() && !Out.Profiles.back().Groups.empty()) {
                Out.Profiles.back().Groups.back().Tests.push_back({Get(u"Result"), Get(u"Name"), Get(u"Description"),
                                                                   Get(u"Score"), Get(u"TextRawResult"), Get(u"RawResult"),
                                                                   Get(u"Duration"), {}});
            } else if (name == u"Sample" && !Out.Profiles.empty() && !Out.Profiles.back().Groups.empty() &&
                       !Out.Profiles.back().Groups.back().Tests.empty()) {
                Out.Profiles.back().Groups.back().Tests.back().Samples.push_back(
                    {Get(u"Parameter"), Get(u"Duration"), Get(u"TextValue"), Get(u"Value"), Get(u"Name")});
            } else if (name == u"SystemInformation") {
                inSystemInformation = true;
            }
        }
    }

    bool SawReport = false;

private:
    // A missing attribute reads as empty; a failure shows at the next node.
    std::string Get(std::u16string_view name) {
        std::optional<std::string> value;
        Document.Attribute(name, value);
        return value.value_or(std::string());
    }

    XmlDocument Document;
    Report& Out;
};

}  // namespace

bool ReadReport(std::string_view bytes, Report& report, std::string* problem) {
    report = Report{};
    ReportWalk walk(bytes, report);
    const int32_t status = walk.Run();
    if (!walk.SawReport) return false;
    if (status >= 0 || problem == nullptr) return true;
    *problem = status == QRVNativeInternal::kXmlInputEnd
                   ? "is not a whole report: it ends before its closing </Report>"
                   : "is not well-formed XML (" + DescribeHResult(status) + ")";
    return false;
}

}  // namespace QorvaneCli
