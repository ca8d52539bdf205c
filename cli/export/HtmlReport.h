// One self-contained HTML page of a report: inline CSS and SVG, no scripts, nothing fetched.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "explain/Explanation.h"
#include "explain/Repeat.h"
#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"
#include "explain/Judgement.h"

namespace QorvaneCli {

struct HtmlExtras {
    const ScannedProfile* Configured = nullptr;  // the profile's thresholds, when the configuration is known
    std::vector<std::string> Monitors;           // from the live system record; the report has none
    bool MonitorsKnown = false;
    const RepeatSummary* Repeat = nullptr;       // with it, the charts show each test's median
    const JudgedSeries* Series = nullptr;           // the judged result of a repeat and the margins
    RunFacts Facts;  // what the run knew of its adapters, for the explanation
    std::vector<std::pair<std::string, std::string>> Context;  // the run's context, label and value; may be empty
    std::vector<std::string> ContextWarnings;                   // the load's and the others
    std::string ThresholdsNote;  // set: the configuration lacks the profile; said once, and no charts drawn
};

std::string ReportAsHtml(const Report& report, const HtmlExtras& extras);

// Text for HTML character data and quoted attribute values.
std::string EscapeHtml(std::string_view text);

// The text colour of a level (levels reached: 0 none, 1 the first, ...; -1 unknown), as the
// report page draws it.
const char* LevelInk(int level);

// The style rules the report page and the compare page share: layout, header, sections, tables.
const char* PageStyle();

}  // namespace QorvaneCli
