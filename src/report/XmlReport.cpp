/*
 * Walks the finished runs from profile to group to test to sample and writes each level as a
 * nested XML element, then adds the system record as one block of text. Result masks become names
 * through the mapping of the run's profile, which is looked up once per run and passed down. All
 * functions share one writer, whose recorded failure is both the signal to leave the loops and the
 * final return value. In every element the attributes come before any child, because the writer
 * refuses an attribute once the start tag is closed.
 */
#include "report/XmlReport.h"

#include "config/ResultMapping.h"
#include "report/Formatting.h"
#include "report/IdentityText.h"
#include "report/XmlWriter.h"

namespace QRVNativeInternal {

namespace {

// Scores at or below this are not worth reporting.
constexpr double kScoreThreshold = 0.00001;

// A name missing from the map is a normal case: it yields None, and the callers then leave out the
// formatted text attribute and write the plain number alone.
UnitKind UnitOf(const ReportSource& source, const WideText& valueName) {
    const auto found = source.Units.find(valueName);
    return found == source.Units.end() ? UnitKind::None : found->second;
}

// The writer's first failure sticks and makes every later call a no-op, so the elements below
// are written without checking each call; the loops stop early once something failed.
void WriteSample(XmlWriter& writer, const Sample& sample, UnitKind unit) {
    writer.StartElement(u"Sample");
    if (!sample.Name.empty()) writer.AttributeString(u"Name", sample.Name);
    if (!sample.Parameter.empty()) writer.AttributeString(u"Parameter", sample.Parameter);
    writer.AttributeString(u"Duration", FormatNumber(sample.Duration));
    if (unit != UnitKind::None) writer.AttributeString(u"TextValue", FormatQuantity(unit, sample.Value));
    writer.AttributeString(u"Value", FormatNumber(sample.Value));
    writer.EndElement();
}

void WriteTest(XmlWriter& writer, const ReportSource& source, const ResultMapping& mapping, const TestRun& test) {
    // Looked up once by the test's name and handed to its samples, so a test and its samples show
    // their values in the same unit.
    const UnitKind unit = UnitOf(source, test.Name);
    writer.StartElement(u"Test");
    writer.AttributeString(u"Result", ResultName(mapping, test.ResultMask));
    writer.AttributeString(u"Name", test.Name);
    if (!test.Description.empty()) writer.AttributeString(u"Description", test.Description);
    // A score of 0.00001 is left out and 0.00002 is written. Negative scores and NaN also fail
    // this comparison, so they give no attribute.
    if (test.Score > kScoreThreshold) writer.AttributeString(u"Score", FormatNumber(test.Score));
    if (unit != UnitKind::None) writer.AttributeString(u"TextRawResult", FormatQuantity(unit, test.RawResult));
    writer.AttributeString(u"RawResult", FormatNumber(test.RawResult));
    writer.AttributeString(u"Duration", FormatNumber(test.Duration));
    if (!test.Samples.empty()) {
        writer.StartElement(u"Samples");
        for (const Sample& sample : test.Samples) {
            if (FAILED(writer.Status())) break;
            WriteSample(writer, sample, unit);
        }
        writer.EndElement();
    }
    writer.EndElement();
}

void WriteGroup(XmlWriter& writer, const ReportSource& source, const ResultMapping& mapping, const GroupRun& group) {
    writer.StartElement(u"TestGroup");
    writer.AttributeString(u"Result", ResultName(mapping, group.ResultMask));
    writer.AttributeString(u"Type", group.GroupType);
    if (group.Score > kScoreThreshold) writer.AttributeString(u"Score", FormatNumber(group.Score));
    if (group.TotalScore > kScoreThreshold) writer.AttributeString(u"TotalScore", FormatNumber(group.TotalScore));
    if (!group.AdapterId.empty()) writer.AttributeString(u"Id", group.AdapterId);
    if (!group.AdapterDescription.empty()) writer.AttributeString(u"Description", group.AdapterDescription);
    writer.AttributeString(u"Duration", FormatNumber(group.Duration));
    // Written even when no test of the group is reported, which leaves an empty Tests element;
    // Samples, in contrast, is left out when there are none.
    writer.StartElement(u"Tests");
    for (const TestRun& test : group.TestRuns) {
        if (FAILED(writer.Status())) break;
        if (test.Reported) WriteTest(writer, source, mapping, test);
    }
    writer.EndElement();
    writer.EndElement();
}

}  // namespace

HRESULT WriteReport(const ReportSource& source, std::string& bytes) {
    XmlWriter writer(bytes);
    writer.StartDocument();
    writer.StartElement(u"Report");
    writer.AttributeString(u"Date", source.Timestamp);

    // A profile that is no longer configured still gets its record, with empty result names.
    const ResultMapping noMapping;
    for (const ProfileRun& run : source.Runs) {
        if (FAILED(writer.Status())) break;
        // The lookup gives a null pointer for an unknown name, and the reference below then binds
        // to the empty mapping, which lives until the function ends.
        const ProfileSpec* profile = FindProfile(source.Configuration, run.Name);
        const ResultMapping& mapping = profile ? profile->Mapping : noMapping;
        writer.StartElement(u"Profile");
        writer.AttributeString(u"Name", run.Name);
        writer.AttributeString(u"Result", ResultName(mapping, run.ResultMask));
        for (const GroupRun& group : run.GroupRuns) {
            if (FAILED(writer.Status())) break;
            WriteGroup(writer, source, mapping, group);
        }
        writer.EndElement();
    }

    writer.StartElement(u"SystemInformation");
    // Format 0 selects the text with all its optional lines. The status check avoids building that
    // text after a failure, when the writer would drop it anyway.
    if (SUCCEEDED(writer.Status())) writer.String(BuildIdentityText(source.System, 0));
    writer.EndElement();
    // The full form differs from EndElement only while the start tag is still open. Report has a
    // child by now, so its end tag is written in full either way.
    writer.FullEndElement();
    writer.EndDocument();
    return writer.Status();
}

}  // namespace QRVNativeInternal
