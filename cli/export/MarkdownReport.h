// The report as Markdown: the result, the run's context as a list, then one table per group pass.
#pragma once

#include <string>

#include "explain/Explanation.h"
#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"
#include "read/RunContext.h"

namespace QorvaneCli {

std::string ReportAsMarkdown(const Report& report, const ScannedProfile* configured, const RunFacts& facts,
                             const RunContext* context);

}  // namespace QorvaneCli
