// A saved report read back for --from: the library's XML report, or this command's own JSON
// (which also brings back the context of its run).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "read/ReportReader.h"
#include "read/RunContext.h"

namespace QorvaneCli {

// The version of the JSON report ("qorvane-report") this command writes and reads back.
constexpr int ReportJsonVersion = 1;

// False with a reason (without the file's name) when the bytes hold neither.
bool ReadSavedReport(std::string_view bytes, Report& report, std::optional<RunContext>& context, std::string& error);

}  // namespace QorvaneCli
