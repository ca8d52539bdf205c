// Progress of a profile run. The library reports nothing while RunProfile runs, so what is shown
// comes from what this command can see: the run goes on a thread of its own (the context's only
// thread: the session is created, used and closed there), while this thread shows the elapsed
// time and, once an earlier run's report gave every test's duration, the test that run was at
// after the same time. After each run every test of its report gets its line. Nothing here
// touches the library, so results are the same with or without progress.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "read/ConfigurationScan.h"
#include "read/ReportReader.h"
#include "run/Session.h"

namespace QorvaneCli {

class Progress {
public:
    enum class Mode { Quiet, Lines, Live };

    // Live on a terminal, lines otherwise; quiet on request.
    static Mode ModeFor(bool quiet);

    // Whether the summary lands where standard error does: it goes there itself
    // (`summaryOnStandardError`, an output took standard output), or both streams are one file.
    static bool SummaryShares(bool summaryOnStandardError);

    // `warmups` untimed runs come first, then `runs` measured ones; Run and Finished count both.
    Progress(Mode mode, std::string profileName, const ScannedProfile* scanned, size_t runs, size_t warmups = 0,
             bool summaryShared = false);

    // Runs the session on a worker thread and waits for it, showing progress meanwhile.
    SessionOutcome Run(const SessionRequest& request, size_t run);

    // A finished run: its tests, one line each (and the timings for the next run's estimate).
    // The last run's lines are left to the summary when it shares standard error's destination,
    // so that a log of both carries every result once.
    void Finished(const Report& report, size_t run);

    // Tests that only report (group type, name): their lines say "reported", not a level.
    std::vector<std::pair<std::string, std::string>> ReportedTests;

private:
    std::string StatusLine(double seconds, size_t run) const;
    std::string RunName(size_t run) const;  // "run 2", "warm-up 1"
    std::string RunLabel(size_t run) const; // "run 2/3 · ", "warm-up 1/1 · ", or nothing for a single run

    Mode Shown;
    std::string ProfileName;
    const ScannedProfile* Scanned;
    size_t Runs, Warmups;
    bool SummaryShared = false;  // the summary lands where standard error does
    Report Previous;
    bool HavePrevious = false;
    size_t PreviousRun = 0;
};

}  // namespace QorvaneCli
