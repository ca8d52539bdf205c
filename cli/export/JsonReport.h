// The XML report as JSON (format "qorvane-report", version in ReportJsonVersion; README
// "Machine-readable output" documents it and export/qorvane-report.schema.json beside this file states it).
#pragma once

#include <string>

#include "explain/Explanation.h"
#include "explain/Judgement.h"
#include "explain/Repeat.h"
#include "export/JsonText.h"
#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"
#include "read/RunContext.h"
#include "read/SavedReport.h"

namespace QorvaneCli {

// [{"Result", "Count"}, ...]: the "Verdicts" of the Repeat figures and of the fleet table.
Json VerdictCountsJson(const VerdictCounts& counts);

// `repeat` (may be null) adds the stability figures of repeated runs; `configured` (may be null)
// and `facts` give each test its status and each group and profile its explanation.
// `context` (may be null) records the run's surroundings; the text is indented unless `compact`.
// `series` (may be null) adds every run of a repeat, the judged result and the margins.
std::string ReportAsJson(const Report& report, const RepeatSummary* repeat, const ScannedProfile* configured = nullptr,
                         const RunFacts& facts = RunFacts{}, const RunContext* context = nullptr, bool compact = true,
                         const JudgedSeries* series = nullptr);

}  // namespace QorvaneCli
