// A saved report read back for --from: the library's XML report, or this command's own JSON
// (which also brings back the context of its run).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "read/ReportReader.h"
#include "read/RunSeries.h"
#include "read/RunContext.h"

namespace QorvaneCli {

// The version of the JSON report ("qorvane-report") this command writes and reads back.
constexpr int ReportJsonVersion = 1;

// False with a reason (without the file's name) when the bytes hold neither. `series` (may be
// null) receives every run the JSON of a repeat holds with their result records, or the one
// report with the judged result's record where the JSON has it.
bool ReadSavedReport(std::string_view bytes, Report& report, std::optional<RunContext>& context, std::string& error,
                     RunSeries* series = nullptr);

}  // namespace QorvaneCli
