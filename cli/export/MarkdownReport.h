// The report as Markdown: the result, the run's context as a list, then one table per group pass.
#pragma once

#include <string>

#include "explain/Explanation.h"
#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"
#include "read/RunContext.h"
#include "explain/Judgement.h"

namespace QorvaneCli {

// `series` (may be null) adds the judged result of a repeat and the verdict margins.
std::string ReportAsMarkdown(const Report& report, const ScannedProfile* configured, const RunFacts& facts,
                             const RunContext* context, const JudgedSeries* series = nullptr);

}  // namespace QorvaneCli
