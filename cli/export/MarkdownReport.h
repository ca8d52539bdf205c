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

// Text for a table cell or list item: one line, nothing the renderer would take as markup.
std::string MarkdownCell(std::string_view raw);

}  // namespace QorvaneCli
