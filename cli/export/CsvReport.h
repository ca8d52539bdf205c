// The report as CSV: one row per test of every group pass (and of every run with --repeat),
// under one header row. The run's context comes first as comment lines starting with '#'.
#pragma once

#include <string>
#include <vector>

#include "explain/Explanation.h"
#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"
#include "read/RunContext.h"
#include "explain/Judgement.h"

namespace QorvaneCli {

// `series` gives the runs (every one of a repeat), the judged result and the margins.
std::string ReportsAsCsv(const JudgedSeries& series, const ScannedProfile* configured, const RunFacts& facts,
                         const RunContext* context);

// A field as RFC 4180 has it: quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view raw);

// The columns of the header row, in order.
extern const char* const CsvColumns;

}  // namespace QorvaneCli
