// The fleet table as aligned text, Markdown, CSV and JSON ("qorvane-table").
#include "table/TableOutput.h"

#include <algorithm>
#include <cstdio>

#include "export/CsvReport.h"
#include "export/JsonReport.h"
#include "export/MarkdownReport.h"
#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

// What a column shows of a group: its level, and on a line of its own the tests that capped it.
std::string CappedText(const FleetCell& cell) {
    // The separator goes in front of a name only when one precedes it: {"StorageSpeed",
    // "PixelFillRate"} gives "StorageSpeed, PixelFillRate", and a cell without caps gives empty
    // text.
    std::string text;
    for (const std::string& test : cell.CappedBy) text += (text.empty() ? "" : ", ") + test;
    return text;
}

// Code points, which is what a terminal gives most text of reports.
size_t Width(const std::string& text) {
    size_t width = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence and add nothing, so the three bytes E2
    // 80 93 of an en dash count as one, where size() would count three.
    for (unsigned char c : text) width += (c & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

// The min keeps the unsigned subtraction from wrapping: a text wider than the column is returned
// unpadded instead of asking for a huge run of spaces.
std::string Padded(const std::string& text, size_t width) { return text + std::string(width - std::min(width, Width(text)), ' '); }

std::string Heading(const FleetRun& run) { return run.Runs > 1 ? run.Heading + " (" + RunCount(run.Runs) + ")" : run.Heading; }

// The lines a section shows: the row's title, then its cells.
std::vector<std::vector<std::string>> SectionLines(const FleetTable& table, const FleetSection& section) {
    std::vector<std::vector<std::string>> lines;
    // The empty corner above the row titles puts a run's heading at the same index as its cells,
    // which the width pass in TableAsText depends on.
    std::vector<std::string> head{""};
    // Columns holds indexes into table.Runs, and a row's Cells follow the order of Columns.
    for (size_t column : section.Columns) head.push_back(Heading(table.Runs[column]));
    lines.push_back(std::move(head));
    for (const FleetRow& row : section.Rows) {
        std::vector<std::string> line{row.Type == FleetRow::Kind::Test ? "  " + row.Test : RowTitle(row)};
        bool capped = false;
        for (const std::optional<FleetCell>& cell : row.Cells) {
            // A run without this row still gets an entry, since leaving it out would shift the
            // later cells under the wrong heading.
            line.push_back(cell ? CellText(row, *cell) : "-");
            capped = capped || (cell && !cell->CappedBy.empty());
        }
        lines.push_back(std::move(line));
        // The extra line appears only when a cell names a capping test. Cells without caps add
        // blanks to it, so it stays as long as the row above.
        if (!capped) continue;
        std::vector<std::string> by{"  capped by"};
        for (const std::optional<FleetCell>& cell : row.Cells) by.push_back(cell ? CappedText(*cell) : "");
        lines.push_back(std::move(by));
    }
    return lines;
}

// The message names the file already.
std::string ProblemLine(const FleetProblem& problem) { return problem.Message; }

}  // namespace

std::string CellText(const FleetRow& row, const FleetCell& cell) {
    if (row.Type != FleetRow::Kind::Test) return cell.Text.empty() ? "(no name)" : cell.Text;
    // Counts replace the single verdict only for a cell merged from several runs that has counts;
    // otherwise Verdict follows the text.
    if (cell.Runs > 1 && !cell.Verdicts.empty()) return cell.Text + " " + VerdictCountsText(cell.Verdicts, cell.Runs);
    return cell.Text + " " + cell.Verdict;
}

std::string TableAsText(const FleetTable& table) {
    std::string out = "Fleet of " + RunCount(table.Runs.size()) + "\n";
    if (!table.Differs.empty()) out += table.Differs + "\n";
    for (const FleetSection& section : table.Sections) {
        out += "\nProfile " + section.Profile + " (" + RunCount(section.Columns.size()) + ")\n";
        if (!section.Differs.empty()) out += section.Differs + "\n";
        const std::vector<std::vector<std::string>> lines = SectionLines(table, section);
        // The heading line sets the number of widths, so a longer line would write past the end: a
        // row must not have more Cells than the section has Columns.
        std::vector<size_t> widths(lines.front().size(), 0);
        for (const auto& line : lines)
            for (size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], Width(line[i]));
        for (const auto& line : lines) {
            std::string text;
            // Two spaces part the columns, so a widest entry of 10 gives a column of 12. The last
            // entry is not padded, but blank cells at the end of a "capped by" line still leave
            // spaces, which the next loop strips.
            for (size_t i = 0; i < line.size(); ++i) text += (i + 1 < line.size() ? Padded(line[i], widths[i] + 2) : line[i]);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            out += text + "\n";
        }
    }
    if (!table.Problems.empty()) {
        out += "\nNot read:\n";
        for (const FleetProblem& problem : table.Problems) out += "  " + ProblemLine(problem) + "\n";
    }
    return out;
}

std::string TableAsMarkdown(const FleetTable& table) {
    std::string out = "# Qorvane fleet: " + RunCount(table.Runs.size()) + "\n\n";
    if (!table.Differs.empty()) out += MarkdownCell(table.Differs) + "\n\n";
    for (const FleetSection& section : table.Sections) {
        out += "## Profile " + MarkdownCell(section.Profile) + " (" + RunCount(section.Columns.size()) + ")\n\n";
        if (!section.Differs.empty()) out += MarkdownCell(section.Differs) + "\n\n";
        const std::vector<std::vector<std::string>> lines = SectionLines(table, section);
        for (size_t l = 0; l < lines.size(); ++l) {
            out += "|";
            for (size_t i = 0; i < lines[l].size(); ++i) {
                std::string text = MarkdownCell(lines[l][i]);
                // Index 1 is the first row below the heading, so the bold marks the result only
                // while that row comes first in section.Rows. The asterisks are added after
                // MarkdownCell so that it cannot alter them.
                if (l == 1 && i > 0) text = "**" + text + "**";  // the profile's result
                out += " " + text + " |";
            }
            out += "\n";
            if (l == 0) {
                // Markdown sees a table only if the delimiter row has as many cells as the
                // heading: two runs make three, "|---|---|---|".
                out += "|---|";
                for (size_t i = 1; i < lines[l].size(); ++i) out += "---|";
                out += "\n";
            }
        }
        // The blank line ends the table; without it a following "Not read:" would be taken for
        // another row.
        out += "\n";
    }
    if (!table.Problems.empty()) {
        out += "Not read:\n\n";
        for (const FleetProblem& problem : table.Problems) out += "- " + MarkdownCell(ProblemLine(problem)) + "\n";
        out += "\n";
    }
    return out;
}

std::string TableAsCsv(const FleetTable& table) {
    std::string out = "# qorvane-profile table: one row per row of each profile's table, a value and a verdict column per run; "
                      "lines starting with # are comments\n";
    if (!table.Differs.empty()) out += "# " + table.Differs + "\n";
    for (const FleetSection& section : table.Sections)
        if (!section.Differs.empty()) out += "# " + section.Profile + ": " + section.Differs + "\n";
    for (const FleetProblem& problem : table.Problems) out += "# not read: " + ProblemLine(problem) + "\n";
    out += "profile,row,group,adapter_id,test,unit";
    // The columns cover the runs of the whole table, not of one section, so with three runs a row
    // has 6 + 2 * 3 = 12 fields.
    for (const FleetRun& run : table.Runs) out += "," + CsvField(run.Heading + " value") + "," + CsvField(run.Heading + " verdict");
    out += "\n";
    for (const FleetSection& section : table.Sections) {
        for (const FleetRow& row : section.Rows) {
            const char* kind = row.Type == FleetRow::Kind::Result ? "result" : row.Type == FleetRow::Kind::Group ? "group" : "test";
            out += CsvField(section.Profile) + "," + kind + "," + CsvField(row.Group) + "," + CsvField(row.AdapterId) + "," +
                   CsvField(row.Test) + "," + CsvField(row.Unit);
            // One slot per run of the table keeps rows of different sections equally long. With
            // Columns {0, 2}, the cell at position 1 lands in slot 2, and slot 1 stays blank but
            // still writes its two fields.
            std::vector<std::pair<std::string, std::string>> cells(table.Runs.size());
            for (size_t position = 0; position < section.Columns.size(); ++position) {
                const std::optional<FleetCell>& cell = row.Cells[position];
                if (!cell) continue;
                // These are the defaults that the branches below override by kind, so a test
                // without a number keeps its verdict beside an empty value.
                std::string value, verdict = cell->Verdict;
                if (row.Type == FleetRow::Kind::Test && cell->Value) {
                    char number[40];
                    // Seventeen significant digits let a reader get the same double back, so 0.1
                    // is written as 0.10000000000000001. The longest such text has 24 characters
                    // and fits the buffer.
                    std::snprintf(number, sizeof number, "%.17g", *cell->Value);
                    value = number;
                } else if (row.Type == FleetRow::Kind::Group) {
                    value = cell->Text;
                    // For a group the verdict column lists the capping tests in place of
                    // cell->Verdict.
                    verdict = CappedText(*cell);
                } else if (row.Type == FleetRow::Kind::Result && cell->Runs > 1) {
                    value = VerdictCountsText(cell->Verdicts, cell->Runs);
                }
                cells[section.Columns[position]] = {value, verdict};
            }
            for (const auto& [value, verdict] : cells) {
                out += ',';
                out += CsvField(value);
                out += ',';
                out += CsvField(verdict);
            }
            out += "\n";
        }
    }
    return out;
}

namespace {

Json CellJson(const FleetRow& row, const FleetCell& cell) {
    Json out = {{"Text", JsonString(cell.Text)}};
    if (row.Type == FleetRow::Kind::Group) {
        out["Level"] = JsonString(cell.Verdict);
        // The array is filled through the reference before another key goes into out, so the
        // reference does not depend on how the object stores its members.
        Json& cappedBy = out["CappedBy"] = Json::array();
        for (const std::string& test : cell.CappedBy) cappedBy.push_back(JsonString(test));
        out["Line"] = JsonString(cell.Line);
        if (!cell.Adapter.empty()) out["Adapter"] = JsonString(cell.Adapter);
    } else {
        out["Verdict"] = JsonString(cell.Verdict);
    }
    // A negative level leaves the key out, while 0 is written, so a reader can tell "no level"
    // from "none reached".
    if (cell.Level >= 0) out["LevelsReached"] = cell.Level;
    // A test keeps the "Value" key even without a number, as null; other kinds of row do not have
    // the key.
    if (row.Type == FleetRow::Kind::Test) out["Value"] = cell.Value ? JsonNumber(*cell.Value) : Json(nullptr);
    out["Runs"] = cell.Runs;
    out["Verdicts"] = VerdictCountsJson(cell.Verdicts);
    return out;
}

Json RowJson(const FleetRow& row) {
    Json out = {{"Kind", row.Type == FleetRow::Kind::Result ? "result" : row.Type == FleetRow::Kind::Group ? "group" : "test"}};
    if (row.Type != FleetRow::Kind::Result) {
        out["Group"] = JsonString(row.Group);
        if (!row.AdapterId.empty()) out["AdapterId"] = JsonString(row.AdapterId);
    }
    if (row.Type == FleetRow::Kind::Test) {
        out["Test"] = JsonString(row.Test);
        if (!row.Unit.empty()) out["Unit"] = JsonString(row.Unit);
    }
    Json& cells = out["Cells"] = Json::array();
    // Null holds the place of a missing cell, so that entry i belongs to the run that the
    // section's Columns[i] points to.
    for (const std::optional<FleetCell>& cell : row.Cells) cells.push_back(cell ? CellJson(row, *cell) : Json(nullptr));
    return out;
}

Json RunJson(const FleetRun& run) {
    Json labels = Json::object();
    // Labels are assigned by key, so keys that are equal after ValidUtf8 keep only the last value.
    for (const auto& [key, value] : run.Labels) labels[ValidUtf8(key)] = JsonString(value);
    Json out = {{"Heading", JsonString(run.Heading)},
                {"File", JsonString(run.File)},
                {"HostName", run.HostName.empty() ? Json(nullptr) : JsonString(run.HostName)},
                {"Labels", std::move(labels)},
                {"Profile", JsonString(run.Profile)},
                {"Result", JsonString(run.Result)}};
    if (run.Level >= 0) out["LevelsReached"] = run.Level;
    out["Date"] = JsonString(run.Date);
    out["Runs"] = run.Runs;
    return out;
}

}  // namespace

std::string TableAsJson(const FleetTable& table) {
    Json runs = Json::array(), problems = Json::array(), sections = Json::array();
    for (const FleetRun& run : table.Runs) runs.push_back(RunJson(run));
    for (const FleetProblem& problem : table.Problems)
        problems.push_back({{"File", JsonString(problem.File)}, {"Message", JsonString(problem.Message)}});
    for (const FleetSection& section : table.Sections) {
        Json rows = Json::array();
        for (const FleetRow& row : section.Rows) rows.push_back(RowJson(row));
        // Columns goes out as zero-based indexes, which stay valid because the document's "Runs"
        // array is written in the order of table.Runs.
        sections.push_back({{"Profile", JsonString(section.Profile)},
                            {"Differs", JsonString(section.Differs)},
                            {"Columns", section.Columns},
                            {"Rows", std::move(rows)}});
    }
    const Json document = {{"Format", "qorvane-table"}, {"Version", TableJsonVersion}, {"Differs", JsonString(table.Differs)},
                           {"Runs", std::move(runs)}, {"Problems", std::move(problems)}, {"Tables", std::move(sections)}};
    return JsonDocumentText(document, true) + "\n";
}

}  // namespace QorvaneCli
