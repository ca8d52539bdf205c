// A saved report read back for --from: the library's XML report or this command's JSON.
#include "read/SavedReport.h"

#include "read/JsonReader.h"
#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

using Kind = JsonValue::Kind;

// A \u0000 in a JSON text would reach every output as a raw NUL byte: it shows as U+FFFD.
std::string WithoutNul(const std::string& text) {
    std::string out;
    // Going byte by byte leaves multi-byte UTF-8 intact, since no byte of such a sequence is zero.
    for (char c : text) out += c == '\0' ? std::string("\uFFFD") : std::string(1, c);
    return out;
}

// Reads the fields of the command's JSON back into the report's texts; numbers keep the
// digits they were written with, so a report read back renders as the original did.
class JsonReportReader {
public:
    // Holds the first fault found and stays set. Read reports success by this being empty, so a
    // reader that has failed once refuses whatever it reads next.
    std::string Error;

    // `whole`: the document itself, which names its format; a run inside it does not.
    bool Read(const JsonValue& root, Report& report, bool whole = true) {
        // For a run inside the document both lookups may find nothing; the tests on `whole` come
        // first, so the results are then never dereferenced.
        const JsonValue* format = root.Find("Format");
        if (whole && (!root.Is(Kind::Object) || !format || format->Text != "qorvane-report")) {
            Error = "is JSON, but no report of qorvane-profile (no \"Format\": \"qorvane-report\")";
            return false;
        }
        const JsonValue* version = root.Find("Version");
        // The version is compared as written, digit for digit, so 1 is accepted and 1.0 is not.
        if (whole && (!version || !version->Is(Kind::Number) || version->Text != std::to_string(ReportJsonVersion))) {
            Error = "holds JSON of a version this command does not read (it reads version " +
                    std::to_string(ReportJsonVersion) + ")";
            return false;
        }
        // From here on a fault does not stop the reading: the accessors record it and hand back an
        // empty value, and the result is decided once at the end. A report that failed may
        // therefore be partly filled.
        report.Date = Text(root, "Date", "");
        report.SystemInformation = Text(root, "SystemInformation", "");
        for (const JsonValue& profile : Items(root, "Profiles", "")) {
            // Braced initialisers are evaluated left to right, so the order of the calls must
            // follow the order of the struct's members, and the first fault named is the first in
            // that order. The path prefix ends up in the message, as in "Profiles[].Name is
            // missing".
            ReportProfile out{Text(profile, "Name", "Profiles[]."), Text(profile, "Result", "Profiles[]."), {}};
            for (const JsonValue& group : Items(profile, "Groups", "Profiles[].")) {
                const std::string at = "Groups[].";
                // The trailing false marks a field that may be absent and then reads as empty
                // text. Result, Type and Duration have to be there.
                ReportGroup g{Text(group, "Result", at), Text(group, "Type", at), Number(group, "Score", at, false),
                              Number(group, "TotalScore", at, false), Text(group, "Id", at, false),
                              Text(group, "Description", at, false), Number(group, "Duration", at), {}};
                for (const JsonValue& test : Items(group, "Tests", at)) {
                    const std::string t = "Tests[].";
                    // A test may lack its description, score and raw text, but RawResult and
                    // Duration are required; either may be null, which reads as "nan".
                    ReportTest r{Text(test, "Result", t),          Text(test, "Name", t),      Text(test, "Description", t, false),
                                 Number(test, "Score", t, false),  Text(test, "TextRawResult", t, false),
                                 Number(test, "RawResult", t),     Number(test, "Duration", t), {}};
                    for (const JsonValue& sample : Items(test, "Samples", t)) {
                        const std::string s = "Samples[].";
                        // Only the two numbers of a sample are required; its three texts may be
                        // absent.
                        r.Samples.push_back({Text(sample, "Parameter", s, false), Number(sample, "Duration", s),
                                             Text(sample, "TextValue", s, false), Number(sample, "Value", s),
                                             Text(sample, "Name", s, false)});
                    }
                    // Each level is moved into its parent only after its own children are in,
                    // because the local object is empty of use after the move.
                    g.Tests.push_back(std::move(r));
                }
                out.Groups.push_back(std::move(g));
            }
            report.Profiles.push_back(std::move(out));
        }
        return Error.empty();
    }

    // Unlike Read, this never records a fault: an entry that is absent or of the wrong type leaves
    // an empty text or the field's default, so a damaged context does not cost the user the
    // report. Expects a freshly made context, since the driver stack, labels and warnings are
    // appended.
    void ReadContext(const JsonValue& object, RunContext& context) {
        const auto text = [&](const JsonValue* parent, const char* name) {
            const JsonValue* value = parent ? parent->Find(name) : nullptr;
            return value && value->Is(Kind::String) ? WithoutNul(value->Text) : std::string();
        };
        // Writes the field only for a number that is not negative, so without "repeat" the count
        // stays at its default of 1. The cast takes the field's own type and drops a fraction.
        const auto count = [&](const char* name, auto& field) {
            if (const JsonValue* value = object.Find(name); value && value->Is(Kind::Number) && value->Number >= 0)
                field = static_cast<std::decay_t<decltype(field)>>(value->Number);
        };
        // Assigned even when nothing was saved: the field starts out as the version of the running
        // command, which must not pass for the one that made the report.
        context.CommandVersion = text(object.Find("command"), "version");
        context.LibraryVersion = text(object.Find("library"), "version");
        context.LibraryFile = text(object.Find("library"), "file");
        context.OperatingSystem = text(object.Find("os"), "name");
        context.Kernel = text(object.Find("os"), "kernel");
        if (const JsonValue* stack = object.Find("driverStack"); stack && stack->Is(Kind::Array))
            for (const JsonValue& entry : stack->Items) context.DriverStack.emplace_back(text(&entry, "component"), text(&entry, "version"));
        count("logicalProcessors", context.LogicalProcessors);
        // Each reading is set on its own, so a report with only "before" leaves LoadAfter empty
        // and ContextLines prints it as "unknown".
        if (const JsonValue* load = object.Find("loadAverage"))
            for (const auto& [name, field] : {std::pair{"before", &context.LoadBefore}, std::pair{"after", &context.LoadAfter}})
                if (const JsonValue* value = load->Find(name); value && value->Is(Kind::Number)) *field = value->Number;
        context.StartTime = text(&object, "startTime");
        count("repeat", context.Repeat);
        count("warmup", context.Warmup);
        context.HostName = text(&object, "hostName");
        if (const JsonValue* labels = object.Find("labels"); labels && labels->Is(Kind::Object))
            for (const auto& [key, value] : labels->Members)
                if (value.Is(Kind::String)) context.Labels.emplace_back(WithoutNul(key), WithoutNul(value.Text));
        if (const JsonValue* processors = object.Find("processors"); processors && processors->Is(Kind::Object)) {
            // Creating the value here means that an empty "processors" object still counts as
            // known, with 0 usable processors and no quota.
            ProcessorConditions& out = context.Processors.emplace();
            const auto number = [&](const char* name) -> std::optional<double> {
                const JsonValue* value = processors->Find(name);
                if (value && value->Is(Kind::Number)) return value->Number;
                return std::nullopt;
            };
            out.Usable = static_cast<unsigned>(number("usable").value_or(0));
            out.Affinity = static_cast<unsigned>(number("affinity").value_or(0));
            out.CpuQuota = number("cpuQuota");
        }
        if (const JsonValue* storage = object.Find("storage"); storage && storage->Is(Kind::Object)) {
            StorageConditions& out = context.Storage.emplace();
            out.Path = text(storage, "path");
            out.FileSystem = text(storage, "fileSystem");
            const JsonValue* backed = storage->Find("memoryBacked");
            // Anything but a JSON true reads as not memory-backed.
            out.MemoryBacked = backed && backed->Is(Kind::Boolean) && backed->Boolean;
        }
        // The load's warning follows from the figures above; the others are kept as they were.
        const std::string load = LoadWarning(context);
        // ContextWarnings computes the load warning again, so the saved copy is left out or it
        // would show twice. This has to come after the load and the processor count are read, as
        // LoadWarning builds the text to compare from them.
        if (const JsonValue* warnings = object.Find("warnings"); warnings && warnings->Is(Kind::Array))
            for (const JsonValue& warning : warnings->Items)
                if (warning.Is(Kind::String) && warning.Text != load) context.Warnings.push_back(WithoutNul(warning.Text));
    }

    // A result record: Name and Mask (of "Result") or ResultName and ResultMask (of a run).
    static bool ReadRecord(const JsonValue& object, const char* name, const char* mask, RunResult& out) {
        // The range is tested before the cast because converting a double that does not fit into
        // uint32_t is undefined. On false `out` is left as it was.
        const JsonValue* text = object.Find(name);
        const JsonValue* bits = object.Find(mask);
        if (!text || !text->Is(Kind::String) || !bits || !bits->Is(Kind::Number) || bits->Number < 0 || bits->Number > 0xFFFFFFFFu)
            return false;
        out = {static_cast<uint32_t>(bits->Number), text->Text};
        return true;
    }

private:
    // Finds a member and checks its kind, returning null when there is no usable value. A null
    // member counts as absent, except where a number is wanted: there it is returned, and Number
    // turns it into "nan". An optional field may be absent, but one of the wrong type is still a
    // fault.
    const JsonValue* Field(const JsonValue& object, const char* name, Kind kind, const std::string& path, bool required) {
        const JsonValue* value = object.Find(name);
        if (!value || (value->Is(Kind::Null) && kind != Kind::Number)) {
            if (required) Fault(path + name + " is missing");
            return nullptr;
        }
        if (!value->Is(kind) && !(kind == Kind::Number && value->Is(Kind::Null))) {
            Fault(path + name + " has the wrong type");
            return nullptr;
        }
        return value;
    }
    std::string Text(const JsonValue& object, const char* name, const std::string& path, bool required = true) {
        const JsonValue* value = Field(object, name, Kind::String, path, required);
        return value ? WithoutNul(value->Text) : std::string();
    }
    // null stands for a value the report printed but JSON cannot carry.
    std::string Number(const JsonValue& object, const char* name, const std::string& path, bool required = true) {
        const JsonValue* value = Field(object, name, Kind::Number, path, required);
        if (!value) return {};
        return value->Is(Kind::Null) ? "nan" : value->Text;
    }
    // Returns a reference into the parsed tree, or to a shared empty list when the array is
    // missing or of the wrong type. The caller's loop then runs zero times while the fault is
    // already recorded. The tree has to outlive the reference.
    const std::vector<JsonValue>& Items(const JsonValue& object, const char* name, const std::string& path) {
        static const std::vector<JsonValue> none;
        const JsonValue* value = Field(object, name, Kind::Array, path, true);
        return value ? value->Items : none;
    }
    // Later faults are dropped, so the message names the first problem met in reading order.
    void Fault(const std::string& message) {
        if (Error.empty()) Error = "holds JSON that is no complete report: " + message;
    }
};

// Decides by the first character after an optional byte order mark and white space. Only an object
// counts: a text starting with '[' or an empty one is handed to the XML reader instead.
bool LooksLikeJson(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '{';
}

}  // namespace

// Chooses the format, reads the judged report, then the context and, if asked, the single runs.
// The return value decides whether the outputs count: on false they may hold what was read before
// the fault.
bool ReadSavedReport(std::string_view bytes, Report& report, std::optional<RunContext>& context, std::string& error,
                     RunSeries* series) {
    // The outputs are cleared first, so nothing from an earlier call survives on any path.
    report = Report{};
    context.reset();
    if (series) *series = RunSeries{};
    if (!LooksLikeJson(bytes)) {
        if (ReadReport(bytes, report, &error)) {
            // A saved XML report becomes a series of one with no result record, and the context
            // stays unset because only the JSON carries one.
            if (series) series->Reports.push_back(report);
            return true;
        }
        if (error.empty()) error = "holds no Qorvane report";
        return false;
    }
    JsonValue root;
    JsonError parseError;
    if (!ParseJson(bytes, root, parseError)) {
        error = "is not valid JSON: " + parseError.Text();
        return false;
    }
    // One reader serves the root and every run. That works because the root must succeed before
    // the runs are read, so Error is still empty when the first of them starts.
    JsonReportReader reader;
    if (!reader.Read(root, report)) {
        error = reader.Error;
        return false;
    }
    // The context is optional: if it is missing or not an object the report is still accepted and
    // `context` stays empty.
    if (const JsonValue* saved = root.Find("context"); saved && saved->Is(Kind::Object)) {
        context.emplace();
        reader.ReadContext(*saved, *context);
    }
    // Without `series` the runs are not looked at, so a fault inside them goes unreported.
    if (!series) return true;
    // Every run of a repeat; their records only when every run has one.
    if (const JsonValue* runs = root.Find("Runs"); runs && runs->Is(Kind::Array) && !runs->Items.empty()) {
        bool records = true;
        for (const JsonValue& run : runs->Items) {
            Report one;
            if (!run.Is(Kind::Object) || !reader.Read(run, one, false)) {
                // A run that is not an object never reaches the reader, which leaves Error empty;
                // the general message covers that case.
                error = reader.Error.empty() ? "holds JSON that is no complete report: Runs[] is no report" : reader.Error;
                return false;
            }
            series->Reports.push_back(std::move(one));
            RunResult record;
            records = records && JsonReportReader::ReadRecord(run, "ResultName", "ResultMask", record);
            // Pushed even when no record was read, which keeps Results in step with Reports by
            // index. Once one run lacks a record, `records` stays false and the whole list is
            // cleared after the loop.
            series->Results.push_back(record);
        }
        if (!records) series->Results.clear();
    } else {
        // Without runs, or with an empty list of them, the series is the report itself. A missing
        // or unusable "Result" just leaves the records empty.
        series->Reports.push_back(report);
        RunResult record;
        if (const JsonValue* result = root.Find("Result"); result && JsonReportReader::ReadRecord(*result, "Name", "Mask", record))
            series->Results.push_back(record);
    }
    return true;
}

}  // namespace QorvaneCli
