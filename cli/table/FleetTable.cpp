// The fleet table built from saved runs: columns, rows per profile, and what differs between runs.
#include "table/FleetTable.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "explain/Judgement.h"
#include "text/Quantities.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

// Condenses saved runs into digests and lays the digests out side by side as tables.
// FleetBuilder::Add reduces a run, or the repeated runs of a report, to a FleetRun plus a cell for
// each group and test, and appends that to Digests. Build changes nothing in the builder: it
// orders the digests into columns, gives them headings, splits them into a section per profile and
// lines up their cells by group and test name. Cells stay empty where a run has no such row, and
// those gaps are what the notes on differing configurations are made from. Runs must be added
// before Build is called, as it sees just the digests collected so far.
constexpr size_t NamesListed = 5;  // a difference names this many runs, then counts the rest

// A path that ends in a separator has an empty last component; the whole path is returned then, so
// a column heading made from it is not blank.
std::string FileName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

// The pointer leads into the run's own labels and lasts as long as they do. Null means the key is
// absent, which callers can tell from a label whose value is empty. With a repeated key the first
// entry wins.
const std::string* LabelOf(const FleetRun& run, const std::string& key) {
    for (const auto& [name, value] : run.Labels)
        if (name == key) return &value;
    return nullptr;
}

// Seven names a to g give "a, b, c, d, e and 2 more"; five or fewer are listed in full with no
// tail.
std::string NameList(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < NamesListed; ++i) text += (i ? ", " : "") + names[i];
    if (names.size() > NamesListed) text += " and " + std::to_string(names.size() - NamesListed) + " more";
    return text;
}

// A null repeat stands for a single run and finds nothing, so Add can ask without checking first.
// The group index is part of the match because the same test name can occur in several groups.
const TestStability* FindStability(const RepeatSummary* repeat, size_t group, const std::string& name) {
    if (!repeat) return nullptr;
    for (const TestStability& test : repeat->Tests)
        if (test.GroupIndex == group && test.Name == name) return &test;
    return nullptr;
}

const GroupStability* FindGroupStability(const RepeatSummary* repeat, size_t group) {
    if (!repeat) return nullptr;
    for (const GroupStability& stability : repeat->Groups)
        if (stability.GroupIndex == group) return &stability;
    return nullptr;
}

}  // namespace

std::string RunCount(size_t runs) { return std::to_string(runs) + (runs == 1 ? " run" : " runs"); }

// An empty adapter id is what marks a group as the host's.
std::string RowTitle(const FleetRow& row) {
    switch (row.Type) {
        case FleetRow::Kind::Result: return "Result";
        case FleetRow::Kind::Group:
            return row.Group + (row.AdapterId.empty() ? " (host)" : " (adapter " + row.AdapterId + ")");
        default: return row.Test;
    }
}

void FleetBuilder::Add(const std::string& file, const RunSeries& series, const RunContext* context) {
    RunDigest digest;
    FleetRun& run = digest.Run;
    run.File = file;
    if (context) {
        run.HostName = context->HostName;
        run.Labels = context->Labels;
    }
    // A series without reports still gets a column: it carries the file, host name and labels, an
    // empty profile and the unknown level -1. Build puts such runs in the section of the empty
    // profile, and Count includes them.
    if (series.Reports.empty()) {
        Digests.push_back(std::move(digest));
        return;
    }
    // Looked up by the profile name in the last report. It stays null when that report has no
    // profile, and the calls below are handed the null as it is.
    const ScannedProfile* configured =
        series.Reports.back().Profiles.empty() ? nullptr : FindScannedProfile(Configuration, series.Reports.back().Profiles.front().Name);
    // Declared out here because repeat points into it until the end of the method. A null repeat
    // is the sign of a single run for everything below, and run.Runs then keeps its default of 1.
    RepeatSummary summary;
    const RepeatSummary* repeat = nullptr;
    if (series.Reports.size() > 1) {
        summary = SummariseRuns(series.Reports, configured);
        repeat = &summary;
        run.Runs = series.Reports.size();
    }
    // A repeat report stands for the result most of its runs gave, as the gate judges it, and its
    // groups are shown as the last run that gave that result explains them.
    const std::optional<JudgedResult> judged =
        repeat && series.Results.size() == series.Reports.size() ? JudgeRuns(series.Results, configured) : std::nullopt;
    // Starts at the last run and walks back to one whose mask equals the judged one. With results
    // Medium, Medium, High and Medium judged, shown goes from 2 to 1. Stopping at 0 keeps the
    // unsigned index from wrapping round; without a judged result the last run is shown.
    size_t shown = series.Reports.size() - 1;
    if (judged)
        while (shown > 0 && series.Results[shown].Mask != judged->Mask) --shown;
    const Report& report = series.Reports[shown];
    run.Date = report.Date;
    if (!report.Profiles.empty()) {
        // A report holds the run of one profile.
        const ReportProfile& profile = report.Profiles.front();
        run.Profile = profile.Name;
        run.Result = judged ? judged->Name : profile.Result;
        run.ResultText = judged ? JudgedText(*judged) : profile.Result;
        VerdictCounts& counts = run.Results;
        if (!judged) counts.emplace_back(profile.Result, 1);
        // Runs just for a judged repeat report and tallies the results by name, in order of first
        // appearance. A single run has its one entry already.
        for (size_t r = 0; judged && r < series.Results.size(); ++r) {
            const std::string& name = series.Results[r].Name;
            auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == name; });
            if (at == counts.end()) counts.emplace_back(name, 1);
            else ++at->second;
        }
        // The judged result first (it wins a tie by the lower level), then the most frequent.
        std::stable_sort(counts.begin(), counts.end(), [&](const auto& a, const auto& b) {
            // When exactly one side is the judged result, that side goes first; otherwise the
            // larger count does. High 2, Medium 2, Low 1 with Medium judged becomes Medium, High,
            // Low. Equal counts keep their order of appearance, since the sort is stable.
            return (a.first == run.Result) != (b.first == run.Result) ? a.first == run.Result : a.second > b.second;
        });
        const ProfileFinding finding = ExplainProfile(profile, configured, RunFacts{});
        if (finding.Known) run.Level = ResultLevel(configured->Mapping, run.Result);
        for (size_t g = 0; g < finding.Groups.size(); ++g) {
            const GroupFinding& found = finding.Groups[g];
            // Findings and the report's groups are paired by position. A finding beyond the
            // report's groups has no pass: its row takes the finding's title, has no adapter id
            // and brings no tests.
            const ReportGroup* pass = g < profile.Groups.size() ? &profile.Groups[g] : nullptr;
            GroupDigest group{pass ? pass->Type : found.Title, pass ? pass->Id : std::string(), {}};
            FleetCell& cell = group.Cell;
            cell.Text = cell.Verdict = found.LevelName;
            cell.Level = found.Level;
            cell.Line = found.Line;
            for (const Shortfall& shortfall : found.Shortfalls) cell.CappedBy.push_back(shortfall.Test);
            if (pass) cell.Adapter = pass->Description;
            if (const GroupStability* stability = FindGroupStability(repeat, g)) {
                cell.Verdicts = stability->Verdicts;
                cell.Runs = run.Runs;
                // Adds how often the shown run's group result came up: a level name of Medium
                // whose result occurred in 2 of 3 runs reads "Medium 2/3". Verdict keeps the bare
                // level name, so comparing verdicts is not disturbed by the count.
                for (const auto& [verdict, count] : cell.Verdicts)
                    if (pass && verdict == pass->Result) cell.Text += " " + std::to_string(count) + "/" + std::to_string(run.Runs);
            }
            digest.Groups.push_back(std::move(group));
            if (!pass) continue;
            for (size_t t = 0; t < pass->Tests.size(); ++t) {
                const ReportTest& test = pass->Tests[t];
                const TestFinding* testFinding = t < found.Tests.size() ? &found.Tests[t] : nullptr;
                TestDigest out{pass->Type, pass->Id, test.Name, {}, {}};
                QuantityUnit unit;
                // The unit written in the report's own text comes first. Where that text has none,
                // the kind is derived from the test's name for formatting, and out.Unit stays
                // empty.
                const bool hasUnit = UnitOfQuantityText(test.TextRawResult, unit);
                const int unitKind = hasUnit ? unit.Kind : static_cast<int>(UnitOfValue(test.Name));
                if (hasUnit) out.Unit = unit.BaseText;
                FleetCell& value = out.Cell;
                const bool reported = testFinding && testFinding->Status == TestStatus::Reported;
                // A report-only test reaches every level whatever it measures: it gets no level's colour.
                value.Level = testFinding && !reported ? testFinding->Level : -1;
                // A repeat report shows the median of its runs, and the first entry in its verdict
                // counts stands for the test. A report-only test has its counts cleared, as it is
                // not judged.
                if (const TestStability* stability = FindStability(repeat, g, test.Name)) {
                    value.Value = stability->Median;
                    value.Runs = run.Runs;
                    value.Verdicts = stability->Verdicts;
                    value.Verdict = reported || value.Verdicts.empty() ? "reported" : value.Verdicts.front().first;
                    if (reported) value.Verdicts.clear();
                    value.Text = ReadableValue(test.Name, unitKind, stability->Median);
                } else {
                    value.Value = std::strtod(test.RawResult.c_str(), nullptr);
                    value.Verdict = reported ? std::string("reported") : test.Result;
                    if (!reported) value.Verdicts = {{test.Result, 1}};
                    // A failed output check replaces the number in the text, while Value still
                    // holds what was measured.
                    value.Text = testFinding && testFinding->Status == TestStatus::OutputCheckFailed
                                     ? std::string("output check failed")
                                     : ReadableValue(test.Name, unitKind, *value.Value);
                }
                digest.Tests.push_back(std::move(out));
            }
        }
    }
    Digests.push_back(std::move(digest));
}

FleetTable FleetBuilder::Build(const FleetOrder& order, const std::string& headLabel) const {
    FleetTable table;
    table.Problems = Problems;
    // Maps a column to its digest. Sorting these indices leaves Digests untouched, and the stable
    // sorts keep runs that tie in the order they were added.
    std::vector<size_t> columns(Digests.size());
    for (size_t i = 0; i < columns.size(); ++i) columns[i] = i;
    if (order.Key == FleetOrder::By::Level) {
        // Highest first; an unknown level last.
        std::stable_sort(columns.begin(), columns.end(),
                         [&](size_t a, size_t b) { return Digests[a].Run.Level > Digests[b].Run.Level; });
    } else if (order.Key == FleetOrder::By::Label) {
        std::stable_sort(columns.begin(), columns.end(), [&](size_t a, size_t b) {
            const std::string* x = LabelOf(Digests[a].Run, order.Label);
            const std::string* y = LabelOf(Digests[b].Run, order.Label);
            // Runs that have the label come before those without, and two without it count as
            // equal, which the sort needs for a consistent order. Values compare as text, so "10"
            // comes before "9".
            if (!x || !y) return x && !y;
            return *x < *y;
        });
    }

    std::unordered_map<std::string, size_t> headings;
    for (size_t column : columns) {
        FleetRun run = Digests[column].Run;
        const std::string* label = headLabel.empty() ? nullptr : LabelOf(run, headLabel);
        const std::string base = label ? *label : !run.HostName.empty() ? run.HostName : FileName(run.File);
        // Repeated names are numbered in column order, after sorting: three runs of a host pc are
        // headed "pc", "pc #2" and "pc #3".
        const size_t seen = ++headings[base];
        run.Heading = seen == 1 ? base : base + " #" + std::to_string(seen);
        table.Runs.push_back(std::move(run));
    }

    // One section per profile, in the order the columns first show it.
    std::map<std::string, size_t> sectionOf;
    for (size_t c = 0; c < columns.size(); ++c) {
        // The size before the push is the index the new section will get. For a profile already
        // seen, emplace changes nothing and returns the existing index.
        const auto [at, added] = sectionOf.emplace(table.Runs[c].Profile, table.Sections.size());
        if (added) table.Sections.push_back({table.Runs[c].Profile, {}, {}, {}});
        table.Sections[at->second].Columns.push_back(c);
    }

    for (FleetSection& section : table.Sections) {
        const size_t width = section.Columns.size();
        // Groups in the order they first appear, each followed by its tests in that order.
        struct GroupRows {
            FleetRow Row;
            std::vector<FleetRow> Tests;
            std::map<std::string, size_t> TestIndex;
        };
        std::vector<GroupRows> groups;
        // Keyed by type and adapter id together, so passes of one type on two adapters get
        // separate rows.
        std::map<std::pair<std::string, std::string>, size_t> groupIndex;
        FleetRow result{FleetRow::Kind::Result, {}, {}, {}, {}, std::vector<std::optional<FleetCell>>(width)};
        for (size_t position = 0; position < width; ++position) {
            // Two steps lead from a position in the section to its digest. With columns {2, 0, 1}
            // and a section holding columns {0, 2}, position 1 is column 2, which is digest 1.
            const RunDigest& digest = Digests[columns[section.Columns[position]]];
            FleetCell cell;
            cell.Text = digest.Run.ResultText;
            cell.Verdict = digest.Run.Result;
            cell.Level = digest.Run.Level;
            cell.Runs = digest.Run.Runs;
            cell.Verdicts = digest.Run.Results;
            result.Cells[position] = std::move(cell);
            // Finds or creates the rows of a group, with an empty cell for each column. The
            // reference points into groups and a later call may reallocate it, so it must not be
            // kept past the next groupAt.
            const auto groupAt = [&](const std::string& type, const std::string& id) -> GroupRows& {
                const auto [at, added] = groupIndex.emplace(std::pair{type, id}, groups.size());
                if (added)
                    groups.push_back({{FleetRow::Kind::Group, type, id, {}, {}, std::vector<std::optional<FleetCell>>(width)}, {}, {}});
                return groups[at->second];
            };
            for (const GroupDigest& group : digest.Groups) groupAt(group.Type, group.AdapterId).Row.Cells[position] = group.Cell;
            for (const TestDigest& test : digest.Tests) {
                GroupRows& rows = groupAt(test.Group, test.AdapterId);
                const auto [at, added] = rows.TestIndex.emplace(test.Name, rows.Tests.size());
                if (added)
                    rows.Tests.push_back({FleetRow::Kind::Test, test.Group, test.AdapterId, test.Name, test.Unit,
                                          std::vector<std::optional<FleetCell>>(width)});
                FleetRow& row = rows.Tests[at->second];
                // Takes the unit from the first run that has one, as the run that created the row
                // may have had none.
                if (row.Unit.empty()) row.Unit = test.Unit;
                row.Cells[position] = test.Cell;
            }
        }
        section.Rows.push_back(std::move(result));
        std::vector<std::string> differences;
        for (GroupRows& group : groups) {
            for (const FleetRow& test : group.Tests) {
                // A run that made the group's pass but has no such test ran another configuration.
                std::vector<std::string> lacking;
                // A run without the whole group is not listed, since the group's own empty cell
                // shows that already. This must come before the group's row is moved into the
                // section below, as it reads that row's cells.
                for (size_t position = 0; position < width; ++position)
                    if (group.Row.Cells[position] && !test.Cells[position])
                        lacking.push_back(table.Runs[section.Columns[position]].Heading);
                if (!lacking.empty()) differences.push_back(test.Test + " not in " + NameList(lacking));
            }
            section.Rows.push_back(std::move(group.Row));
            for (FleetRow& test : group.Tests) section.Rows.push_back(std::move(test));
        }
        if (!differences.empty()) {
            section.Differs = "The runs differ in their tests (another configuration): ";
            for (size_t i = 0; i < differences.size(); ++i) section.Differs += (i ? "; " : "") + differences[i];
        }
    }

    // With a single profile Differs stays empty. Otherwise it ends like "2 profiles, one table
    // each: A (3 runs), B (1 run)", in section order.
    if (table.Sections.size() > 1) {
        table.Differs = "The runs are of " + std::to_string(table.Sections.size()) + " profiles, one table each: ";
        for (size_t i = 0; i < table.Sections.size(); ++i)
            table.Differs += (i ? ", " : "") + (table.Sections[i].Profile.empty() ? std::string("(no profile)") : table.Sections[i].Profile) +
                             " (" + RunCount(table.Sections[i].Columns.size()) + ")";
    }
    return table;
}

}  // namespace QorvaneCli
