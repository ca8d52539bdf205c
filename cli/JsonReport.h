// The XML report as JSON (format "qorvane-report", version in ReportJsonVersion; README
// "Machine-readable output" documents it and cli/qorvane-report.schema.json states it).
#pragma once

#include <string>

#include "ConfigurationScan.h"
#include "Explanation.h"
#include "Repeat.h"
#include "RunContext.h"
#include "ReportReader.h"

namespace QorvaneCli {

constexpr int ReportJsonVersion = 1;

// `repeat` (may be null) adds the stability figures of repeated runs; `configured` (may be null)
// and `facts` give each test its status and each group and profile its explanation.
// `context` (may be null) records the run's surroundings; the text is indented unless `compact`.
std::string ReportAsJson(const Report& report, const RepeatSummary* repeat, const ScannedProfile* configured = nullptr,
                         const RunFacts& facts = RunFacts{}, const RunContext* context = nullptr, bool compact = true);

}  // namespace QorvaneCli
