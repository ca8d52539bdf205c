/*
 * Writes the machine, the report and the result record as aligned, rounded text on the caller's
 * stream. PrintReportSummary takes tests and scores from the report and joins each group to the
 * record's group result at the same position, which supplies the masks and the best-adapter mark.
 * PrintRecordSummary works from the record alone. Counts read from the records are limited to the
 * fixed array sizes before they are used as indexes.
 */
#include "Summary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "Options.h"
#include "TextUtil.h"

namespace QorvaneCli {

namespace {

// The format must take exactly one double. Output past 63 characters is cut.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The report prints numbers in full; the summary rounds them for reading.
std::string Rounded(const std::string& text, const char* format, const char* absent) {
    // Three outcomes: empty text gives `absent`, text that does not start with a number comes back
    // unchanged, and a number is reformatted, so "1.23456" with "%.3f" gives "1.235".
    if (text.empty()) return absent;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return text;
    return Printf(format, value);
}

std::string Seconds(const std::string& text) { return Rounded(text, "%.3f s", "-"); }

// Text that fills or exceeds the width still gets one space, so neighbouring columns cannot run
// together. Width is counted in bytes.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// Divides by 1024 until the value is below 1024 or the unit is TiB, the last in the table: 1536
// gives "1.5 KiB", and 5000 TiB stays in TiB.
std::string ByteSize(uint64_t bytes) {
    const char* units[] = {"Bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    int step = 0;
    while (value >= 1024.0 && step < 4) value /= 1024.0, ++step;
    // Below 1024 the count is printed from the integer, without a decimal: 1023 gives "1023
    // Bytes".
    return step == 0 ? std::to_string(bytes) + " Bytes" : Printf("%.1f ", value) + units[step];
}

std::string ResultText(const std::string& name) { return name.empty() ? "(no result name)" : name; }

}  // namespace

void PrintMachine(std::ostream& out, const SystemInformation& system) {
    const std::string processor = Utf8FromRecord(system.ProcessorName, 64);
    out << "Machine: " << (processor.empty() ? "(processor not measured)" : processor);
    // A zero count or memory size is treated as not known and left out of the line.
    if (system.NumProcessors) out << ", " << system.NumProcessors << " logical processors";
    if (system.TotalPhysicalMemory) out << ", " << ByteSize(system.TotalPhysicalMemory) << " memory";
    out << "\n";
    // The record's count may exceed the array it describes, so the loop runs over the smaller of
    // the two.
    const uint32_t adapters = std::min<uint32_t>(system.NumAdapters, QRV_MAX_ADAPTERS);
    if (adapters == 0) out << "Display adapters: none usable\n";
    for (uint32_t i = 0; i < adapters; ++i) {
        const AdapterInformation& adapter = system.Adapters[i];
        out << "Adapter " << i << ": " << Utf8FromRecord(adapter.Description, 128) << " (LUID "
            << LuidText(adapter.AdapterLuid) << ", " << ByteSize(adapter.DedicatedVideoMemory)
            << " dedicated video memory)\n";
    }
}

void PrintReportSummary(std::ostream& out, const Report& report, const RunProfileResult& result,
                        const ScannedProfile* scanned) {
    for (const ReportProfile& profile : report.Profiles) {
        out << "\nProfile " << profile.Name << ": " << ResultText(profile.Result) << " (mask "
            << Hex32(result.ResultMask) << ")\n";
        // A first pass over all groups of the profile finds the column widths, so the columns line
        // up from one group to the next. The starting values are minimum widths, and the added 2
        // leaves a gap after the longest text.
        size_t nameWidth = 14, verdictWidth = 8, valueWidth = 12;
        for (const ReportGroup& group : profile.Groups)
            for (const ReportTest& test : group.Tests) {
                nameWidth = std::max(nameWidth, test.Name.size() + 2);
                verdictWidth = std::max(verdictWidth, test.Result.size() + 2);
                valueWidth = std::max(valueWidth, (test.TextRawResult.empty() ? test.RawResult : test.TextRawResult).size() + 2);
            }

        // Collects the group types that have a pass in the report, for the check against the
        // scanned profile at the end.
        std::set<std::string> typesRun;
        for (size_t g = 0; g < profile.Groups.size(); ++g) {
            const ReportGroup& group = profile.Groups[g];
            typesRun.insert(group.Type);
            const uint32_t index = static_cast<uint32_t>(g);
            // The report can hold more groups than the record has results for. Such a group is
            // still printed, only without its mask.
            const bool hasRecord = index < result.NumGroupResults && index < QRV_MAX_GROUP_RESULTS;
            out << "\n" << group.Type;
            if (group.Id.empty()) out << " (host)";
            else out << " on adapter " << group.Id << (group.Description.empty() ? "" : " (" + group.Description + ")");
            // A negative index means no best group, so the sign is tested before the cast to
            // unsigned.
            if (result.BestGroupResult >= 0 && static_cast<uint32_t>(result.BestGroupResult) == index) out << " [best adapter]";
            out << ": " << ResultText(group.Result);
            if (hasRecord) out << ", mask " << Hex32(result.GroupResults[index].ResultMask);
            out << ", score " << Rounded(group.Score, "%.3f", "0") << ", total " << Rounded(group.TotalScore, "%.3f", "0")
                << ", " << Seconds(group.Duration) << "\n";
            if (group.Tests.empty()) out << "  (no tests ran)\n";
            for (const ReportTest& test : group.Tests) {
                // The formatted text with its unit is preferred, and the raw number stands in when
                // there is none. The width pass above makes the same choice and must stay in step
                // with this one.
                const std::string& value = test.TextRawResult.empty() ? test.RawResult : test.TextRawResult;
                out << "  " << Padded(test.Name, nameWidth) << Padded(ResultText(test.Result), verdictWidth)
                    << Padded(value, valueWidth) << "score " << Padded(Rounded(test.Score, "%.3f", "0"), 8)
                    << Seconds(test.Duration) << "\n";
                if (!test.Description.empty()) out << "    " << test.Description << "\n";
                for (const ReportSample& sample : test.Samples) {
                    // The parameter goes last: some instruments describe a pass at length.
                    out << "    pass " << Padded(sample.TextValue.empty() ? sample.Value : sample.TextValue, valueWidth)
                        << Padded(Seconds(sample.Duration), 11) << sample.Parameter << "\n";
                }
            }
        }
        // The insert doubles as the test: it fails for a type that ran or was already named here,
        // so each missing adapter group type is reported once.
        if (scanned) {
            for (const ScannedGroup& group : scanned->Groups)
                if (group.IsAdapterGroup && typesRun.insert(group.Type).second)
                    out << "\n" << group.Type << ": no display adapter took part (" << group.Tests.size()
                        << " tests not run)\n";
        }
    }
}

// Needs no report, so it can show group results but no single tests.
void PrintRecordSummary(std::ostream& out, const RunProfileResult& result) {
    out << "\nResult so far: " << ResultText(Utf8FromRecord(result.ResultName, 128)) << " (mask "
        << Hex32(result.ResultMask) << ")\n";
    const uint32_t count = std::min<uint32_t>(result.NumGroupResults, QRV_MAX_GROUP_RESULTS);
    for (uint32_t i = 0; i < count; ++i) {
        const GroupResult& group = result.GroupResults[i];
        out << "  " << Utf8FromRecord(group.GroupType, 64);
        // A LUID with both halves zero is taken as a group that ran on no adapter.
        if (group.AdapterLuid.LowPart || group.AdapterLuid.HighPart) out << " on adapter " << LuidText(group.AdapterLuid);
        if (result.BestGroupResult >= 0 && static_cast<uint32_t>(result.BestGroupResult) == i) out << " [best adapter]";
        out << ": " << ResultText(Utf8FromRecord(group.ResultName, 128)) << ", mask " << Hex32(group.ResultMask)
            << ", score " << Printf("%.3f", group.Score) << ", total " << Printf("%.3f", group.TotalScore) << "\n";
    }
}

}  // namespace QorvaneCli
