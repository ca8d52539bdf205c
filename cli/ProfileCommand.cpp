// The profile command: reads a configuration, runs one of its profiles through the library
// and writes what it measured; or lists the profiles, or renders a saved report (--from).
#include "ProfileCommand.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <qorvane/qorvane.h>

#include "explain/Diagnosis.h"
#include "explain/Judgement.h"
#include "explain/Repeat.h"
#include "export/CsvReport.h"
#include "export/HtmlReport.h"
#include "export/JsonReport.h"
#include "export/MarkdownReport.h"
#include "export/OutputFile.h"
#include "export/ProfileListing.h"
#include "export/Summary.h"
#include "read/ConfigurationScan.h"
#include "read/InputFile.h"
#include "read/ReportReader.h"
#include "read/SavedReport.h"
#include "run/ContextProbe.h"
#include "run/LibraryLoader.h"
#include "run/Progress.h"
#include "run/ResultCache.h"
#include "run/Session.h"
#include "run/StorageTestFile.h"
#include "text/Messages.h"
#include "text/TextUtil.h"

extern const unsigned char DefaultConfigurationBytes[];
extern const std::size_t DefaultConfigurationBytesSize;

namespace QorvaneCli {

namespace {

std::string BuiltInDocument() {
    return std::string(reinterpret_cast<const char*>(DefaultConfigurationBytes), DefaultConfigurationBytesSize);
}

std::string ProfileNames(const ScannedConfiguration& scan) {
    std::string names;
    for (const ScannedProfile& profile : scan.Profiles) names += (names.empty() ? "" : ", ") + profile.Name;
    return names;
}

uint64_t StorageTestFileBytes() {
    // Only the tests shrink the file; the storage test itself needs all 128 MiB.
    if (const char* text = std::getenv("QRV_STORAGE_FILE_BYTES"); text && *text) {
        char* end = nullptr;
        const unsigned long long bytes = std::strtoull(text, &end, 10);
        if (end && *end == 0 && bytes > 0 && bytes <= (1ull << 32)) return bytes;
    }
    return StorageTestFileDefaultBytes;
}

std::vector<std::string> MonitorLines(const SystemInformation& system) {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < system.NumMonitors && i < QRV_MAX_MONITORS; ++i) {
        const MonitorInformation& monitor = system.Monitors[i];
        lines.push_back(Utf8FromRecord(monitor.DeviceName) + ": " + std::to_string(monitor.Width) + " × " +
                        std::to_string(monitor.Height) + (monitor.Rotation > 1 ? ", rotated" : "") + ", adapter " +
                        LuidText(monitor.AdapterLuid));
    }
    return lines;
}

// An output of the command's own or the library's is asked for.
bool HasRendering(const Options& options) {
    for (const auto& [path, what] : OutputPaths(options))
        if (*path) return true;
    return false;
}

// With an output on standard output, what the command prints for people goes to standard error.
bool OutputOnStandardOutput(const Options& options) {
    for (const auto& [path, what] : OutputPaths(options))
        if (*path && **path == "-") return true;
    return false;
}

std::ostream& SummaryStream(const Options& options) { return OutputOnStandardOutput(options) ? std::cerr : std::cout; }

// What the renderings of a report are made from.
struct Rendering {
    const Report* Last = nullptr;                // the report the outputs hold
    const JudgedSeries* Series = nullptr;        // every measured run, the judged result, the margins
    const ScannedProfile* Configured = nullptr;
    const SystemInformation* System = nullptr;
    const RepeatSummary* Repeat = nullptr;
    RunFacts Facts;
    const RunContext* Context = nullptr;
    std::string ThresholdsNote;  // set when the configuration lacks the report's profile
};

bool WriteRenderings(const Options& options, const Rendering& rendering, std::string& error) {
    const Report& report = *rendering.Last;
    const JudgedSeries& series = *rendering.Series;
    if (options.JsonPath &&
        !WriteOutput(*options.JsonPath,
              ReportAsJson(report, rendering.Repeat, rendering.Configured, rendering.Facts, rendering.Context, options.JsonCompact,
                           &series),
              error))
        return false;
    if (options.CsvPath &&
        !WriteOutput(*options.CsvPath, ReportsAsCsv(series, rendering.Configured, rendering.Facts, rendering.Context), error))
        return false;
    if (options.MarkdownPath &&
        !WriteOutput(*options.MarkdownPath,
                     ReportAsMarkdown(report, rendering.Configured, rendering.Facts, rendering.Context, &series), error))
        return false;
    if (options.HtmlPath) {
        HtmlExtras extras;
        extras.Configured = rendering.Configured;
        extras.Repeat = rendering.Repeat;
        extras.Series = &series;
        extras.Facts = rendering.Facts;
        extras.ThresholdsNote = rendering.ThresholdsNote;
        if (rendering.Context) {
            extras.Context = ContextLines(*rendering.Context);
            extras.ContextWarnings = ContextWarnings(*rendering.Context);
        }
        if (rendering.System) {
            extras.Monitors = MonitorLines(*rendering.System);
            extras.MonitorsKnown = true;
        }
        if (!WriteOutput(*options.HtmlPath, ReportAsHtml(report, extras), error)) return false;
    }
    return true;
}

// --from: the saved report's profile takes its thresholds from the configuration given (or the
// built-in one) when it holds a profile of that name; otherwise the outputs carry no thresholds
// and say so in one line.
int RenderSavedReport(const Options& options, const ScannedConfiguration& scan, const std::string& source) {
    std::string bytes, error;
    if (!ReadInputFile(*options.FromReportPath, "report", SavedReportBoundBytes, bytes, error)) return Fail(ExitBadInput, error);
    Report report;
    std::optional<RunContext> context;
    JudgedSeries series;
    if (!ReadSavedReport(bytes, report, context, error, &series))
        return Fail(ExitBadInput, "'" + *options.FromReportPath + "' " + error);
    Rendering rendering;
    rendering.Last = &series.Reports.back();
    rendering.Series = &series;
    rendering.Configured = report.Profiles.empty() ? nullptr : FindScannedProfile(scan, report.Profiles.front().Name);
    rendering.Facts.BuiltInConfiguration = !options.ConfigurationPath;
    rendering.Context = context ? &*context : nullptr;
    // A saved repeat gets its figures again from its runs, as the live run made them.
    const RepeatSummary repeat = SummariseRuns(series.Reports, rendering.Configured);
    if (series.Reports.size() > 1) rendering.Repeat = &repeat;
    JudgeSeries(series, rendering.Repeat, rendering.Configured, rendering.Facts);
    if (!report.Profiles.empty() && !rendering.Configured) {
        rendering.ThresholdsNote = source + " has no profile \"" + report.Profiles.front().Name +
                                   "\": the values are shown without thresholds (give the configuration the report was made with)";
        Note(rendering.ThresholdsNote);
    }
    if (!WriteRenderings(options, rendering, error)) return Fail(ExitFailure, error);
    return ExitSuccess;
}

// What one invocation carries from stage to stage.
struct Invocation {
    Options Settings;
    std::string Document, Source;  // the configuration and where it came from
    ScannedConfiguration Scan;
    std::string ProfileName;
    const ScannedProfile* Scanned = nullptr;
    LoadedLibrary Library;
    SessionRequest Session;
    std::string Properties, StoragePath;
    JudgedSeries Series;  // the measured runs, their records, the judged result and the margins
    SessionOutcome Outcome;
    RunFacts Facts;
    RunContext Context;
    uint32_t FailBelowMask = 0;
    std::optional<CacheKey> CacheKeyNow;  // --cached: what the result is stored under
    std::string CachePath;                // and where; empty: not kept
    std::vector<std::string> Warnings;  // found before the run, for its context
    bool DiscoveryFailed = false;  // the run went on without adapters, but the command ends non-zero
};

// Each stage returns Continue, or the exit status the command ends with.
constexpr int Continue = -1;

int ReadDocument(Invocation& run) {
    const Options& options = run.Settings;
    std::string error;
    if (!options.ConfigurationPath) {
        run.Document = BuiltInDocument();
        run.Source = "the built-in configuration";
    } else {
        const std::string& path = *options.ConfigurationPath;
        if (const std::string problem = path == "-" ? std::string() : ConfigurationPathProblem(path); !problem.empty())
            return Fail(ExitBadInput, problem);
        if (!ReadInputFile(path, "configuration", ConfigurationBoundBytes, run.Document, error)) return Fail(ExitBadInput, error);
        run.Source = path == "-" ? "standard input" : "'" + path + "'";
    }
    if (IsBlankDocument(run.Document)) return Fail(ExitBadInput, "the configuration from " + run.Source + " is empty");
    return Continue;
}

// Outputs that cannot be written, or would land on each other or on an input, are found before
// the run, not after it.
int CheckOutputs(const Options& options) {
    std::vector<NamedPath> outputs, inputs;
    for (const auto& [output, what] : OutputPaths(options))
        if (*output) outputs.push_back({what, **output});
    if (options.ConfigurationPath) inputs.push_back({"the configuration '" + *options.ConfigurationPath + "'", *options.ConfigurationPath});
    if (options.FromReportPath) inputs.push_back({"the report it renders, '" + *options.FromReportPath + "'", *options.FromReportPath});
    if (const std::string problem = OutputPathsProblem(outputs, inputs); !problem.empty()) return Fail(ExitUsage, problem);
    return Continue;
}

// The scan reads the document with the library's reader and rules, so a document it refuses is
// one the library refuses: said before the library is loaded or anything is listed or made.
int RefuseConfiguration(const Invocation& run) {
    const std::string reason = RefusalReason(run.Scan.Status, run.Document);
    return Fail(IsDocumentRefusal(run.Scan.Status) ? ExitBadInput : ExitFailure, run.Scan.Status,
                "the library's reader refused the configuration from " + run.Source + (reason.empty() ? "" : ": " + reason));
}

// The listing as text, and with --json as JSON too (alone on standard output with --json -).
int ListProfiles(const Invocation& run) {
    const Options& options = run.Settings;
    if (run.Scan.Profiles.empty()) return Fail(ExitFailure, "no profile found in " + run.Source);
    std::string error;
    if (options.JsonPath &&
        !WriteOutput(*options.JsonPath, ProfileListingAsJson(run.Scan, run.Source, options.JsonCompact), error))
        return Fail(ExitFailure, error);
    if (options.JsonPath && *options.JsonPath == "-") return ExitSuccess;
    PrintProfileListing(std::cout, run.Scan);
    std::cout.flush();
    return std::cout ? 0 : Fail(ExitFailure, "cannot write to standard output");
}

int BuildRequest(Invocation& run) {
    const Options& options = run.Settings;
    run.ProfileName = options.ProfileName ? *options.ProfileName
                                          : (run.Scan.Profiles.empty() ? std::string() : run.Scan.Profiles.front().Name);
    SessionRequest& session = run.Session;
    session.Request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    RunProfileRequest& request = session.Request;
    if (!Utf16IntoRecord(run.ProfileName, request.ProfileName))
        return Fail(ExitUsage, "the profile name is not UTF-8 text of at most 63 characters");
    request.Flags = (options.HighestOnly ? QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY : 0u) |
                    (options.NoSamples ? QRV_REQUEST_FLAG_NO_SAMPLES : 0u);
    request.NumExcludedAdapters = static_cast<uint32_t>(options.ExcludedAdapters.size());
    for (size_t i = 0; i < options.ExcludedAdapters.size(); ++i) request.ExcludedAdapters[i] = options.ExcludedAdapters[i];
    run.Scanned = FindScannedProfile(run.Scan, run.ProfileName);
    // An unknown profile is refused before discovery, which takes seconds. A document without
    // profiles goes to the library, which says so.
    if (!run.Scanned && options.ProfileName && !run.Scan.Profiles.empty())
        return Fail(ExitUsage, "no profile named \"" + run.ProfileName + "\" in " + run.Source + "; its profiles: " +
                                   ProfileNames(run.Scan));
    if (options.FailBelow) {
        if (!run.Scanned) return Fail(ExitUsage, "--fail-below needs a profile whose result names are known");
        // A level is a result bit's name (every bit of its mask must be reached), or the name
        // of a whole result value such as "Unsupported" for 0.
        const ScannedMapping& mapping = run.Scanned->Mapping;
        std::vector<std::pair<std::string, uint32_t>> levels = mapping.MaskByName;
        for (const auto& [value, name] : mapping.NameByValue) levels.emplace_back(name, value);
        std::vector<std::string> names;
        for (const auto& [name, mask] : levels) {
            if (name.empty()) continue;
            if (EqualsIgnoringCase(name, *options.FailBelow)) {
                run.FailBelowMask = mask;
                return Continue;
            }
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        std::string listed;
        for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
        return Fail(ExitUsage, "--fail-below '" + *options.FailBelow + "' is no result of profile \"" + run.Scanned->Name +
                                   "\" (" + (listed.empty() ? std::string("it names none") : "it names " + listed) + ")");
    }
    return Continue;
}

// A profile of host groups alone measures no adapter, so what discovery found (or failed to find)
// is no concern of its run. A profile the scan does not know may hold any group.
bool NeedsAdapter(const Invocation& run) { return !run.Scanned || run.Scanned->HasAdapterGroup(); }

int LoadLibrary(Invocation& run) {
    const Options& options = run.Settings;
    std::string error;
    if (!run.Library.Load(error)) return Fail(ExitFailure, error);
    SessionRequest& session = run.Session;
    session.Api = &run.Library.Api();
    session.ContextFlags = options.SoftwareAdapters ? QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS : 0u;
    session.Document = &run.Document;
    session.Run = !run.ProfileName.empty();
    session.WantRaw = options.RawPath.has_value();
    session.IdentityFormat = options.IdentityFormat;
    session.SoftwareFallback =
        options.SoftwareFallback && !options.SoftwareAdapters && !options.HardwareOnly && NeedsAdapter(run);
    return Continue;
}

// --cached: the identity is taken on a context of its own, after the configuration was read and
// before any run (a run fills the processor fields), the same way each time, so that it compares.
// A probe that fails answers nothing: the run then says what is wrong.
int AnswerFromCache(Invocation& run) {
    if (!run.Settings.Cached || !run.Session.Run) return Continue;
    SessionRequest probe = run.Session;
    probe.Run = false;
    probe.Properties = nullptr;
    probe.IdentityFormat = 0u;
    const SessionOutcome outcome = RunSession(probe);
    if (outcome.FailedAt != SessionOutcome::Step::Done) return Continue;
    std::string file;
    const Options& options = run.Settings;
    CacheKey key{outcome.Identity, run.Document, run.ProfileName, run.Library.FileVersion(file),
                 RunSettingsText(options.Repeat, options.Warmup, options.HighestOnly, options.ExcludedAdapters)};
    const CacheLookup lookup = LookUpCachedResult(key);
    run.CachePath = lookup.Path;
    if (!lookup.Found) {
        run.CacheKeyNow = std::move(key);
        return Continue;
    }
    Note("cached result from " + lookup.Path + ": nothing changed since it was stored (--cached" +
         (options.Repeat > 1 ? "; the result judged over " + std::to_string(options.Repeat) + " runs)" : ")"));
    const std::string name = lookup.Result.Name.empty() ? "(none)" : lookup.Result.Name;
    std::cout << "Result: " << name << " (mask " << Hex32(lookup.Result.Mask) << ")\n";
    std::cout.flush();
    if (!std::cout) return Fail(ExitFailure, "cannot write to standard output");
    if (run.Settings.FailBelow && (lookup.Result.Mask & run.FailBelowMask) != run.FailBelowMask) {
        Note("the result " + name + " is below " + *run.Settings.FailBelow + " (--fail-below): exit status 3");
        return ExitBelowLevel;
    }
    return ExitSuccess;
}

// After a run that --cached asked for: its result goes to the store, with --repeat the result
// judged over the runs (the one --fail-below judges). A result below a --fail-below level is a
// result too; a failed run is none.
void StoreResult(const Invocation& run, int status) {
    if (!run.CacheKeyNow || run.CachePath.empty() || (status != ExitSuccess && status != ExitBelowLevel)) return;
    std::string error;
    const std::optional<JudgedResult>& judged = run.Series.Judged;
    const CachedResult result = judged ? CachedResult{judged->Name, judged->Mask}
                                       : CachedResult{Utf8FromRecord(run.Outcome.Result.ResultName), run.Outcome.Result.ResultMask};
    if (StoreCachedResult(run.CachePath, *run.CacheKeyNow, result, error)) Note("stored the result in " + run.CachePath);
    else Note("warning: " + error);
}

// The storage test file goes to the library as a second, one-property document read after
// the host's. A property keeps its first value, so a file the configuration names itself
// always wins, and the scan only spares creating a file that would not be used.
// Splicing the property into the host's text instead would mean editing XML we do not
// parse fully. Both reads come before the run: each one redoes adapter discovery, which is
// harmless then (the processor facts are collected by the run's first "System" test).
int MakeStorageProperties(Invocation& run) {
    run.StoragePath = run.Scan.StorageTestFile;
    if (!run.Scanned || !run.Scanned->HasTest("StorageSpeed")) return Continue;
    // The host's own file is measured as it is; one with holes is read from memory, which the
    // results must say.
    if (run.Scan.NamesStorageTestFile) {
        if (std::string warning = SparseFileWarning(run.StoragePath); !warning.empty()) run.Warnings.push_back(std::move(warning));
        return Continue;
    }
    std::string& path = run.StoragePath;
    std::string error, rebuilt;
    bool created = false;
    const uint64_t bytes = StorageTestFileBytes();
    if (!EnsureStorageTestFile(bytes, path, created, rebuilt, error))
        return Fail(ExitFailure, error + "; " + StorageTestFileAlternatives());
    if (created) Note("created the storage test file " + path + " (" + std::to_string(bytes >> 20) + " MiB)");
    if (!rebuilt.empty()) Note(rebuilt);
    std::string& properties = run.Properties;
    properties = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QorvaneHostProperties><PropertyGroup><StorageSpeedTestFile>";
    if (!EscapeXml(path, properties)) return Fail(ExitFailure, "the cache path cannot be written into XML: " + path);
    properties += "</StorageSpeedTestFile></PropertyGroup></QorvaneHostProperties>\n";
    run.Session.Properties = &properties;
    return Continue;
}

void AnnounceRun(const Invocation& run) {
    const Options& options = run.Settings;
    if (const ScannedProfile* scanned = run.Scanned) {
        const size_t tests = scanned->TestCount(), groups = scanned->Groups.size();
        Note("running profile \"" + scanned->Name + "\": " + std::to_string(tests) + (tests == 1 ? " test in " : " tests in ") +
             std::to_string(groups) + (groups == 1 ? " group" : " groups") +
             (scanned->HasAdapterGroup() ? " (adapter groups run once per adapter)" : "") +
             (options.Repeat > 1 ? ", " + std::to_string(options.Repeat) + " times" : ""));
    } else if (!run.ProfileName.empty()) {
        Note("running profile \"" + run.ProfileName + "\"");
    }
}

// Which adapters a run measured: a software adapter taken as a fallback, or why none was found
// when the profile needs one.
void NoteAdapters(Invocation& run, uint32_t index) {
    const SessionOutcome& outcome = run.Outcome;
    using Step = SessionOutcome::Step;
    if (index == 0) run.Facts.NoAdapterFound = outcome.NoAdapter;
    if (outcome.FellBack) {
        run.Facts.SoftwareAdapter = true;
        run.Facts.SoftwareAdapterName = outcome.FallbackAdapter;
        Note("no hardware display adapter found; measuring " +
             (outcome.FallbackAdapter.empty() ? std::string("a software adapter")
                                              : "the software adapter \"" + outcome.FallbackAdapter + "\"") +
             " instead (--hardware-only refuses it)");
        // Later runs take the same adapters at once.
        run.Session.ContextFlags |= QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
        run.Session.SoftwareFallback = false;
    }
    if (index == 0 && outcome.NoAdapter && outcome.FailedAt != Step::Configuration && outcome.FailedAt != Step::Context &&
        NeedsAdapter(run)) {
        const AdapterDiagnosis why = DiagnoseMissingAdapter(*run.Session.Api, run.Session.ContextFlags, run.Settings.HardwareOnly,
                                                            {ListedDisplayDevices, UnmappableLibrary});
        // A failed discovery ends the command non-zero: that is an error, said under --quiet too.
        if (why.DiscoveryFailed) std::cerr << "qorvane-profile: " << why.Message << "\n";
        else Note(why.Message);
        run.DiscoveryFailed = why.DiscoveryFailed;
    }
}

// One run's outcome: notes on adapters, and the failures that end the command.
int JudgeOutcome(Invocation& run, uint32_t index) {
    const Options& options = run.Settings;
    const SessionOutcome& outcome = run.Outcome;
    using Step = SessionOutcome::Step;
    NoteAdapters(run, index);
    if (outcome.FailedAt == Step::Context) return Fail(ExitFailure, outcome.Status, "cannot create a profiling context");
    if (outcome.FailedAt == Step::Configuration && !DiscoveryFailure(outcome.Status).empty())
        return Fail(ExitFailure, DiscoveryFailure(outcome.Status));
    if (outcome.FailedAt == Step::Configuration) {
        const std::string reason = RefusalReason(outcome.Status, run.Document);
        return Fail(IsDocumentRefusal(outcome.Status) ? ExitBadInput : ExitFailure, outcome.Status,
                    "the library refused the configuration from " + run.Source + (reason.empty() ? "" : ": " + reason));
    }
    if (outcome.FailedAt == Step::Properties)
        return Fail(ExitFailure, outcome.Status, "the library refused the storage test file property");
    if (!run.Session.Run) return Fail(ExitFailure, "no profile found in " + run.Source);

    char timing[64];
    std::snprintf(timing, sizeof timing, "%.2f s", outcome.Seconds);
    const std::string which = index < options.Warmup ? " (warm-up " + std::to_string(index + 1) + ")"
                              : options.Repeat > 1 ? " (run " + std::to_string(index - options.Warmup + 1) + ")"
                                                   : "";
    Note(std::string(outcome.FailedAt != Step::Run ? "profile finished in " : "profile stopped after ") + timing + which);
    if (outcome.FailedAt == Step::Run) {
        const RunProfileResult& result = outcome.Result;
        PrintFailedRunSummary(SummaryStream(options), result);
        SummaryStream(options).flush();
        if (!run.Scanned && result.NumGroupResults == 0 && outcome.Status == QRV_E_FAIL)
            return Fail(ExitFailure, outcome.Status, "no profile named \"" + run.ProfileName + "\" in " + run.Source);
        if (outcome.Status == QRV_E_TOO_MANY_GROUP_RUNS)
            return Fail(ExitFailure, outcome.Status,
                        "the profile makes more group passes than the " + std::to_string(QRV_MAX_GROUP_RESULTS) +
                            " its result holds (an adapter group runs once per adapter)");
        return Fail(ExitFailure, outcome.Status,
                    "the profile run failed" + FailedRunReason(result, run.Scanned, run.StoragePath));
    }
    return Continue;
}

int RunSessions(Invocation& run) {
    const Options& options = run.Settings;
    Progress progress(Progress::ModeFor(options.Quiet), run.Scanned ? run.Scanned->Name : run.ProfileName, run.Scanned,
                      options.Repeat, options.Warmup, Progress::SummaryShares(OutputOnStandardOutput(options)));
    if (const ScannedProfile* scanned = run.Scanned)
        for (const ScannedGroup& group : scanned->Groups)
            for (const ScannedTest& test : group.Details)
                if (IsReportOnly(test, scanned->Mapping)) progress.ReportedTests.emplace_back(group.Type, test.Name);
    RunFacts& facts = run.Facts;
    facts.Live = true;
    facts.SoftwareAccepted = options.SoftwareAdapters;
    facts.HardwareOnly = options.HardwareOnly;
    facts.AdaptersExcluded = !options.ExcludedAdapters.empty();
    facts.BuiltInConfiguration = !options.ConfigurationPath;
    const bool measuresStorage = run.Scanned ? run.Scanned->HasTest("StorageSpeed") : !run.StoragePath.empty();
    run.Context = BeginRunContext(run.Library, options.Repeat, options.Warmup, options.Labels,
                                  measuresStorage ? run.StoragePath : std::string());
    run.Context.Warnings.insert(run.Context.Warnings.begin(), run.Warnings.begin(), run.Warnings.end());
    for (const std::string& warning : ContextWarnings(run.Context)) Note("warning: " + warning);
    // Warm-up runs go first, each on a fresh context like every run; only their timings are kept,
    // for the progress line.
    const uint32_t total = options.Warmup + options.Repeat;
    for (uint32_t index = 0; index < total; ++index) {
        run.Outcome = progress.Run(run.Session, index);
        if (const int status = JudgeOutcome(run, index); status != Continue) return status;
        Report parsed;
        ReadReport(run.Outcome.Report, parsed);
        progress.Finished(parsed, index);
        if (index >= options.Warmup) {
            run.Series.Reports.push_back(std::move(parsed));
            run.Series.Results.push_back({run.Outcome.Result.ResultMask, Utf8FromRecord(run.Outcome.Result.ResultName)});
        }
    }
    for (const std::string& warning : FinishRunContext(run.Context, run.Outcome.HaveSystem ? &run.Outcome.System : nullptr))
        Note("warning: " + warning);
    return Continue;
}

// The summary is printed even when an output cannot be written after all.
int WriteOutputsAndPrint(Invocation& run) {
    const Options& options = run.Settings;
    const SessionOutcome& outcome = run.Outcome;
    JudgedSeries& series = run.Series;
    const RepeatSummary repeat = SummariseRuns(series.Reports, run.Scanned);
    Rendering rendering;
    rendering.Last = &series.Reports.back();
    rendering.Series = &series;
    rendering.Configured = run.Scanned;
    rendering.System = outcome.HaveSystem ? &outcome.System : nullptr;
    rendering.Repeat = options.Repeat > 1 ? &repeat : nullptr;
    rendering.Facts = run.Facts;
    rendering.Context = &run.Context;
    JudgeSeries(series, rendering.Repeat, run.Scanned, run.Facts);
    std::string outputError, writeError;
    if (options.ReportPath && !WriteOutput(*options.ReportPath, outcome.Report, writeError)) outputError = writeError;
    if (options.RawPath && !WriteOutput(*options.RawPath, outcome.Raw, writeError) && outputError.empty()) outputError = writeError;
    if (!WriteRenderings(options, rendering, writeError) && outputError.empty()) outputError = writeError;

    // --quiet with an output asked for prints nothing else; without one, the summary is the result.
    std::ostringstream discarded;
    std::ostream& out = options.Quiet && HasRendering(options) ? discarded : SummaryStream(options);
    const Report& last = series.Reports.back();
    if (const std::string host = HostLine(run.Context); !host.empty()) out << "Host: " << host << "\n";
    if (outcome.HaveSystem) PrintMachine(out, outcome.System);
    if (!last.Profiles.empty()) PrintReportSummary(out, last, outcome.Result, run.Scanned, run.Facts, options.HighestOnly);
    else PrintRecordSummary(out, outcome.Result);
    if (rendering.Repeat) PrintRepeatSummary(out, *rendering.Repeat);
    PrintMargins(out, series.Margins, series.Reports.size());
    if (series.Judged && series.Reports.size() > 1)
        out << "\nJudged result: " << JudgedText(*series.Judged) << " (the most frequent over the " << series.Reports.size()
            << " runs; a tie goes to the lower level)\n";

    if (options.IdentityFormat) {
        if (outcome.FailedAt == SessionOutcome::Step::Identity)
            return Fail(ExitFailure, outcome.Status, "cannot get the system identity text");
        out << "\n" << outcome.Identity;
    }
    out.flush();
    if (!outputError.empty()) return Fail(ExitFailure, outputError);
    if (!out) return Fail(ExitFailure, "cannot write to standard output");
    // The gate judges the result most runs gave: every bit of the level's mask reached, or it is below.
    if (options.FailBelow && series.Judged) {
        const std::string unsteady = UnsteadyGateLine(series.Margins, *options.FailBelow);
        if (!unsteady.empty()) Note(unsteady);
        const JudgedResult& judged = *series.Judged;
        if ((judged.Mask & run.FailBelowMask) != run.FailBelowMask) {
            std::cerr << "qorvane-profile: "
                      << (series.Reports.size() > 1 ? "the judged result " + JudgedText(judged)
                                                    : "the result " + Utf8FromRecord(outcome.Result.ResultName))
                      << " is below " << *options.FailBelow << " (--fail-below): exit status 3\n";
            return ExitBelowLevel;
        }
    }
    return ExitSuccess;
}

}  // namespace

// vkd3d's fixme: lines are the driver's notes to its developers, not to people profiling; they
// go unless asked for, and a value the user set (not empty) is kept.
void QuietDriverStack(bool verbose) {
    if (verbose) return;
    for (const char* name : {"VKD3D_DEBUG", "VKD3D_SHADER_DEBUG"}) {
        if (const char* value = std::getenv(name); value && *value) continue;
#ifdef _WIN32
        _putenv_s(name, "none");
#else
        setenv(name, "none", 1);
#endif
    }
}

int PrintVersions() {
    std::cout << "qorvane-profile " << QRV_VERSION_STRING << "\n";
    LoadedLibrary library;
    std::string error, file;
    if (!library.Load(error)) {
        std::cout.flush();
        return Fail(ExitFailure, error);
    }
    const std::string version = library.FileVersion(file);
    std::cout << "libqorvane " << version << (file.empty() ? "" : " (" + file + ")") << "\n";
    std::cout.flush();
    return std::cout ? ExitSuccess : Fail(ExitFailure, "cannot write to standard output");
}

int PrintHelp() {
    std::vector<std::string> names;
    for (const ScannedProfile& profile : ScanConfiguration(BuiltInDocument()).Profiles)
        names.push_back(profile.Name);
    std::cout << UsageText(names);
    std::cout.flush();
    return std::cout ? ExitSuccess : Fail(ExitFailure, "cannot write to standard output");
}

int RunProfileCommand(const Options& options) {
    auto run = std::make_unique<Invocation>();
    run->Settings = options;
    SetQuiet(options.Quiet);
    if (const int status = ReadDocument(*run); status != Continue) return status;
    if (const int status = CheckOutputs(options); status != Continue) return status;
    run->Scan = ScanConfiguration(run->Document);
    if (run->Scan.Status < 0) return RefuseConfiguration(*run);
    if (options.ListProfiles) return ListProfiles(*run);
    if (options.FromReportPath) return RenderSavedReport(options, run->Scan, run->Source);

    for (int (*stage)(Invocation&) : {BuildRequest, LoadLibrary, AnswerFromCache, MakeStorageProperties})
        if (const int status = stage(*run); status != Continue) return status;
    AnnounceRun(*run);
    if (const int status = RunSessions(*run); status != Continue) return status;
    int status = WriteOutputsAndPrint(*run);
    status = status == 0 && run->DiscoveryFailed ? ExitFailure : status;
    StoreResult(*run, status);
    return status;
}

}  // namespace QorvaneCli
