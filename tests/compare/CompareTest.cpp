// Made-up reports with known differences, read as the command reads them and compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "compare/Compare.h"
#include "compare/CompareInput.h"
#include "compare/CompareOutput.h"
#include "read/JsonReader.h"

using namespace QorvaneCli;

namespace {

// One test of a made-up report. The defaults let a row of a table name only what matters to it.
// Empty Values stand for a test that has no value at all, which differs from values of 0.
struct Made {
    Made(std::string name, std::vector<double> values, std::string result = "Low", std::string group = "System",
         std::string adapter = "", std::string description = "", std::string status = "")
        : Name(std::move(name)), Values(std::move(values)), Result(std::move(result)), Group(std::move(group)),
          Adapter(std::move(adapter)), Description(std::move(description)), Status(std::move(status)) {}
    std::string Name;
    std::vector<double> Values;  // one per run
    std::string Result, Group, Adapter;  // Adapter: the adapter pass's description
    std::string Description, Status;
};

// Both sides use these defaults unless a row says otherwise, so they look like the same machine
// with the same profile and give rise to no note.
struct Machine {
    std::string Profile = "Host", Processor = "Example CPU", Memory = "16.0 GiB";
    std::vector<std::pair<std::string, std::string>> Adapters;  // description, driver version
};

// 17 significant digits bring a double back exactly, so the values read from the JSON equal the
// ones put in, ties between the sides included. The value must be finite: JSON has no form for NaN
// or infinity.
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The JSON this command writes for such runs: the last run's report and, from two runs on, the
// values of every run under "Repeat". Fields it does not read are there too, as added ones.
std::string ReportJson(const std::vector<Made>& tests, const Machine& machine = {}) {
    std::vector<std::pair<std::string, std::string>> groups;  // type, adapter
    // Opens a new group whenever type or adapter changes from one test to the next. Tests of one
    // group must therefore stand together in the list: with a group split in two, the loop below
    // would write all its tests into both parts.
    for (const Made& test : tests)
        if (groups.empty() || groups.back() != std::pair{test.Group, test.Adapter}) groups.push_back({test.Group, test.Adapter});
    size_t runs = 1;
    // The longest list sets the number of runs. A test with fewer values keeps its shorter list,
    // and a report without any values still counts as one run.
    for (const Made& test : tests) runs = std::max(runs, test.Values.size());
    std::string json = "{\"Format\": \"qorvane-report\", \"Version\": 1, \"Date\": \"2026-12-25T12:00:00Z\", "
                       "\"context\": {\"load\": [1.5, 2.0], \"added\": true}, \"Profiles\": [{\"Name\": \"" +
                       machine.Profile + "\", \"Result\": \"Low\", \"Groups\": [";
    std::string repeat;
    for (size_t g = 0; g < groups.size(); ++g) {
        json += std::string(g ? "," : "") + "{\"Result\": \"Low\", \"Type\": \"" + groups[g].first + "\"" +
                (groups[g].second.empty() ? "" : ", \"Id\": \"" + std::to_string(g) + "\", \"Description\": \"" + groups[g].second + "\"") +
                ", \"Duration\": 1.0, \"Tests\": [";
        bool first = true;
        for (const Made& test : tests) {
            if (std::pair{test.Group, test.Adapter} != groups[g]) continue;
            // Names and descriptions go in unescaped, so they must hold no double quote or
            // backslash. RawResult is the last run's value, or null where nothing was measured.
            json += std::string(first ? "" : ",") + "{\"Result\": \"" + test.Result + "\", \"Name\": \"" + test.Name + "\"" +
                    (test.Description.empty() ? "" : ", \"Description\": \"" + test.Description + "\"") +
                    (test.Status.empty() ? "" : ", \"status\": \"" + test.Status + "\"") +
                    ", \"Unit\": {\"Kind\": 3, \"Text\": \"Ops/sec\"}, \"RawResult\": " +
                    (test.Values.empty() ? "null" : Number(test.Values.back())) + ", \"Duration\": 0.5, \"Samples\": []}";
            first = false;
            // The entry points to its group by position, which is why `g` must be the index in
            // "Groups". A test without values gets no entry.
            if (runs > 1 && !test.Values.empty()) {
                repeat += std::string(repeat.empty() ? "" : ",") + "{\"GroupIndex\": " + std::to_string(g) + ", \"Type\": \"" +
                          test.Group + "\", \"Name\": \"" + test.Name + "\", \"Values\": [";
                for (size_t i = 0; i < test.Values.size(); ++i) {
                    if (i) repeat += ',';
                    repeat += Number(test.Values[i]);
                }
                // The summary figures are zeros on purpose. The tests expect real medians and
                // ratios, so the comparison can only get them from "Values".
                repeat += "], \"Median\": 0, \"Min\": 0, \"Max\": 0, \"CoefficientOfVariation\": 0, \"Unstable\": false}";
            }
        }
        json += "]}";
    }
    // The doubled backslash puts the JSON escape \n into the text, and the JSON reader turns it
    // into a line break. Processor, memory and drivers are known to the comparison only from these
    // lines. The byte count stays the same for any Memory, since the expected notes quote the text
    // before it.
    std::string identity = "SystemInfo:\\n     Processor Name: " + machine.Processor + "\\nTotalPhysicalMemory: " + machine.Memory +
                           " (17179869184 Bytes)\\n       Num Adapters: " + std::to_string(machine.Adapters.size()) + "\\n";
    for (size_t i = 0; i < machine.Adapters.size(); ++i)
        identity += "             Adapter#: " + std::to_string(i) + "\\n          Description: " + machine.Adapters[i].first +
                    "\\n       Driver Version: " + machine.Adapters[i].second + "\\n";
    json += "]}], \"SystemInformation\": \"" + identity + "\"";
    if (runs > 1) json += ", \"Repeat\": {\"Runs\": " + std::to_string(runs) + ", \"UnstableAbove\": 0.03, \"Tests\": [" + repeat + "]}";
    return json + "}";
}

// EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed read
// the test therefore goes on with whatever the side holds, and later failures may just follow from
// this one.
Side Read(const std::string& json, const std::string& label) {
    Side side;
    std::string error;
    EXPECT_TRUE(ReadSide(json, label, side, error)) << error;
    return side;
}

// Runs around `centre` with a spread of about `spread` (a fraction), the same pattern each time.
std::vector<double> Runs(double centre, double spread, size_t count = 5) {
    // The first three and the first five factors are symmetric, so median and mean are the centre
    // itself. Runs(100, 0.01) gives 100, 99, 101, 99.5 and 100.5, with a sample deviation of 0.79.
    // Beyond nine values the pattern starts again, which brings ties.
    static const double pattern[] = {0.0, -1.0, 1.0, -0.5, 0.5, -0.8, 0.8, 0.2, -0.2};
    std::vector<double> values;
    for (size_t i = 0; i < count; ++i) values.push_back(centre * (1 + spread * pattern[i % 9]));
    return values;
}

// Returns the first test of that name, whatever its group, or null. Where a name occurs twice, as
// with an adapter on one side only, the pair that was compared has to come before the test that
// has no partner.
const ComparedTest* Find(const Comparison& comparison, const std::string& name) {
    for (const ComparedTest& test : comparison.Tests)
        if (test.Name == name) return &test;
    return nullptr;
}

TEST(Compare, KnownDifferencesGetTheirVerdicts) {
    // Each row is a pair of reports and what must come of them. With five runs on both sides the U
    // test decides; three runs on either side lead to the noise rule; one run on either side
    // allows no verdict, not even for 100 against 50.
    const struct {
        const char* Label;
        // The spread decides as much as the distance. At 1 % noise the runs around 100 and around
        // 90 do not overlap, so all 25 pairs favour A. At 30 % they range from 70 to 130 and from
        // 63 to 117, and only 15 of the 25 pairs do.
        std::vector<Made> A, B;
        Machine MachineA, MachineB;
        // In the bimodal row the medians are 50 and 40, yet a run of B beats a run of A in 456 of
        // the 625 pairs: 13 × 12 for the forties over the ones, and 12 × 25 for the hundreds. The
        // expected outcome is a change without direction.
        std::map<std::string, Change> Expected;
        // Left empty or partial where the basis is not the point of the row. A name given here
        // must be in Expected as well, because the check below uses the result of Find without
        // testing it.
        std::map<std::string, Basis> Bases;
        std::vector<std::string> Notes;  // each a fragment of one note, in order
        // The geometric mean covers the changed tests of one direction. For ratios 0.9, 0.8 and
        // 0.5 it is the cube root of 0.36, which is 0.711. A ratio is turned round where lower is
        // better: 0.5 against 1.0 in DrawBundlePerformance counts as 0.500, so below 1 means
        // slower there too.
        std::string Overall;             // a fragment of the overall line
    } cases[] = {
        {"equal, five runs each",
         {{"CPUPerformance", Runs(100, 0.01)}, {"StorageSpeed", Runs(2e9, 0.05)}},
         {{"CPUPerformance", Runs(100, 0.01)}, {"StorageSpeed", Runs(2e9, 0.05)}},
         {}, {},
         {{"CPUPerformance", Change::WithinNoise}, {"StorageSpeed", Change::WithinNoise}},
         {{"CPUPerformance", Basis::UTest}},
         {}, "no real change"},
        {"10 % slower, small noise",
         {{"CPUPerformance", Runs(100, 0.01)}}, {{"CPUPerformance", Runs(90, 0.01)}}, {}, {},
         {{"CPUPerformance", Change::Slower}}, {{"CPUPerformance", Basis::UTest}}, {}, "1 test changed for real: 1 slower"},
        {"10 % slower, large noise",
         {{"CPUPerformance", Runs(100, 0.3)}}, {{"CPUPerformance", Runs(90, 0.3)}}, {}, {},
         {{"CPUPerformance", Change::WithinNoise}}, {{"CPUPerformance", Basis::UTest}}, {}, "no real change"},
        {"10 % faster, small noise",
         {{"CPUPerformance", Runs(100, 0.01)}}, {{"CPUPerformance", Runs(110, 0.01)}}, {}, {},
         {{"CPUPerformance", Change::Faster}}, {}, {}, "0 slower, 1 faster"},
        {"three runs: the noise rule",
         {{"Small", Runs(100, 0.01, 3)}, {"Large", Runs(100, 0.2, 3)}},
         {{"Small", Runs(90, 0.01, 3)}, {"Large", Runs(90, 0.2, 3)}}, {}, {},
         {{"Small", Change::Slower}, {"Large", Change::WithinNoise}},
         {{"Small", Basis::NoiseRule}, {"Large", Basis::NoiseRule}}, {}, "1 test changed"},
        {"five runs against three: the noise rule",
         {{"CPUPerformance", Runs(100, 0.01, 5)}}, {{"CPUPerformance", Runs(90, 0.01, 3)}}, {}, {},
         {{"CPUPerformance", Change::Slower}}, {{"CPUPerformance", Basis::NoiseRule}}, {}, "1 slower"},
        {"single runs: never significant",
         {{"CPUPerformance", {100}}, {"StorageSpeed", {100}}}, {{"CPUPerformance", {50}}, {"StorageSpeed", Runs(100, 0.01)}}, {}, {},
         {{"CPUPerformance", Change::NoNoiseEstimate}, {"StorageSpeed", Change::NoNoiseEstimate}},
         {{"CPUPerformance", Basis::None}}, {}, "no noise estimate"},
        {"tests on one side only",
         {{"CPUPerformance", Runs(100, 0.01)}, {"OnlyHere", Runs(5, 0.01)}},
         {{"CPUPerformance", Runs(100, 0.01)}, {"OnlyThere", Runs(5, 0.01)}}, {}, {},
         {{"CPUPerformance", Change::WithinNoise}, {"OnlyHere", Change::OnlyInA}, {"OnlyThere", Change::OnlyInB}}, {},
         {"tests on one side only: 1 only in A, 1 only in B"}, "no real change"},
        {"one side Unsupported: nothing measured in B",
         {{"CPUPerformance", Runs(100, 0.01)}, {"StorageSpeed", Runs(100, 0.01)}},
         {{"CPUPerformance", {0, 0, 0, 0, 0}, "Unsupported"}, {"StorageSpeed", Runs(80, 0.01)}}, {}, {},
         {{"CPUPerformance", Change::Slower}, {"StorageSpeed", Change::Slower}}, {}, {},
         "2 tests changed for real: 2 slower (geometric mean of their ratios 0.800), 0 faster"},  // a ratio of 0 stays out
        {"no value and a failed output check",
         {{"PixelFillRate", Runs(100, 0.01), "Low", "D3DAdapter", "GPU"}, {"TextureFetchRate", Runs(100, 0.01), "Low", "D3DAdapter", "GPU"}},
         {{"PixelFillRate", {}, "Unsupported", "D3DAdapter", "GPU"},
          {"TextureFetchRate", {0, 0, 0, 0, 0}, "Unsupported", "D3DAdapter", "GPU",
           "The draws' output does not match what they must produce: texel (1, 1) expected 1,2,3,4, read 0,0,0,0.",
           "output check failed"}},
         {}, {},
         {{"PixelFillRate", Change::NotMeasured}, {"TextureFetchRate", Change::NotMeasured}}, {}, {},
         "nothing to compare"},
        {"DrawBundlePerformance is better lower",
         {{"DrawBundlePerformance", Runs(0.5, 0.01), "Low", "D3DAdapter", "GPU"}},
         {{"DrawBundlePerformance", Runs(1.0, 0.01), "Low", "D3DAdapter", "GPU"}}, {}, {},
         {{"DrawBundlePerformance", Change::Slower}}, {}, {}, "1 slower (geometric mean of their ratios 0.500)"},
        {"geometric mean of the changed tests only",
         {{"A1", Runs(100, 0.01)}, {"A2", Runs(100, 0.01)}, {"A3", Runs(100, 0.2)}},
         {{"A1", Runs(90, 0.01)}, {"A2", Runs(80, 0.01)}, {"A3", Runs(50, 0.2)}}, {}, {},
         {{"A1", Change::Slower}, {"A2", Change::Slower}, {"A3", Change::Slower}}, {}, {},
         "3 tests changed for real: 3 slower (geometric mean of their ratios 0.711), 0 faster"},
        {"slower and faster tests are summed up apart",
         {{"A1", Runs(100, 0.01)}, {"A2", Runs(100, 0.01)}}, {{"A1", Runs(50, 0.01)}, {"A2", Runs(200, 0.01)}}, {}, {},
         {{"A1", Change::Slower}, {"A2", Change::Faster}}, {}, {},
         "2 tests changed for real: 1 slower (geometric mean of their ratios 0.500), 1 faster (geometric mean of their ratios 2.000)"},
        // Medians say B is lower, the ranks that B is mostly higher: a real difference with no one direction.
        {"bimodal runs: medians and ranks disagree",
         {{"CPUPerformance", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 50, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}}},
         {{"CPUPerformance", {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}}},
         {}, {}, {{"CPUPerformance", Change::NoDirection}}, {{"CPUPerformance", Basis::UTest}}, {},
         "1 test changed for real: 0 slower, 0 faster, 1 with no one direction"},
        // A mean of 0 with spread leaves the noise rule without a threshold, whichever side has it.
        {"no threshold in A", {{"Z", {-1, 1, 0}}}, {{"Z", {5, 6, 5.5}}}, {}, {}, {{"Z", Change::WithinNoise}}, {}, {}, "no real change"},
        {"no threshold in B", {{"Z", {5, 6, 5.5}}}, {{"Z", {-1, 1, 0}}}, {}, {}, {{"Z", Change::WithinNoise}}, {}, {}, "no real change"},
        {"different profiles, machines and drivers",
         {{"CPUPerformance", Runs(100, 0.01)}, {"PixelFillRate", Runs(100, 0.01), "Low", "D3DAdapter", "GPU one"}},
         {{"CPUPerformance", Runs(100, 0.01)}, {"PixelFillRate", Runs(100, 0.01), "Low", "D3DAdapter", "GPU one"}},
         {"Default", "Example CPU", "16.0 GiB", {{"GPU one", "1.0"}}},
         {"Host", "Other CPU", "32.0 GiB", {{"GPU one", "2.0"}}},
         {{"CPUPerformance", Change::WithinNoise}, {"PixelFillRate", Change::WithinNoise}}, {},
         {"different profiles: A ran \"Default\", B \"Host\"", "different machines: A has \"Example CPU\" with 16.0 GiB, B \"Other CPU\" with 32.0 GiB",
          "the driver of \"GPU one\" differs: A 1.0, B 2.0"},
         "no real change"},
        {"different adapters are compared in order",
         {{"PixelFillRate", Runs(100, 0.01), "Low", "D3DAdapter", "GPU one"}},
         {{"PixelFillRate", Runs(200, 0.01), "Low", "D3DAdapter", "GPU two"}}, {}, {},
         {{"PixelFillRate", Change::Faster}}, {},
         {"different adapters: A measured \"GPU one\", B \"GPU two\"; compared with each other as the 1st D3DAdapter pass"},
         "1 faster"},
        {"an adapter on one side only",
         {{"PixelFillRate", Runs(100, 0.01), "Low", "D3DAdapter", "GPU one"}},
         {{"PixelFillRate", Runs(100, 0.01), "Low", "D3DAdapter", "GPU one"},
          {"PixelFillRate", Runs(100, 0.01), "Low", "OtherAdapterGroup", "GPU two"}}, {}, {},
         {{"PixelFillRate", Change::WithinNoise}}, {}, {"1 only in B"}, "no real change"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Label);
        // Both sides take the whole way through JSON text and ReadSide, so a row fails as well
        // when the reader loses a value, a status or a line of the system information.
        const Comparison comparison = CompareSides(Read(ReportJson(row.A, row.MachineA), "a.json"), Read(ReportJson(row.B, row.MachineB), "b.json"));
        for (const auto& [name, change] : row.Expected) {
            const ComparedTest* test = Find(comparison, name);
            ASSERT_NE(test, nullptr) << name;
            // Compares the words instead of the enum values, so that a failure shows readable
            // verdicts.
            EXPECT_EQ(ChangeText(test->Outcome), std::string(ChangeText(change))) << name << ": " << ComparisonAsText(comparison);
        }
        for (const auto& [name, basis] : row.Bases) EXPECT_EQ(static_cast<int>(Find(comparison, name)->Test), static_cast<int>(basis)) << name;
        // The exact number matters: a note nobody expected fails the row. ASSERT also keeps the
        // loop below from indexing past the end of Notes.
        ASSERT_EQ(comparison.Notes.size(), row.Notes.size()) << ComparisonAsText(comparison);
        for (size_t i = 0; i < row.Notes.size(); ++i)
            EXPECT_NE(comparison.Notes[i].find(row.Notes[i]), std::string::npos) << comparison.Notes[i];
        EXPECT_NE(OverallText(comparison).find(row.Overall), std::string::npos) << OverallText(comparison);
        // Changed tests come first.
        bool unchangedSeen = false;
        // The flag stays set from the first unchanged test on, so any changed test after it is out
        // of order.
        for (const ComparedTest& test : comparison.Tests) {
            EXPECT_FALSE(unchangedSeen && Changed(test.Outcome)) << test.Name;
            unchangedSeen |= !Changed(test.Outcome);
        }
    }
}

// Follows one clear change, 100 against 90 at 1 % noise, through the figures of the comparison and
// then through its JSON, Markdown and text output.
TEST(Compare, FiguresOfAChangedTest) {
    const Comparison comparison =
        CompareSides(Read(ReportJson({{"CPUPerformance", Runs(100, 0.01)}}), "a"), Read(ReportJson({{"CPUPerformance", Runs(90, 0.01)}}), "b"));
    const ComparedTest& test = comparison.Tests.front();
    EXPECT_DOUBLE_EQ(test.A.Median, 100);
    EXPECT_DOUBLE_EQ(test.B.Median, 90);
    // B over A, as higher is better for this test: 90 / 100.
    EXPECT_DOUBLE_EQ(test.Ratio, 0.9);
    // Ten values can be split into two groups of five in 252 ways. Only the two extreme splits
    // separate the sides completely, as here, so the two-sided p is 2 / 252, about 0.0079; the
    // text output rounds it to 0.008.
    EXPECT_NEAR(test.P, 2.0 / 252, 1e-12);
    EXPECT_EQ(comparison.RunsA, 5u);
    // Both sides have the verdict "Low", so it is given once.
    EXPECT_EQ(VerdictsText(test), "Low");
    EXPECT_EQ(MedianText(3, test.B), "90.00 Ops/sec \u00b10.8 %");
    ASSERT_EQ(comparison.Groups.size(), 1u);
    EXPECT_NEAR(comparison.Groups[0].SlowerGeometricMean, 0.9, 1e-12);
    // With no faster test there is nothing to average, and the mean is NaN rather than 0 or 1.
    EXPECT_TRUE(std::isnan(comparison.Groups[0].FasterGeometricMean));

    // The JSON and Markdown carry the same verdict; the JSON reads back.
    JsonValue json;
    JsonError error;
    ASSERT_TRUE(ParseJson(ComparisonAsJson(comparison), json, error)) << error.Text();
    EXPECT_EQ(json.Find("Format")->Text, "qorvane-compare");
    const JsonValue& row = json.Find("Tests")->Items.at(0);
    EXPECT_EQ(row.Find("Change")->Text, "slower");
    EXPECT_EQ(row.Find("Basis")->Text, "u-test");
    EXPECT_EQ(row.Find("U")->Number, 25);  // every value of A above every value of B
    // The p-value was counted from the possible splits and not approximated, which is what makes 2
    // / 252 hold above.
    EXPECT_TRUE(row.Find("PExact")->Boolean);
    EXPECT_EQ(row.Find("A")->Find("Values")->Items.size(), 5u);
    EXPECT_NE(ComparisonAsMarkdown(comparison).find("| **slower** |"), std::string::npos);
    const std::string text = ComparisonAsText(comparison);
    // Checks the whole row at once, with the columns, their order and the two blanks between them;
    // a change of layout has to be followed here.
    EXPECT_NE(text.find("CPUPerformance  System  100.00 Ops/sec \u00b10.8 %  90.00 Ops/sec \u00b10.8 %  0.900  p 0.008  slower"),
              std::string::npos)
        << text;
}

TEST(Compare, InputsThatAreNoReportsAreRefused) {
    // Every kind of input that ReadSide must turn down, from no bytes at all to a report with one
    // field of the wrong type. The messages are fragments, except that each has to name what is
    // wrong closely enough to find it, by line and column or by the path of the field.
    const struct {
        const char* Label;
        std::string Bytes;
        const char* Message;
    } cases[] = {
        {"empty", "", "holds no Qorvane report (neither its XML nor the JSON of one)"},
        {"plain text", "hello", "holds no Qorvane report (neither its XML nor the JSON of one)"},
        {"foreign XML", "<?xml version=\"1.0\"?><Configuration/>", "holds no Qorvane report"},
        {"broken JSON", "{\"Format\": \"qorvane-report\",\n \"Version\": }", "is not valid JSON (line 2, column 13: unexpected character '}')"},
        {"foreign JSON", "{\"name\": \"x\"}", "is JSON but no Qorvane report"},
        {"a comparison", "{\"Format\": \"qorvane-compare\", \"Version\": 1}", "is a comparison, not a report"},
        {"a later version", "{\"Format\": \"qorvane-report\", \"Version\": 2}", "of a version this command does not read"},
        {"no profiles", "{\"Format\": \"qorvane-report\", \"Version\": 1, \"Profiles\": []}", "Profiles is empty"},
        {"a wrong type", "{\"Format\": \"qorvane-report\", \"Version\": 1, \"Profiles\": [{\"Name\": \"Host\", \"Groups\": [{\"Type\": \"System\", \"Tests\": [{\"Name\": 5}]}]}]}",
         "Profiles[0].Groups[0].Tests[0].Name is not a string"},
    };
    for (const auto& row : cases) {
        // A new side for each row, so nothing read from one input can carry over into the next.
        Side side;
        std::string error;
        EXPECT_FALSE(ReadSide(row.Bytes, "x.json", side, error)) << row.Label;
        // rfind with position 0 can only match at the start, so this asks whether the message
        // begins with the quoted label of the input.
        EXPECT_EQ(error.rfind("'x.json' ", 0), 0u) << error;
        EXPECT_NE(error.find(row.Message), std::string::npos) << row.Label << ": " << error;
    }
}

TEST(Compare, XmlReportsAreOneRun) {
    // The XML form has no "Repeat" and no number for the unit kind, so the reader has to settle on
    // one run and work out the kind by itself.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report Date=\"2020-05-05T14:03:09Z\"><Profile Name=\"Host\" Result=\"Low\">"
        "<TestGroup Result=\"Low\" Type=\"System\" Duration=\"1.0\"><Tests>"
        "<Test Result=\"Low\" Name=\"CPUPerformance\" TextRawResult=\"10.00MVerts/sec\" RawResult=\"10000000.0\" Duration=\"1.0\"/>"
        "</Tests></TestGroup></Profile><SystemInformation>     Processor Name: Example CPU\n</SystemInformation></Report>";
    const Side side = Read(xml, "a.xml");
    // Ends the test here if the count is wrong, since the lines below index the first test.
    ASSERT_EQ(side.Tests.size(), 1u);
    EXPECT_EQ(side.Runs, 1u);
    EXPECT_EQ(side.Tests[0].UnitKind, 6);
    EXPECT_EQ(side.Tests[0].Values, std::vector<double>{1e7});
    EXPECT_EQ(side.Processor, "Example CPU");
    // Five runs in B do not make up for the single one in A: the ratio 5e6 / 1e7 = 0.5 is still
    // worked out, but no verdict is given. The two sides also show that an XML report can be
    // compared with a JSON one.
    const Comparison comparison = CompareSides(side, Read(ReportJson({{"CPUPerformance", Runs(5e6, 0.01)}}), "b.json"));
    EXPECT_EQ(comparison.Tests[0].Outcome, Change::NoNoiseEstimate);
    EXPECT_DOUBLE_EQ(comparison.Tests[0].Ratio, 0.5);
}

}  // namespace
