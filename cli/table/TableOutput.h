// The fleet table as text, Markdown, CSV, JSON (format "qorvane-table", schema:
// qorvane-table.schema.json beside this file) and one self-contained HTML page.
#pragma once

#include <string>

#include "table/FleetTable.h"

namespace QorvaneCli {

constexpr int TableJsonVersion = 1;

// A cell as the text and Markdown show it: "143 MiB/s Low", "7.76 GiB Medium 2/3, High 1/3".
std::string CellText(const FleetRow& row, const FleetCell& cell);

std::string TableAsText(const FleetTable& table);
std::string TableAsMarkdown(const FleetTable& table);
std::string TableAsCsv(const FleetTable& table);
std::string TableAsJson(const FleetTable& table);
std::string TableAsHtml(const FleetTable& table);

}  // namespace QorvaneCli
