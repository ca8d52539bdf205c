// Reading one side of a comparison from a report this command wrote (JSON or XML).
#include "compare/CompareInput.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "read/JsonReader.h"
#include "read/ReportReader.h"
#include "text/TextUtil.h"
#include "text/UnitText.h"

namespace QorvaneCli {

bool IsOutputCheckFailure(std::string_view description) {
    return description.find("output does not match what they must produce") != std::string_view::npos;
}

namespace {

std::string Trim(std::string_view text) {
    const size_t from = text.find_first_not_of(" \t\r");
    if (from == std::string_view::npos) return {};
    const size_t to = text.find_last_not_of(" \t\r");
    return std::string(text.substr(from, to - from + 1));
}

// The machine as the identity text names it: processor, memory and each adapter's description
// and driver version ("Key: value" lines; adapters begin at "Adapter#").
void ReadIdentity(const std::string& text, Side& side) {
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        if (key == "Processor Name") side.Processor = value;
        else if (key == "TotalPhysicalMemory") side.Memory = value.substr(0, value.find(" ("));
        else if (key == "Adapter#") side.Adapters.emplace_back();
        else if (key == "Description" && !side.Adapters.empty()) side.Adapters.back().Description = value;
        else if (key == "Driver Version" && !side.Adapters.empty()) side.Adapters.back().DriverVersion = value;
    }
}

// Each group pass's place among the passes of its type, so that host groups match by order.
std::vector<size_t> Occurrences(const std::vector<std::string>& types) {
    std::map<std::string, size_t> seen;
    std::vector<size_t> out;
    for (const std::string& type : types) out.push_back(seen[type]++);
    return out;
}

bool ReadXmlSide(std::string_view bytes, Side& side, std::string& error) {
    Report report;
    if (!ReadReport(bytes, report, &error) || report.Profiles.empty()) {
        if (error.empty()) error = "holds no Qorvane report (neither its XML nor the JSON of one)";
        return false;
    }
    const ReportProfile& profile = report.Profiles.front();
    side.Profile = profile.Name;
    side.Result = profile.Result;
    side.Date = report.Date;
    ReadIdentity(report.SystemInformation, side);
    std::vector<std::string> types;
    for (const ReportGroup& group : profile.Groups) types.push_back(group.Type);
    const std::vector<size_t> occurrences = Occurrences(types);
    for (size_t g = 0; g < profile.Groups.size(); ++g) {
        const ReportGroup& group = profile.Groups[g];
        for (const ReportTest& test : group.Tests) {
            SideTest out{group.Type, occurrences[g], group.Id, group.Description, test.Name, test.Result,
                         test.Description, 0, {}, IsOutputCheckFailure(test.Description)};
            if (QuantityUnit unit; UnitOfQuantityText(test.TextRawResult, unit)) out.UnitKind = unit.Kind;
            char* end = nullptr;
            const double value = std::strtod(test.RawResult.c_str(), &end);
            if (!test.RawResult.empty() && end && *end == 0 && std::isfinite(value)) out.Values.push_back(value);
            side.Tests.push_back(std::move(out));
        }
    }
    return true;
}

// Reading the JSON: a field of the wrong type is named by its path.
class JsonSide {
public:
    std::string Error;

    const JsonValue* Get(const JsonValue& object, const char* name, JsonValue::Kind kind, const std::string& path,
                         bool required = true) {
        const JsonValue* value = object.Find(name);
        if (!value || value->Is(JsonValue::Kind::Null)) {
            if (required && Error.empty()) Error = path + name + " is missing";
            return nullptr;
        }
        if (!value->Is(kind)) {
            if (Error.empty()) Error = path + name + " is not " + KindName(kind);
            return nullptr;
        }
        return value;
    }
    std::string Text(const JsonValue& object, const char* name, const std::string& path, bool required = true) {
        const JsonValue* value = Get(object, name, JsonValue::Kind::String, path, required);
        return value ? value->Text : std::string();
    }

private:
    static const char* KindName(JsonValue::Kind kind) {
        switch (kind) {
            case JsonValue::Kind::Array: return "an array";
            case JsonValue::Kind::Object: return "an object";
            case JsonValue::Kind::String: return "a string";
            case JsonValue::Kind::Number: return "a number";
            default: return "a value of the expected type";
        }
    }
};

bool ReadJsonSide(std::string_view bytes, Side& side, std::string& error) {
    JsonValue root;
    JsonError syntax;
    if (!ParseJson(bytes, root, syntax)) {
        error = "is not valid JSON (" + syntax.Text() + ")";
        return false;
    }
    const JsonValue* format = root.Find("Format");
    if (!format || !format->Is(JsonValue::Kind::String) || format->Text != "qorvane-report") {
        error = format && format->Text == "qorvane-compare" ? "is a comparison, not a report"
                                                            : "is JSON but no Qorvane report (no \"Format\": \"qorvane-report\")";
        return false;
    }
    const JsonValue* version = root.Find("Version");
    if (!version || !version->Is(JsonValue::Kind::Number) || version->Number != 1) {
        error = "is a Qorvane report of a version this command does not read (it reads version 1)";
        return false;
    }
    JsonSide json;
    side.Date = json.Text(root, "Date", "", false);
    const JsonValue* profiles = json.Get(root, "Profiles", JsonValue::Kind::Array, "");
    if (profiles && profiles->Items.empty()) json.Error = "Profiles is empty";
    if (!json.Error.empty()) {
        error = "is not a report of this command: " + json.Error;
        return false;
    }
    const JsonValue& profile = profiles->Items.front();
    if (!profile.Is(JsonValue::Kind::Object)) {
        error = "is not a report of this command: Profiles[0] is not an object";
        return false;
    }
    side.Profile = json.Text(profile, "Name", "Profiles[0].");
    side.Result = json.Text(profile, "Result", "Profiles[0].", false);
    ReadIdentity(json.Text(root, "SystemInformation", "", false), side);
    const JsonValue* groups = json.Get(profile, "Groups", JsonValue::Kind::Array, "Profiles[0].");

    // The values of every run, when the report comes from --repeat: by group pass and name.
    std::map<std::pair<size_t, std::string>, std::vector<double>> repeated;
    if (const JsonValue* repeat = json.Get(root, "Repeat", JsonValue::Kind::Object, "", false)) {
        if (const JsonValue* runs = json.Get(*repeat, "Runs", JsonValue::Kind::Number, "Repeat.", false))
            if (runs->Number >= 1 && runs->Number < 1e9) side.Runs = static_cast<size_t>(runs->Number);
        if (const JsonValue* tests = json.Get(*repeat, "Tests", JsonValue::Kind::Array, "Repeat.", false)) {
            for (size_t i = 0; i < tests->Items.size(); ++i) {
                const JsonValue& test = tests->Items[i];
                const std::string path = "Repeat.Tests[" + std::to_string(i) + "].";
                if (!test.Is(JsonValue::Kind::Object)) continue;
                const JsonValue* index = json.Get(test, "GroupIndex", JsonValue::Kind::Number, path);
                const std::string name = json.Text(test, "Name", path);
                const JsonValue* values = json.Get(test, "Values", JsonValue::Kind::Array, path);
                if (!index || !values || index->Number < 0 || index->Number > 1e6) continue;
                std::vector<double>& out = repeated[{static_cast<size_t>(index->Number), name}];
                for (const JsonValue& value : values->Items)
                    if (value.Is(JsonValue::Kind::Number)) out.push_back(value.Number);
            }
        }
    }

    std::vector<std::string> types;
    if (groups)
        for (const JsonValue& group : groups->Items) types.push_back(group.Is(JsonValue::Kind::Object) ? json.Text(group, "Type", "") : "");
    const std::vector<size_t> occurrences = Occurrences(types);
    for (size_t g = 0; groups && g < groups->Items.size() && json.Error.empty(); ++g) {
        const JsonValue& group = groups->Items[g];
        const std::string path = "Profiles[0].Groups[" + std::to_string(g) + "].";
        if (!group.Is(JsonValue::Kind::Object)) {
            json.Error = path.substr(0, path.size() - 1) + " is not an object";
            break;
        }
        const std::string id = json.Text(group, "Id", path, false), description = json.Text(group, "Description", path, false);
        const JsonValue* tests = json.Get(group, "Tests", JsonValue::Kind::Array, path);
        for (size_t t = 0; tests && t < tests->Items.size(); ++t) {
            const JsonValue& test = tests->Items[t];
            const std::string testPath = path + "Tests[" + std::to_string(t) + "].";
            if (!test.Is(JsonValue::Kind::Object)) {
                json.Error = testPath.substr(0, testPath.size() - 1) + " is not an object";
                break;
            }
            SideTest out{types[g], occurrences[g], id, description, json.Text(test, "Name", testPath),
                         json.Text(test, "Result", testPath, false), json.Text(test, "Description", testPath, false),
                         0, {}, false};
            out.OutputCheckFailed = json.Text(test, "status", testPath, false) == "output check failed" ||
                                    IsOutputCheckFailure(out.Description);
            if (const JsonValue* unit = json.Get(test, "Unit", JsonValue::Kind::Object, testPath, false))
                if (const JsonValue* kind = json.Get(*unit, "Kind", JsonValue::Kind::Number, testPath + "Unit.", false))
                    out.UnitKind = kind->Number >= 0 && kind->Number < 100 ? static_cast<int>(kind->Number) : 0;
            if (auto found = repeated.find({g, out.Name}); found != repeated.end()) out.Values = found->second;
            else if (const JsonValue* raw = json.Get(test, "RawResult", JsonValue::Kind::Number, testPath, false))
                out.Values.push_back(raw->Number);
            side.Tests.push_back(std::move(out));
        }
    }
    if (!json.Error.empty()) {
        error = "is not a report of this command: " + json.Error;
        return false;
    }
    if (repeated.empty()) side.Runs = 1;
    return true;
}

}  // namespace

bool ReadSide(std::string_view bytes, const std::string& label, Side& side, std::string& error) {
    side = Side{};
    side.Label = label;
    std::string_view start = bytes;
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    const size_t first = start.find_first_not_of(" \t\r\n");
    const bool json = first != std::string_view::npos && (start[first] == '{' || start[first] == '[');
    std::string problem;
    if (!(json ? ReadJsonSide(bytes, side, problem) : ReadXmlSide(bytes, side, problem))) {
        error = "'" + label + "' " + problem;
        return false;
    }
    return true;
}

}  // namespace QorvaneCli
