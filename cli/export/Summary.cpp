// The readable summary of a run: the machine, the result, every group pass and test.
#include "export/Summary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/TextUtil.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

// The format must take exactly one double. Text longer than 63 characters is cut to fit the
// buffer.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The report prints numbers in full; the summary rounds them for reading.
std::string Rounded(const std::string& text, const char* format, const char* absent) {
    if (text.empty()) return absent;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return text;
    return Printf(format, value);
}

std::string Seconds(const std::string& text) { return Rounded(text, "%.3f s", "-"); }

// Text that fills or exceeds the column still gets one space, so that two columns never run
// together.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string ByteSize(uint64_t bytes) {
    const char* units[] = {"Bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    int step = 0;
    while (value >= 1024.0 && step < 4) value /= 1024.0, ++step;
    return step == 0 ? std::to_string(bytes) + " Bytes" : Printf("%.1f ", value) + units[step];
}

std::string ResultText(const std::string& name) { return name.empty() ? "(no result name)" : name; }

}  // namespace

void PrintMachine(std::ostream& out, const SystemInformation& system) {
    const std::string processor = Utf8FromRecord(system.ProcessorName);
    out << "Machine: " << (processor.empty() ? "(processor not measured)" : processor);
    // A count or size of zero is treated as not measured, and its part of the line is left out.
    if (system.NumProcessors) out << ", " << system.NumProcessors << " logical processors";
    if (system.TotalPhysicalMemory) out << ", " << ByteSize(system.TotalPhysicalMemory) << " memory";
    out << "\n";
    // The count comes from the record and is limited to the maximum number of adapters before it
    // is used to index the array.
    const uint32_t adapters = std::min<uint32_t>(system.NumAdapters, QRV_MAX_ADAPTERS);
    if (adapters == 0) out << "Display adapters: none usable\n";
    for (uint32_t i = 0; i < adapters; ++i) {
        const AdapterInformation& adapter = system.Adapters[i];
        out << "Adapter " << i << ": " << Utf8FromRecord(adapter.Description) << " (LUID "
            << LuidText(adapter.AdapterLuid) << ", " << ByteSize(adapter.DedicatedVideoMemory)
            << " dedicated video memory)\n";
    }
}

void PrintFindings(std::ostream& out, const ProfileFinding& finding) {
    // Delays the "Why:" heading until a group with a line turns up, so that a finding without any
    // prints no bare heading. The closing rule about lowest levels depends on it too.
    bool any = false;
    for (const GroupFinding& group : finding.Groups) {
        if (group.Line.empty()) continue;
        if (!any) out << "Why:\n";
        any = true;
        out << "  " << group.Title << ": " << group.Line << "\n";
    }
    if (any && finding.Known) out << "  (a group keeps the lowest level of its tests, the profile the lowest of its groups)\n";
    for (const std::string& note : finding.Notes) out << "Note: " << note << "\n";
}

void PrintReportSummary(std::ostream& out, const Report& report, const RunProfileResult& result,
                        const ScannedProfile* scanned, const RunFacts& facts, bool recordName) {
    for (const ReportProfile& profile : report.Profiles) {
        // Findings are matched to the report's groups and tests by position, not by name. The
        // lambdas below rely on that order.
        const ProfileFinding finding = ExplainProfile(profile, scanned, facts);
        out << "\nProfile " << profile.Name << ": "
            << ResultText(recordName ? Utf8FromRecord(result.ResultName) : profile.Result) << " (mask "
            << Hex32(result.ResultMask) << ")\n";
        PrintFindings(out, finding);
        if (finding.Known) out << "Score: " << ScoreMeaning << "\n";
        // A group or test for which the finding has no entry counts as graded, so its result from
        // the report is shown.
        const auto statusOf = [&](size_t g, size_t t) {
            return g < finding.Groups.size() && t < finding.Groups[g].Tests.size() ? finding.Groups[g].Tests[t].Status
                                                                                     : TestStatus::Graded;
        };
        const auto verdictOf = [&](size_t g, size_t t, const ReportTest& test) {
            return statusOf(g, t) == TestStatus::Reported ? std::string("reported") : ResultText(test.Result);
        };
        // A failed output check replaces the value altogether. Otherwise the text with its unit is
        // preferred, and the raw value is used only when there is no such text.
        const auto valueOf = [&](size_t g, size_t t, const ReportTest& test) {
            if (statusOf(g, t) == TestStatus::OutputCheckFailed) return std::string("output check failed");
            return test.TextRawResult.empty() ? test.RawResult : SpacedUnit(test.TextRawResult);
        };
        // The first pass measures and the second prints. Both go through verdictOf and valueOf, so
        // that the measured text is the printed one. The added 2 leaves at least two spaces after
        // the longest entry, and the starting widths keep short tables from being cramped.
        size_t nameWidth = 14, verdictWidth = 10, valueWidth = 12;
        for (size_t g = 0; g < profile.Groups.size(); ++g)
            for (size_t t = 0; t < profile.Groups[g].Tests.size(); ++t) {
                const ReportTest& test = profile.Groups[g].Tests[t];
                nameWidth = std::max(nameWidth, test.Name.size() + 2);
                verdictWidth = std::max(verdictWidth, verdictOf(g, t, test).size() + 2);
                valueWidth = std::max(valueWidth, valueOf(g, t, test).size() + 2);
            }

        for (size_t g = 0; g < profile.Groups.size(); ++g) {
            const ReportGroup& group = profile.Groups[g];
            const uint32_t index = static_cast<uint32_t>(g);
            // The report's group g is paired with the record's entry g. The record may hold fewer
            // groups than the report, so the index is checked against both its count and its
            // capacity; without an entry the mask is left out.
            const bool hasRecord = index < result.NumGroupResults && index < QRV_MAX_GROUP_RESULTS;
            out << "\n" << group.Type;
            if (group.Id.empty()) out << " (host)";
            else out << " on adapter " << group.Id << (group.Description.empty() ? "" : " (" + group.Description + ")");
            // The sign is tested before the cast, because a negative index, which marks no group
            // here, would turn into a huge unsigned number.
            if (result.BestGroupResult >= 0 && static_cast<uint32_t>(result.BestGroupResult) == index) out << " [best adapter]";
            out << ": " << ResultText(group.Result);
            if (hasRecord) out << ", mask " << Hex32(result.GroupResults[index].ResultMask);
            // A missing score reads "0", while a missing duration reads "-".
            out << ", score " << Rounded(group.Score, "%.3f", "0") << ", total " << Rounded(group.TotalScore, "%.3f", "0")
                << ", " << Seconds(group.Duration) << "\n";
            if (group.Tests.empty()) out << "  (no tests ran)\n";
            for (size_t t = 0; t < group.Tests.size(); ++t) {
                const ReportTest& test = group.Tests[t];
                // A test that is only reported shows "-" in place of its score, matching the
                // "reported" verdict.
                const bool reported = statusOf(g, t) == TestStatus::Reported;
                out << "  " << Padded(test.Name, nameWidth) << Padded(verdictOf(g, t, test), verdictWidth)
                    << Padded(valueOf(g, t, test), valueWidth) << "score "
                    << Padded(reported ? std::string("-") : Rounded(test.Score, "%.3f", "0"), 8) << Seconds(test.Duration)
                    << "\n";
                if (!test.Description.empty()) out << "    " << test.Description << "\n";
                // Sample values share the tests' value column but were not measured for it. A
                // longer one pushes the rest of its own line to the right and nothing else.
                for (const ReportSample& sample : test.Samples) {
                    // The parameter goes last: some instruments describe a pass at length.
                    out << "    pass " << Padded(sample.TextValue.empty() ? sample.Value : SpacedUnit(sample.TextValue), valueWidth)
                        << Padded(Seconds(sample.Duration), 11) << sample.Parameter << "\n";
                }
            }
        }
        // Groups that did not run follow those of the report, with the finding's line as the
        // reason.
        for (const GroupFinding& group : finding.Groups)
            if (!group.Ran) out << "\n" << group.Title << ": " << group.Line << "\n";
    }
}

void PrintRecordSummary(std::ostream& out, const RunProfileResult& result) {
    out << "\nResult so far: " << ResultText(Utf8FromRecord(result.ResultName)) << " (mask "
        << Hex32(result.ResultMask) << ")\n";
    // Limited to the record's capacity, as with the adapters.
    const uint32_t count = std::min<uint32_t>(result.NumGroupResults, QRV_MAX_GROUP_RESULTS);
    for (uint32_t i = 0; i < count; ++i) {
        const GroupResult& group = result.GroupResults[i];
        out << "  " << Utf8FromRecord(group.GroupType);
        // A LUID with both halves zero is taken as a group without an adapter.
        if (group.AdapterLuid.LowPart || group.AdapterLuid.HighPart) out << " on adapter " << LuidText(group.AdapterLuid);
        if (result.BestGroupResult >= 0 && static_cast<uint32_t>(result.BestGroupResult) == i) out << " [best adapter]";
        // The record holds scores as numbers, so they are formatted directly; the report's scores
        // are text and go through Rounded.
        out << ": " << ResultText(Utf8FromRecord(group.ResultName)) << ", mask " << Hex32(group.ResultMask)
            << ", score " << Printf("%.3f", group.Score) << ", total " << Printf("%.3f", group.TotalScore) << "\n";
    }
}

}  // namespace QorvaneCli
