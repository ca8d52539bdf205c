/*
 * Runs a profile session on a worker thread while the calling thread wakes on a timer and writes
 * status lines to standard error. In quiet mode the session runs directly on the caller's thread
 * with no output. Finished keeps the latest report, and StatusLine uses its test durations to
 * estimate where the next run stands. Call Finished after each Run, or later status lines fall
 * back to the scanned profile's test and group counts.
 */
#include "Progress.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <io.h>
#define QRV_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define QRV_ISATTY(fd) isatty(fd)
#endif

namespace QorvaneCli {

namespace {

// Whole seconds are cut, not rounded, from a minute up: 125.7 gives "2 min 05 s", while 59.9 stays
// "59.9 s".
std::string Seconds(double seconds) {
    char text[32];
    if (seconds < 60) std::snprintf(text, sizeof text, "%.1f s", seconds);
    else std::snprintf(text, sizeof text, "%d min %02d s", static_cast<int>(seconds / 60), static_cast<int>(seconds) % 60);
    return text;
}

std::string PassName(const ReportGroup& group) {
    if (group.Id.empty()) return group.Type + " (host)";
    return group.Type + " on adapter " + group.Id + (group.Description.empty() ? "" : " " + group.Description);
}

}  // namespace

// Quiet wins over the terminal test. Descriptor 2 is standard error, where the status goes, so
// redirecting standard output does not change the mode.
Progress::Mode Progress::ModeFor(bool quiet) {
    if (quiet) return Mode::Quiet;
    return QRV_ISATTY(2) ? Mode::Live : Mode::Lines;
}

Progress::Progress(Mode mode, std::string profileName, const ScannedProfile* scanned, size_t runs)
    : Shown(mode), ProfileName(std::move(profileName)), Scanned(scanned), Runs(runs) {}

std::string Progress::StatusLine(double seconds, size_t run) const {
    std::string line = Runs > 1 ? "run " + std::to_string(run + 1) + "/" + std::to_string(Runs) + " · " : std::string();
    line += ProfileName + " · " + Seconds(seconds);
    if (HavePrevious && !Previous.Profiles.empty()) {
        // Where the previous run was after as long: its group passes and tests took this long.
        double elapsed = 0;
        // Adds durations in run order until they reach the time gone. With tests of 4, 6 and 5 s
        // and 7 s gone, the sums 4 and 10 pick the second test.
        for (const ReportGroup& group : Previous.Profiles.front().Groups)
            for (const ReportTest& test : group.Tests) {
                elapsed += std::strtod(test.Duration.c_str(), nullptr);
                if (elapsed >= seconds) return line + " · " + PassName(group) + " · " + test.Name + " (as in run " + std::to_string(run) + ")";
            }
        // The time gone exceeds everything the previous run's tests took. `run` is zero-based, so
        // printed as it stands it is the previous run's one-based number.
        return line + " · longer than run " + std::to_string(run) + " (" + Seconds(elapsed) + ")";
    }
    if (Scanned) {
        const size_t tests = Scanned->TestCount();
        line += " · " + std::to_string(tests) + (tests == 1 ? " test in " : " tests in ") +
                std::to_string(Scanned->Groups.size()) + (Scanned->Groups.size() == 1 ? " group" : " groups");
    }
    return line;
}

SessionOutcome Progress::Run(const SessionRequest& request, size_t run) {
    if (Shown == Mode::Quiet) return RunSession(request);

    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    SessionOutcome outcome;
    std::thread worker([&] {
        SessionOutcome result = RunSession(request);
        // The session itself runs without the lock. Only handing over the outcome takes it, so the
        // waiting thread can keep waking and printing meanwhile.
        std::lock_guard<std::mutex> guard(lock);
        outcome = std::move(result);
        finished = true;
        done.notify_one();
    });

    const auto start = std::chrono::steady_clock::now();
    // A terminal line is redrawn five times a second; a log gets a line every 15 s, so that a long
    // GPU pass on a slow machine never looks hung.
    const auto tick = Shown == Mode::Live ? std::chrono::milliseconds(200) : std::chrono::milliseconds(15000);
    size_t columns = 80;
    if (const char* text = std::getenv("COLUMNS"); text && std::atoi(text) > 20) columns = static_cast<size_t>(std::atoi(text));
    {
        std::unique_lock<std::mutex> guard(lock);
        // The wait returns false only on a timeout with the session still running. Testing
        // `finished` also covers a worker that ended before the wait began.
        while (!done.wait_for(guard, tick, [&] { return finished; })) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::string line = StatusLine(seconds, run);
            if (Shown == Mode::Live) {
                // One column stays free so that the terminal does not wrap, since the carriage
                // return only goes back to the start of the current row.
                if (line.size() > columns - 1) line.resize(columns - 1);
                std::cerr << "\r\x1b[K" << line << std::flush;
            } else {
                std::cerr << "qorvane-profile: still running: " << line << "\n" << std::flush;
            }
        }
    }
    // The worker refers to this function's locals, so it must have ended before they go out of
    // scope.
    worker.join();
    if (Shown == Mode::Live) std::cerr << "\r\x1b[K" << std::flush;
    return outcome;
}

void Progress::Finished(const Report& report, size_t run) {
    // Stored in every mode, before the early return, because the next run's status line depends on
    // it.
    Previous = report;
    HavePrevious = true;
    if (Shown != Mode::Lines || report.Profiles.empty()) return;
    const std::string prefix = Runs > 1 ? "[run " + std::to_string(run + 1) + "/" + std::to_string(Runs) + "] " : "";
    for (const ReportGroup& group : report.Profiles.front().Groups)
        for (const ReportTest& test : group.Tests)
            std::cerr << "qorvane-profile: " << prefix << PassName(group) << " · " << test.Name << ": "
                      << (test.TextRawResult.empty() ? test.RawResult : test.TextRawResult) << " " << test.Result << " ("
                      << test.Duration << " s)\n";
    std::cerr << std::flush;
}

}  // namespace QorvaneCli
