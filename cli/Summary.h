// The readable summary of a run printed on standard output.
#pragma once

#include <ostream>

#include <qorvane/qorvane.h>

#include "ConfigurationScan.h"
#include "ReportReader.h"

namespace QorvaneCli {

// Processor, memory and the display adapters with the LUIDs that --exclude takes.
void PrintMachine(std::ostream& out, const SystemInformation& system);

// Every group pass with its tests, from the report; `scanned` (may be null) lets the summary
// name adapter groups in which no adapter took part.
void PrintReportSummary(std::ostream& out, const Report& report, const RunProfileResult& result,
                        const ScannedProfile* scanned);

// What the result record alone tells, for runs that produced no report (a failed test).
void PrintRecordSummary(std::ostream& out, const RunProfileResult& result);

}  // namespace QorvaneCli
