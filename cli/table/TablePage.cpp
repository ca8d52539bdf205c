// The fleet table as one self-contained page: inline CSS, no scripts. Each profile's table
// scrolls sideways inside its section when its runs do not fit, the first column (the rows' names)
// staying in view, so that three runs read as a plain table and forty as a wide one.
#include <sstream>

#include "export/HtmlReport.h"
#include "table/TableOutput.h"

namespace QorvaneCli {

namespace {

// These rules follow PageStyle() in the page, so they win over shared rules of equal specificity.
// Cells have a solid background because the sticky first column slides over the others and would
// let their text show through. Borders are separate rather than collapsed so that the sticky cells
// keep theirs while scrolling.
constexpr const char* Style = R"(
main{max-width:1280px;margin:0 auto;padding:24px}
p{overflow-wrap:anywhere}
.scroll{overflow-x:auto;max-width:100%;border:1px solid #e7e9ee;border-radius:4px}
table.fleet{width:auto;min-width:100%;border-collapse:separate;border-spacing:0}
table.fleet th,table.fleet td{white-space:nowrap;min-width:96px;background:#fff}
table.fleet th.run{vertical-align:bottom;text-transform:none;font-size:13px;color:#1d2330}
table.fleet th.run small{display:block;font-weight:400;color:#5b6475;white-space:normal}
table.fleet .name,table.fleet th.corner{position:sticky;left:0;z-index:1;min-width:200px;
  border-right:1px solid #e7e9ee;white-space:normal}
table.fleet tr.group td,table.fleet tr.group th{border-top:2px solid #d5d9e0;font-weight:600}
table.fleet tr.outcome td{font-weight:700}
table.fleet td small{display:block;font-weight:400;color:#5b6475;white-space:normal;min-width:96px}
table.fleet tr.test td.name{padding-left:20px}
table.fleet .value{font-variant-numeric:tabular-nums}
table.fleet td.absent{color:#8a96a8}
.problems li{color:#b3261e}
)";

// The attribute starts with a space so that it can follow a tag name directly. A negative level
// gives empty text, and the cell keeps the inherited colour.
std::string LevelStyle(int level) {
    if (level < 0) return {};
    return std::string(" style=\"color:") + LevelInk(level) + "\"";
}

// The order is host, labels, then the run count. A run headed "lab-7" on host "lab-7" with labels
// host=lab-7 and site=north shows only "site=north"; the label is dropped by its value, whatever
// its key. The text is returned unescaped, and TableAsHtml escapes it once.
std::string Labels(const FleetRun& run) {
    std::string text;
    // The label that heads the column is not said twice.
    for (const auto& [key, value] : run.Labels)
        if (value != run.Heading) text += (text.empty() ? "" : " \u00b7 ") + key + "=" + value;
    if (!run.HostName.empty() && run.Heading != run.HostName) text = run.HostName + (text.empty() ? "" : " \u00b7 ") + text;
    if (run.Runs > 1) text += (text.empty() ? "" : " \u00b7 ") + ("median of " + RunCount(run.Runs));
    return text;
}

void WriteCell(std::ostringstream& out, const FleetRow& row, const std::optional<FleetCell>& cell) {
    // A missing cell must still write its td, or the later cells of the row would move under the
    // wrong run.
    if (!cell) {
        out << "<td class=\"absent\">\u2013</td>";
        return;
    }
    if (row.Type != FleetRow::Kind::Test) {
        out << "<td" << LevelStyle(cell->Level) << ">" << EscapeHtml(CellText(row, *cell));
        // Caps take the place of the cell's Line, so at most one of the two is shown; the adapter
        // follows either. The join repeats CappedText, which is local to TableOutput.cpp, so a
        // change to one needs the same change in the other.
        if (!cell->CappedBy.empty()) {
            std::string capped;
            for (const std::string& test : cell->CappedBy) capped += (capped.empty() ? "" : ", ") + test;
            out << "<small>capped by " << EscapeHtml(capped) << "</small>";
        } else if (!cell->Line.empty()) {
            out << "<small>" << EscapeHtml(cell->Line) << "</small>";
        }
        if (!cell->Adapter.empty()) out << "<small>" << EscapeHtml(cell->Adapter) << "</small>";
        out << "</td>";
        return;
    }
    // The choice between counts and the single verdict is the one CellText makes, written out here
    // because value and verdict need separate spans: the digits get equal widths, and only the
    // verdict takes the level's colour.
    out << "<td><span class=\"value\">" << EscapeHtml(cell->Text) << "</span> <span class=\"verdict\"" << LevelStyle(cell->Level)
        << ">" << EscapeHtml(cell->Runs > 1 && !cell->Verdicts.empty() ? VerdictCountsText(cell->Verdicts, cell->Runs) : cell->Verdict)
        << "</span></td>";
}

}  // namespace

// The page is written in one pass from top to bottom. Texts from the table go through EscapeHtml
// where they are written, so helpers that return plain text must not escape it as well.
std::string TableAsHtml(const FleetTable& table) {
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        << "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>Qorvane fleet: "
        << EscapeHtml(RunCount(table.Runs.size())) << "</title><style>" << PageStyle() << Style << "</style></head><body>";
    out << "<header><h1>Fleet of " << EscapeHtml(RunCount(table.Runs.size())) << "</h1>";
    if (!table.Differs.empty()) out << "<p>" << EscapeHtml(table.Differs) << "</p>";
    out << "</header><main>";
    if (!table.Problems.empty()) {
        out << "<section class=\"problems\"><h2>Not read</h2><ul>";
        for (const FleetProblem& problem : table.Problems)
            out << "<li>" << EscapeHtml(problem.Message) << "</li>";
        out << "</ul></section>";
    }
    for (const FleetSection& section : table.Sections) {
        out << "<section class=\"profile\"><h2>Profile " << EscapeHtml(section.Profile) << " <small>"
            << EscapeHtml(RunCount(section.Columns.size())) << "</small></h2>";
        if (!section.Differs.empty()) out << "<p class=\"meta\">" << EscapeHtml(section.Differs) << "</p>";
        // The tabindex lets the scrolling box take the focus, so that a wide table can be moved
        // sideways from the keyboard.
        out << "<div class=\"scroll\" tabindex=\"0\"><table class=\"fleet\"><thead><tr><th class=\"corner\">Test</th>";
        // The headings follow section.Columns, and the rows below write their Cells in stored
        // order, so both must have the same order and length.
        for (size_t column : section.Columns) {
            const FleetRun& run = table.Runs[column];
            const std::string labels = Labels(run);
            out << "<th class=\"run\" scope=\"col\">" << EscapeHtml(run.Heading);
            if (!labels.empty()) out << "<small>" << EscapeHtml(labels) << "</small>";
            out << "</th>";
        }
        out << "</tr></thead><tbody>";
        for (const FleetRow& row : section.Rows) {
            // "result" is the shared style's badge, hence "outcome" for the profile's row.
            const char* kind = row.Type == FleetRow::Kind::Result ? "outcome" : row.Type == FleetRow::Kind::Group ? "group" : "test";
            // The kind must match the tr.outcome, tr.group and tr.test selectors in Style. Test
            // names are indented there by padding, not by leading spaces as in the text table.
            out << "<tr class=\"" << kind << "\"><td class=\"name\">" << EscapeHtml(RowTitle(row)) << "</td>";
            for (const std::optional<FleetCell>& cell : row.Cells) WriteCell(out, row, cell);
            out << "</tr>";
        }
        out << "</tbody></table></div></section>";
    }
    out << "</main></body></html>\n";
    return out.str();
}

}  // namespace QorvaneCli
