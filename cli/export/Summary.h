// The readable summary of a run printed on standard output.
#pragma once

#include <ostream>

#include <qorvane/qorvane.h>

#include "explain/Explanation.h"
#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"

namespace QorvaneCli {

// Processor, memory and the display adapters with the LUIDs that --exclude takes.
void PrintMachine(std::ostream& out, const SystemInformation& system);

// Every group pass with its tests, from the report, and why each group and the profile came out
// as they did; `scanned` (may be null) gives the bands, and names adapter groups in which no
// adapter took part. `recordName`: the profile's result is named as the library's record names it
// (with --highest-only, the highest level only), not as the report does.
void PrintReportSummary(std::ostream& out, const Report& report, const RunProfileResult& result,
                        const ScannedProfile* scanned, const RunFacts& facts = RunFacts{}, bool recordName = false);

// The "Why" lines and notes of one profile's findings.
void PrintFindings(std::ostream& out, const ProfileFinding& finding);

// What the result record alone tells, for runs that produced no report (a failed test).
void PrintRecordSummary(std::ostream& out, const RunProfileResult& result);

}  // namespace QorvaneCli
