// The progress of a profile run on standard error: a live line on a terminal, else a line per test.
#include "run/Progress.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "text/UnitText.h"

#ifdef _WIN32
#include <io.h>
// Unless quiet, runs each session on a worker thread while the calling thread writes the elapsed
// time to standard error. Run waits on a condition variable, and each tick that passes before the
// session ends prints the text StatusLine builds. Finished keeps the latest report, whose
// durations StatusLine uses to estimate the test under way, so it has to be called after a run for
// the next one to show that estimate. Run indexes start at 0 and count the warm-ups first.
#define QRV_ISATTY(fd) _isatty(fd)
#else
#include <sys/stat.h>
#include <unistd.h>
#define QRV_ISATTY(fd) isatty(fd)
#endif

namespace QorvaneCli {

namespace {

std::string Seconds(double seconds) {
    char text[32];
    // From a minute up the fraction is dropped: 125.7 becomes "2 min 05 s".
    if (seconds < 60) std::snprintf(text, sizeof text, "%.1f s", seconds);
    else std::snprintf(text, sizeof text, "%d min %02d s", static_cast<int>(seconds / 60), static_cast<int>(seconds) % 60);
    return text;
}

std::string PassName(const ReportGroup& group) {
    if (group.Id.empty()) return group.Type + " (host)";
    return group.Type + " on adapter " + group.Id + (group.Description.empty() ? "" : " " + group.Description);
}

// Standard output and standard error open on one file (a `2>&1` log, a pipe).
bool SameDestination() {
#ifdef _WIN32
    return false;
#else
    struct stat out{}, err{};
    // Device and inode together identify an open file. If either fstat fails the streams count as
    // separate, so no result lines are held back on that account.
    return fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev && out.st_ino == err.st_ino;
#endif
}

}  // namespace

Progress::Mode Progress::ModeFor(bool quiet) {
    if (quiet) return Mode::Quiet;
    return QRV_ISATTY(2) ? Mode::Live : Mode::Lines;
}

bool Progress::SummaryShares(bool summaryOnStandardError) { return summaryOnStandardError || SameDestination(); }

Progress::Progress(Mode mode, std::string profileName, const ScannedProfile* scanned, size_t runs, size_t warmups,
                   bool summaryShared)
    : Shown(mode), ProfileName(std::move(profileName)), Scanned(scanned), Runs(runs), Warmups(warmups),
      SummaryShared(summaryShared) {}

std::string Progress::RunName(size_t run) const {
    // With one warm-up, index 0 is "warm-up 1" and index 1 is "run 1".
    return run < Warmups ? "warm-up " + std::to_string(run + 1) : "run " + std::to_string(run - Warmups + 1);
}

std::string Progress::RunLabel(size_t run) const {
    if (run < Warmups) return "warm-up " + std::to_string(run + 1) + "/" + std::to_string(Warmups) + " · ";
    return Runs > 1 ? "run " + std::to_string(run - Warmups + 1) + "/" + std::to_string(Runs) + " · " : std::string();
}

std::string Progress::StatusLine(double seconds, size_t run) const {
    std::string line = RunLabel(run);
    line += ProfileName + " · " + Seconds(seconds);
    if (HavePrevious && !Previous.Profiles.empty()) {
        // Where the previous run was after as long: its group passes and tests took this long.
        double elapsed = 0;
        for (const ReportGroup& group : Previous.Profiles.front().Groups)
            for (const ReportTest& test : group.Tests) {
                // Sums the earlier durations in report order until they reach the present time.
                // With tests of 2, 3 and 4 s, 4 s into the run the sums go 2, 5, and the second
                // test is named; after 9 s none is left and the line says it is taking longer.
                elapsed += std::strtod(test.Duration.c_str(), nullptr);
                if (elapsed >= seconds) return line + " · " + PassName(group) + " · " + test.Name + " (as in " + RunName(PreviousRun) + ")";
            }
        return line + " · longer than " + RunName(PreviousRun) + " (" + Seconds(elapsed) + ")";
    }
    if (Scanned) {
        const size_t tests = Scanned->TestCount();
        line += " · " + std::to_string(tests) + (tests == 1 ? " test in " : " tests in ") +
                std::to_string(Scanned->Groups.size()) + (Scanned->Groups.size() == 1 ? " group" : " groups");
    }
    return line;
}

SessionOutcome Progress::Run(const SessionRequest& request, size_t run) {
    // Quiet mode needs no second thread: the session runs on the caller's.
    if (Shown == Mode::Quiet) return RunSession(request);

    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    SessionOutcome outcome;
    std::thread worker([&] {
        // The session runs without the lock held; otherwise the waiting thread could not take it
        // back after a tick, and nothing would be printed until the end.
        SessionOutcome result = RunSession(request);
        std::lock_guard<std::mutex> guard(lock);
        // The result and the flag change under one lock, so a waiter that sees finished also finds
        // the outcome complete.
        outcome = std::move(result);
        finished = true;
        done.notify_one();
    });

    const auto start = std::chrono::steady_clock::now();
    // A terminal line is redrawn five times a second; a log gets a line every 15 s, so that a long
    // GPU pass on a slow machine never looks hung.
    const auto tick = Shown == Mode::Live ? std::chrono::milliseconds(200) : std::chrono::milliseconds(15000);
    size_t columns = 80;
    // A missing COLUMNS, text that is not a number, or a width of 20 or less leaves the default of
    // 80.
    if (const char* text = std::getenv("COLUMNS"); text && std::atoi(text) > 20) columns = static_cast<size_t>(std::atoi(text));
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate is tested before waiting too, so a session that ends before this point is
        // not missed. The call gives false only when a tick runs out with the session unfinished.
        while (!done.wait_for(guard, tick, [&] { return finished; })) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::string line = StatusLine(seconds, run);
            if (Shown == Mode::Live) {
                // Kept one short of the width so that the line does not wrap: the carriage return
                // goes back only to the start of the current row, and a wrapped line would leave
                // its upper part behind.
                if (line.size() > columns - 1) line.resize(columns - 1);
                std::cerr << "\r\x1b[K" << line << std::flush;
            } else {
                std::cerr << "qorvane-profile: still running: " << line << "\n" << std::flush;
            }
        }
    }
    // The worker uses this function's locals by reference, so it must end before they go out of
    // scope.
    worker.join();
    // Clears the live line so that later output starts on an empty row.
    if (Shown == Mode::Live) std::cerr << "\r\x1b[K" << std::flush;
    return outcome;
}

void Progress::Finished(const Report& report, size_t run) {
    // Stored in every mode and for warm-ups too, before the returns below, since the next run's
    // estimate draws on it.
    Previous = report;
    HavePrevious = true;
    PreviousRun = run;
    // Warm-up values are not results; the summary shows the last run's.
    if (Shown != Mode::Lines || report.Profiles.empty() || run < Warmups) return;
    // With 1 warm-up and 3 runs, the last index is 3, and 3 + 1 equals 1 + 3.
    if (SummaryShared && run + 1 == Warmups + Runs) return;
    const std::string prefix =
        Runs > 1 ? "[run " + std::to_string(run - Warmups + 1) + "/" + std::to_string(Runs) + "] " : std::string();
    for (const ReportGroup& group : report.Profiles.front().Groups)
        for (const ReportTest& test : group.Tests) {
            // Matched on group type and test name, not on the adapter, so one entry covers that
            // test on every adapter.
            const bool reported = std::find(ReportedTests.begin(), ReportedTests.end(),
                                            std::pair<std::string, std::string>(group.Type, test.Name)) != ReportedTests.end();
            std::cerr << "qorvane-profile: " << prefix << PassName(group) << " · " << test.Name << ": "
                      << (test.TextRawResult.empty() ? test.RawResult : SpacedUnit(test.TextRawResult)) << " "
                      << (reported ? std::string("reported") : test.Result) << " (" << test.Duration << " s)\n";
        }
    std::cerr << std::flush;
}

}  // namespace QorvaneCli
