// The report as JSON, format "qorvane-report" (schema: qorvane-report.schema.json beside this file).
#include "export/JsonReport.h"

#include <cstdint>

#include "export/JsonText.h"
#include "text/TextUtil.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

// Optional report attributes: absent in the XML, absent here.
void OptionalText(Json& object, const char* name, const std::string& text) {
    if (!text.empty()) object[name] = JsonString(text);
}

// Absent and unreadable come out differently: an empty text adds no member, while a text that is
// no JSON number adds the member as null. A Score of "" leaves no "Score", "7.9" gives 7.9 and
// "n/a" gives null.
void OptionalNumber(Json& object, const char* name, const std::string& text) {
    if (!text.empty()) object[name] = JsonNumberText(text);
}

// `finding` may be null, when no finding stands at the test's index. Members appear in the order
// they are added, so moving a line here moves the member in the report.
Json TestJson(const ReportTest& test, const TestFinding* finding) {
    Json out = Json::object();
    // The finding's status wins. Without one the test itself can only tell a failed output check
    // from a graded result; any other status needs a finding.
    out["status"] = StatusText(finding ? finding->Status : IsFailedOutputCheck(test) ? TestStatus::OutputCheckFailed
                                                                                     : TestStatus::Graded);
    out["Result"] = JsonString(test.Result);
    out["Name"] = JsonString(test.Name);
    OptionalText(out, "Description", test.Description);
    OptionalNumber(out, "Score", test.Score);
    // `unit` is read only after UnitOfQuantityText has returned true; otherwise the test gets no
    // "Unit" member.
    if (QuantityUnit unit; UnitOfQuantityText(test.TextRawResult, unit))
        out["Unit"] = Json{{"Kind", unit.Kind}, {"Text", JsonString(unit.BaseText)}};
    OptionalText(out, "TextRawResult", test.TextRawResult);
    out["RawResult"] = JsonNumberText(test.RawResult);
    out["Duration"] = JsonNumberText(test.Duration);
    // ordered_json keeps its members in a vector, so adding another member to `out` could move
    // this one and leave `samples` dangling. The array is therefore the last member added; a new
    // one belongs above this line.
    Json& samples = out["Samples"] = Json::array();
    for (const ReportSample& sample : test.Samples) {
        Json item = Json::object();
        OptionalText(item, "Name", sample.Name);
        OptionalText(item, "Parameter", sample.Parameter);
        item["Duration"] = JsonNumberText(sample.Duration);
        OptionalText(item, "TextValue", sample.TextValue);
        item["Value"] = JsonNumberText(sample.Value);
        samples.push_back(std::move(item));
    }
    return out;
}


// The group pass a figure belongs to: its place in run order, its type and its adapter.
Json PassJson(size_t index, const std::string& type, const std::string& adapter) {
    Json out = {{"GroupIndex", index}, {"Type", JsonString(type)}};
    OptionalText(out, "Id", adapter);
    return out;
}

// Each test and group item starts with the PassJson members, since a name or type alone need not
// tell two passes apart.
Json RepeatJson(const RepeatSummary& repeat) {
    Json tests = Json::array();
    for (const TestStability& test : repeat.Tests) {
        Json item = PassJson(test.GroupIndex, test.GroupType, test.AdapterId);
        item["Name"] = JsonString(test.Name);
        // `values` must be filled before the next member goes into `item`, because that addition
        // may move the array it refers to.
        Json& values = item["Values"] = Json::array();
        // Computed figures get up to 17 significant digits, enough to read back the same double:
        // 0.1 comes out as 0.10000000000000001.
        for (double value : test.Values) values.push_back(JsonNumber(value));
        item["Median"] = JsonNumber(test.Median);
        item["Min"] = JsonNumber(test.Min);
        item["Max"] = JsonNumber(test.Max);
        item["CoefficientOfVariation"] = JsonNumber(test.Variation);
        item["Unstable"] = test.Unstable;
        item["Mean"] = JsonNumber(test.Mean);
        item["StandardDeviation"] = JsonNumber(test.Deviation);
        item["Reported"] = test.Reported;
        item["Verdicts"] = VerdictCountsJson(test.Verdicts);
        tests.push_back(std::move(item));
    }
    Json groups = Json::array();
    for (const GroupStability& group : repeat.Groups) {
        Json item = PassJson(group.GroupIndex, group.GroupType, group.AdapterId);
        item["Verdicts"] = VerdictCountsJson(group.Verdicts);
        groups.push_back(std::move(item));
    }
    return Json{{"Runs", repeat.Runs}, {"UnstableAbove", JsonNumber(UnstableVariation)}, {"Tests", std::move(tests)},
                {"Groups", std::move(groups)}};
}

Json GroupFindingJson(const GroupFinding& group) {
    Json out = Json::object();
    out["title"] = JsonString(group.Title);
    out["ran"] = group.Ran;
    out["level"] = JsonString(group.LevelName);
    // A negative Level leaves the member out instead of printing it; level 0 is printed.
    if (group.Level >= 0) out["levelsReached"] = group.Level;
    out["line"] = JsonString(group.Line);
    Json& shortfalls = out["shortfalls"] = Json::array();
    for (const Shortfall& shortfall : group.Shortfalls) {
        Json item = {{"test", JsonString(shortfall.Test)}, {"value", JsonString(shortfall.Value)},
                     {"needed", JsonString(shortfall.Needed)}};
        OptionalText(item, "note", shortfall.Note);
        shortfalls.push_back(std::move(item));
    }
    return out;
}

Json ProfileFindingJson(const ProfileFinding& finding) {
    // These start as arrays because a default Json is null: a list that receives no entry has to
    // print as [] and not as null.
    Json levels = Json::array(), lines = Json::array(), notes = Json::array(), withoutAdapter = Json::array();
    for (const std::string& name : finding.LevelNames) levels.push_back(JsonString(name));
    // The lines are gathered here away from their groups, so each carries its group's title in
    // front; groups with an empty Line are skipped.
    for (const GroupFinding& group : finding.Groups)
        if (!group.Line.empty()) lines.push_back(JsonString(group.Title + ": " + group.Line));
    for (const std::string& note : finding.Notes) notes.push_back(JsonString(note));
    // A group that did not run is written whole under "explanation", the member name GroupJson
    // uses too, so both places read alike. If it also has a Line, it appears in both lists.
    for (const GroupFinding& group : finding.Groups)
        if (!group.Ran) withoutAdapter.push_back({{"explanation", GroupFindingJson(group)}});
    return Json{{"levels", std::move(levels)}, {"lines", std::move(lines)}, {"notes", std::move(notes)},
                {"score", ScoreMeaning}, {"groupsWithoutAdapter", std::move(withoutAdapter)}};
}

Json ContextJson(const RunContext& context) {
    Json library = {{"version", JsonString(context.LibraryVersion)}};
    OptionalText(library, "file", context.LibraryFile);
    Json stack = Json::array();
    for (const auto& [component, what] : context.DriverStack)
        stack.push_back({{"component", JsonString(component)}, {"version", JsonString(what)}});
    Json load = Json::object();
    // "before" and "after" are both written whatever is known: a load without a value becomes
    // null, whereas "processors" and "storage" below are left out altogether.
    for (const auto& [name, value] : {std::pair{"before", context.LoadBefore}, std::pair{"after", context.LoadAfter}})
        load[name] = value ? JsonNumber(*value) : Json(nullptr);
    Json labels = Json::object();
    // A member name is a plain string and not a Json value, so it goes through ValidUtf8 directly.
    // Keys that become equal that way share one member, which holds the last value.
    for (const auto& [key, value] : context.Labels) labels[ValidUtf8(key)] = JsonString(value);
    Json warnings = Json::array();
    for (const std::string& warning : ContextWarnings(context)) warnings.push_back(JsonString(warning));
    Json out = {{"command", {{"name", "qorvane-profile"}, {"version", JsonString(context.CommandVersion)}}},
                {"library", std::move(library)},
                {"os", {{"name", JsonString(context.OperatingSystem)}, {"kernel", JsonString(context.Kernel)}}},
                {"driverStack", std::move(stack)},
                {"logicalProcessors", context.LogicalProcessors}};
    // Two kinds of unknown: without processor data the whole member is absent, while known
    // processors without a quota give "cpuQuota" as null.
    if (const auto& processors = context.Processors)
        out["processors"] = {{"usable", processors->Usable},
                             {"affinity", processors->Affinity},
                             {"cpuQuota", processors->CpuQuota ? JsonNumber(*processors->CpuQuota) : Json(nullptr)}};
    if (const auto& storage = context.Storage)
        out["storage"] = {{"path", JsonString(storage->Path)},
                          {"fileSystem", JsonString(storage->FileSystem)},
                          {"memoryBacked", storage->MemoryBacked}};
    out["loadAverage"] = std::move(load);
    out["startTime"] = JsonString(context.StartTime);
    out["repeat"] = context.Repeat;
    out["warmup"] = context.Warmup;
    out["warnings"] = std::move(warnings);
    out["hostName"] = JsonString(context.HostName);
    out["labels"] = std::move(labels);
    return out;
}

// With a null `finding` the group has no "explanation", and its tests are written without findings
// as well.
Json GroupJson(const ReportGroup& group, const GroupFinding* finding) {
    Json out = Json::object();
    if (finding) out["explanation"] = GroupFindingJson(*finding);
    out["Result"] = JsonString(group.Result);
    out["Type"] = JsonString(group.Type);
    OptionalNumber(out, "Score", group.Score);
    OptionalNumber(out, "TotalScore", group.TotalScore);
    OptionalText(out, "Id", group.Id);
    OptionalText(out, "Description", group.Description);
    out["Duration"] = JsonNumberText(group.Duration);
    Json& tests = out["Tests"] = Json::array();
    // Tests and findings are paired by position. With three tests and two findings, the test at t
    // = 2 gets a null pointer, and TestJson takes its status from the test itself.
    for (size_t t = 0; t < group.Tests.size(); ++t)
        tests.push_back(TestJson(group.Tests[t], finding && t < finding->Tests.size() ? &finding->Tests[t] : nullptr));
    return out;
}

}  // namespace

Json VerdictCountsJson(const VerdictCounts& counts) {
    // An array of pairs, not an object keyed by verdict, so the verdict stays a value and the
    // entries follow the order in which `counts` is walked. Empty counts give [].
    Json out = Json::array();
    for (const auto& [verdict, count] : counts) out.push_back({{"Result", JsonString(verdict)}, {"Count", count}});
    return out;
}

namespace {

// The members of one run's report: Date, Profiles and SystemInformation.
void AddReport(Json& out, const Report& report, const ScannedProfile* configured, const RunFacts& facts) {
    // ReportAsJson calls this for the document itself and RunsJson calls it for each run, so a
    // member added here shows up in both places.
    Json profiles = Json::array();
    for (const ReportProfile& profile : report.Profiles) {
        // One explanation serves the whole profile: its group findings go to the groups by index,
        // the profile's part to "explanation". GroupJson receives pointers into `finding`, which
        // lives until the end of this iteration.
        const ProfileFinding finding = ExplainProfile(profile, configured, facts);
        Json groups = Json::array();
        for (size_t g = 0; g < profile.Groups.size(); ++g)
            groups.push_back(GroupJson(profile.Groups[g], g < finding.Groups.size() ? &finding.Groups[g] : nullptr));
        profiles.push_back({{"Name", JsonString(profile.Name)}, {"Result", JsonString(profile.Result)},
                            {"explanation", ProfileFindingJson(finding)}, {"Groups", std::move(groups)}});
    }
    out["Date"] = JsonString(report.Date);
    out["Profiles"] = std::move(profiles);
    out["SystemInformation"] = JsonString(report.SystemInformation);
}

Json RunsJson(const JudgedSeries& series, const ScannedProfile* configured, const RunFacts& facts) {
    Json runs = Json::array();
    for (size_t i = 0; i < series.Reports.size(); ++i) {
        Json run = Json::object();
        // Results are matched to reports by index; a run beyond the last result has neither
        // "ResultName" nor "ResultMask".
        if (i < series.Results.size()) {
            run["ResultName"] = JsonString(series.Results[i].Name);
            run["ResultMask"] = series.Results[i].Mask;
        }
        AddReport(run, series.Reports[i], configured, facts);
        runs.push_back(std::move(run));
    }
    return runs;
}

Json JudgedJson(const JudgedResult& judged) {
    return {{"Name", JsonString(judged.Name)},
            {"Level", JsonString(judged.Level)},
            {"Mask", judged.Mask},
            {"Count", judged.Count},
            {"Runs", judged.Runs}};
}

Json MarginsJson(const std::vector<Margin>& margins) {
    Json out = Json::array();
    for (const Margin& margin : margins) {
        Json item = PassJson(margin.GroupIndex, margin.GroupType, margin.AdapterId);
        item["Name"] = JsonString(margin.Name);
        item["Value"] = JsonNumber(margin.Value);
        item["Level"] = JsonString(margin.Level);
        item["Edge"] = {{"Bound", JsonString(margin.Bound)},
                        {"Level", JsonString(margin.EdgeLevel)},
                        {"Value", JsonNumber(margin.Edge)}};
        item["Ratio"] = JsonNumber(margin.Ratio);
        // The two members are null together: Steadiness is asked only when the margin has a
        // variation.
        item["CoefficientOfVariation"] = margin.Variation ? JsonNumber(*margin.Variation) : Json(nullptr);
        item["Verdict"] = margin.Variation ? JsonString(Steadiness(margin)) : Json(nullptr);
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace

std::string ReportAsJson(const Report& report, const RepeatSummary* repeat, const ScannedProfile* configured,
                         const RunFacts& facts, const RunContext* context, bool compact, const JudgedSeries* series) {
    // "Format" and "Version" are added first so that they open the document. Each null pointer
    // leaves out its part.
    Json document = {{"Format", "qorvane-report"}, {"Version", ReportJsonVersion}};
    AddReport(document, report, configured, facts);
    if (series && series->Judged) document["Result"] = JudgedJson(*series->Judged);
    if (repeat) document["Repeat"] = RepeatJson(*repeat);
    // A series of one report adds no "Runs". "Margins" depends on `series` alone, so it can be an
    // empty array.
    if (series && series->Reports.size() > 1) document["Runs"] = RunsJson(*series, configured, facts);
    if (series) document["Margins"] = MarginsJson(series->Margins);
    if (context) document["context"] = ContextJson(*context);
    // JsonDocumentText and not dump(): the numbers sit in the tree as binary values, and that
    // function puts their digits into the text. It takes `indented`, hence the negated `compact`.
    return JsonDocumentText(document, !compact) + "\n";
}

}  // namespace QorvaneCli
