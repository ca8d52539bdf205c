// The report as JSON, format "qorvane-report" (schema: qorvane-report.schema.json beside this file).
#include "export/JsonReport.h"

#include <cstdint>

#include "export/JsonWriter.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

// Optional report attributes: absent in the XML, absent here.
void OptionalText(JsonWriter& json, const char* name, const std::string& text) {
    if (text.empty()) return;
    json.Key(name);
    json.Text(text);
}

void OptionalNumber(JsonWriter& json, const char* name, const std::string& text) {
    if (text.empty()) return;
    json.Key(name);
    json.NumberText(text);
}

void WriteTest(JsonWriter& json, const ReportTest& test, const TestFinding* finding) {
    json.Open('{');
    json.Key("status");
    json.Text(StatusText(finding ? finding->Status : IsFailedOutputCheck(test) ? TestStatus::OutputCheckFailed
                                                                                : TestStatus::Graded));
    json.Key("Result");
    json.Text(test.Result);
    json.Key("Name");
    json.Text(test.Name);
    OptionalText(json, "Description", test.Description);
    OptionalNumber(json, "Score", test.Score);
    if (QuantityUnit unit; UnitOfQuantityText(test.TextRawResult, unit)) {
        json.Key("Unit");
        json.Open('{');
        json.Key("Kind");
        json.Integer(unit.Kind);
        json.Key("Text");
        json.Text(unit.BaseText);
        json.Close('}');
    }
    OptionalText(json, "TextRawResult", test.TextRawResult);
    json.Key("RawResult");
    json.NumberText(test.RawResult);
    json.Key("Duration");
    json.NumberText(test.Duration);
    json.Key("Samples");
    json.Open('[');
    for (const ReportSample& sample : test.Samples) {
        json.Open('{');
        OptionalText(json, "Name", sample.Name);
        OptionalText(json, "Parameter", sample.Parameter);
        json.Key("Duration");
        json.NumberText(sample.Duration);
        OptionalText(json, "TextValue", sample.TextValue);
        json.Key("Value");
        json.NumberText(sample.Value);
        json.Close('}');
    }
    json.Close(']');
    json.Close('}');
}

void WriteRepeat(JsonWriter& json, const RepeatSummary& repeat) {
    json.Key("Repeat");
    json.Open('{');
    json.Key("Runs");
    json.Integer(static_cast<long long>(repeat.Runs));
    json.Key("UnstableAbove");
    json.Number(UnstableVariation);
    json.Key("Tests");
    json.Open('[');
    for (const TestStability& test : repeat.Tests) {
        json.Open('{');
        json.Key("GroupIndex");
        json.Integer(static_cast<long long>(test.GroupIndex));
        json.Key("Type");
        json.Text(test.GroupType);
        OptionalText(json, "Id", test.AdapterId);
        json.Key("Name");
        json.Text(test.Name);
        json.Key("Values");
        json.Open('[');
        for (double value : test.Values) json.Number(value);
        json.Close(']');
        json.Key("Median");
        json.Number(test.Median);
        json.Key("Min");
        json.Number(test.Min);
        json.Key("Max");
        json.Number(test.Max);
        json.Key("CoefficientOfVariation");
        json.Number(test.Variation);
        json.Key("Unstable");
        json.Boolean(test.Unstable);
        json.Key("Mean");
        json.Number(test.Mean);
        json.Key("StandardDeviation");
        json.Number(test.Deviation);
        json.Key("Reported");
        json.Boolean(test.Reported);
        WriteVerdictCounts(json, test.Verdicts);
        json.Close('}');
    }
    json.Close(']');
    json.Key("Groups");
    json.Open('[');
    for (const GroupStability& group : repeat.Groups) {
        json.Open('{');
        json.Key("GroupIndex");
        json.Integer(static_cast<long long>(group.GroupIndex));
        json.Key("Type");
        json.Text(group.GroupType);
        OptionalText(json, "Id", group.AdapterId);
        WriteVerdictCounts(json, group.Verdicts);
        json.Close('}');
    }
    json.Close(']');
    json.Close('}');
}

void WriteGroupFinding(JsonWriter& json, const GroupFinding& group) {
    json.Key("explanation");
    json.Open('{');
    json.Key("title");
    json.Text(group.Title);
    json.Key("ran");
    json.Boolean(group.Ran);
    json.Key("level");
    json.Text(group.LevelName);
    if (group.Level >= 0) {
        json.Key("levelsReached");
        json.Integer(group.Level);
    }
    json.Key("line");
    json.Text(group.Line);
    json.Key("shortfalls");
    json.Open('[');
    for (const Shortfall& shortfall : group.Shortfalls) {
        json.Open('{');
        json.Key("test");
        json.Text(shortfall.Test);
        json.Key("value");
        json.Text(shortfall.Value);
        json.Key("needed");
        json.Text(shortfall.Needed);
        OptionalText(json, "note", shortfall.Note);
        json.Close('}');
    }
    json.Close(']');
    json.Close('}');
}

void WriteProfileFinding(JsonWriter& json, const ProfileFinding& finding) {
    json.Key("explanation");
    json.Open('{');
    json.Key("levels");
    json.Open('[');
    for (const std::string& name : finding.LevelNames) json.Text(name);
    json.Close(']');
    json.Key("lines");
    json.Open('[');
    for (const GroupFinding& group : finding.Groups)
        if (!group.Line.empty()) json.Text(group.Title + ": " + group.Line);
    json.Close(']');
    json.Key("notes");
    json.Open('[');
    for (const std::string& note : finding.Notes) json.Text(note);
    json.Close(']');
    json.Key("score");
    json.Text(ScoreMeaning);
    json.Key("groupsWithoutAdapter");
    json.Open('[');
    for (const GroupFinding& group : finding.Groups)
        if (!group.Ran) {
            json.Open('{');
            WriteGroupFinding(json, group);
            json.Close('}');
        }
    json.Close(']');
    json.Close('}');
}

void WriteContext(JsonWriter& json, const RunContext& context) {
    json.Key("context");
    json.Open('{');
    json.Key("command");
    json.Open('{');
    json.Key("name");
    json.Text("qorvane-profile");
    json.Key("version");
    json.Text(context.CommandVersion);
    json.Close('}');
    json.Key("library");
    json.Open('{');
    json.Key("version");
    json.Text(context.LibraryVersion);
    OptionalText(json, "file", context.LibraryFile);
    json.Close('}');
    json.Key("os");
    json.Open('{');
    json.Key("name");
    json.Text(context.OperatingSystem);
    json.Key("kernel");
    json.Text(context.Kernel);
    json.Close('}');
    json.Key("driverStack");
    json.Open('[');
    for (const auto& [component, what] : context.DriverStack) {
        json.Open('{');
        json.Key("component");
        json.Text(component);
        json.Key("version");
        json.Text(what);
        json.Close('}');
    }
    json.Close(']');
    json.Key("logicalProcessors");
    json.Integer(context.LogicalProcessors);
    if (context.Processors) {
        json.Key("processors");
        json.Open('{');
        json.Key("usable");
        json.Integer(context.Processors->Usable);
        json.Key("affinity");
        json.Integer(context.Processors->Affinity);
        json.Key("cpuQuota");
        if (context.Processors->CpuQuota) json.Number(*context.Processors->CpuQuota);
        else json.Null();
        json.Close('}');
    }
    if (context.Storage) {
        json.Key("storage");
        json.Open('{');
        json.Key("path");
        json.Text(context.Storage->Path);
        json.Key("fileSystem");
        json.Text(context.Storage->FileSystem);
        json.Key("memoryBacked");
        json.Boolean(context.Storage->MemoryBacked);
        json.Close('}');
    }
    json.Key("loadAverage");
    json.Open('{');
    for (const auto& [name, load] : {std::pair{"before", context.LoadBefore}, std::pair{"after", context.LoadAfter}}) {
        json.Key(name);
        if (load) json.Number(*load);
        else json.Null();
    }
    json.Close('}');
    json.Key("startTime");
    json.Text(context.StartTime);
    json.Key("repeat");
    json.Integer(context.Repeat);
    json.Key("warmup");
    json.Integer(context.Warmup);
    json.Key("warnings");
    json.Open('[');
    for (const std::string& warning : ContextWarnings(context)) json.Text(warning);
    json.Close(']');
    json.Key("hostName");
    json.Text(context.HostName);
    json.Key("labels");
    json.Open('{');
    for (const auto& [key, value] : context.Labels) {
        json.Key(key);
        json.Text(value);
    }
    json.Close('}');
    json.Close('}');
}

}  // namespace

void WriteVerdictCounts(JsonWriter& json, const VerdictCounts& counts) {
    json.Key("Verdicts");
    json.Open('[');
    for (const auto& [verdict, count] : counts) {
        json.Open('{');
        json.Key("Result");
        json.Text(verdict);
        json.Key("Count");
        json.Integer(static_cast<long long>(count));
        json.Close('}');
    }
    json.Close(']');
}

namespace {

// The members of one run's report: Date, Profiles and SystemInformation.
void WriteReport(JsonWriter& json, const Report& report, const ScannedProfile* configured, const RunFacts& facts) {
    json.Key("Date");
    json.Text(report.Date);
    json.Key("Profiles");
    json.Open('[');
    for (const ReportProfile& profile : report.Profiles) {
        const ProfileFinding finding = ExplainProfile(profile, configured, facts);
        json.Open('{');
        json.Key("Name");
        json.Text(profile.Name);
        json.Key("Result");
        json.Text(profile.Result);
        WriteProfileFinding(json, finding);
        json.Key("Groups");
        json.Open('[');
        for (size_t g = 0; g < profile.Groups.size(); ++g) {
            const ReportGroup& group = profile.Groups[g];
            const GroupFinding* groupFinding = g < finding.Groups.size() ? &finding.Groups[g] : nullptr;
            json.Open('{');
            if (groupFinding) WriteGroupFinding(json, *groupFinding);
            json.Key("Result");
            json.Text(group.Result);
            json.Key("Type");
            json.Text(group.Type);
            OptionalNumber(json, "Score", group.Score);
            OptionalNumber(json, "TotalScore", group.TotalScore);
            OptionalText(json, "Id", group.Id);
            OptionalText(json, "Description", group.Description);
            json.Key("Duration");
            json.NumberText(group.Duration);
            json.Key("Tests");
            json.Open('[');
            for (size_t t = 0; t < group.Tests.size(); ++t)
                WriteTest(json, group.Tests[t],
                          groupFinding && t < groupFinding->Tests.size() ? &groupFinding->Tests[t] : nullptr);
            json.Close(']');
            json.Close('}');
        }
        json.Close(']');
        json.Close('}');
    }
    json.Close(']');
    json.Key("SystemInformation");
    json.Text(report.SystemInformation);
}

void WriteRuns(JsonWriter& json, const JudgedSeries& series, const ScannedProfile* configured, const RunFacts& facts) {
    json.Key("Runs");
    json.Open('[');
    for (size_t i = 0; i < series.Reports.size(); ++i) {
        json.Open('{');
        if (i < series.Results.size()) {
            json.Key("ResultName");
            json.Text(series.Results[i].Name);
            json.Key("ResultMask");
            json.Integer(series.Results[i].Mask);
        }
        WriteReport(json, series.Reports[i], configured, facts);
        json.Close('}');
    }
    json.Close(']');
}

void WriteJudged(JsonWriter& json, const JudgedResult& judged) {
    json.Key("Result");
    json.Open('{');
    json.Key("Name");
    json.Text(judged.Name);
    json.Key("Level");
    json.Text(judged.Level);
    json.Key("Mask");
    json.Integer(judged.Mask);
    json.Key("Count");
    json.Integer(static_cast<long long>(judged.Count));
    json.Key("Runs");
    json.Integer(static_cast<long long>(judged.Runs));
    json.Close('}');
}

void WriteMargins(JsonWriter& json, const std::vector<Margin>& margins) {
    json.Key("Margins");
    json.Open('[');
    for (const Margin& margin : margins) {
        json.Open('{');
        json.Key("GroupIndex");
        json.Integer(static_cast<long long>(margin.GroupIndex));
        json.Key("Type");
        json.Text(margin.GroupType);
        OptionalText(json, "Id", margin.AdapterId);
        json.Key("Name");
        json.Text(margin.Name);
        json.Key("Value");
        json.Number(margin.Value);
        json.Key("Level");
        json.Text(margin.Level);
        json.Key("Edge");
        json.Open('{');
        json.Key("Bound");
        json.Text(margin.Bound);
        json.Key("Level");
        json.Text(margin.EdgeLevel);
        json.Key("Value");
        json.Number(margin.Edge);
        json.Close('}');
        json.Key("Ratio");
        json.Number(margin.Ratio);
        json.Key("CoefficientOfVariation");
        if (margin.Variation) json.Number(*margin.Variation);
        else json.Null();
        json.Key("Verdict");
        if (margin.Variation) json.Text(Steadiness(margin));
        else json.Null();
        json.Close('}');
    }
    json.Close(']');
}

}  // namespace

std::string ReportAsJson(const Report& report, const RepeatSummary* repeat, const ScannedProfile* configured,
                         const RunFacts& facts, const RunContext* context, bool compact, const JudgedSeries* series) {
    JsonWriter json(!compact);
    json.Open('{');
    json.Key("Format");
    json.Text("qorvane-report");
    json.Key("Version");
    json.Integer(ReportJsonVersion);
    WriteReport(json, report, configured, facts);
    if (series && series->Judged) WriteJudged(json, *series->Judged);
    if (repeat) WriteRepeat(json, *repeat);
    if (series && series->Reports.size() > 1) WriteRuns(json, *series, configured, facts);
    if (series) WriteMargins(json, series->Margins);
    if (context) WriteContext(json, *context);
    json.Close('}');
    json.Out += '\n';
    return json.Out;
}

}  // namespace QorvaneCli
