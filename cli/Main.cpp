// qorvane-profile: profiles this machine through the Qorvane library, as a host application
// would, and prints what it measured.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>

#include <qorvane/qorvane.h>

#include "ConfigurationScan.h"
#include "Diagnosis.h"
#include "HResultText.h"
#include "LibraryLoader.h"
#include "Options.h"
#include "ProfileListing.h"
#include "ReportReader.h"
#include "StorageTestFile.h"
#include "Summary.h"
#include "TextUtil.h"

extern const unsigned char DefaultConfigurationBytes[];
extern const std::size_t DefaultConfigurationBytesSize;

namespace QorvaneCli {

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// A failure of the library ends with its status code and the code's name.
int Fail(int status, int32_t hr, const std::string& message) {
    std::cerr << "qorvane-profile: error: " << message << " (" << DescribeHResult(hr) << ")\n";
    return status;
}

// The command's own failures (the command line, files, the cache) are said in words alone.
int Fail(int status, const std::string& message) {
    std::cerr << "qorvane-profile: error: " << message << "\n";
    return status;
}

void Note(const std::string& message) { std::cerr << "qorvane-profile: " << message << "\n"; }

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the configuration '" + path + "': " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read the configuration '" + path + "'";
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

int32_t ReadDocument(const QorvaneApi& api, QRVContextHandle context, const std::string& document) {
    BlobHolder blob;
    const int32_t hr = api.CreateBlob(static_cast<uint32_t>(document.size()), blob.Out());
    if (hr < 0) return hr;
    if (!document.empty()) std::memcpy(blob.Get()->GetBufferPointer(), document.data(), document.size());
    return api.ReadConfiguration(context, blob.Get());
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

int Run(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) return Fail(ExitUsage, error);
    if (options.Help) {
        std::cout << UsageText();
        return 0;
    }

    std::string document;
    std::string source;
    if (!options.ConfigurationPath) {
        document.assign(reinterpret_cast<const char*>(DefaultConfigurationBytes), DefaultConfigurationBytesSize);
        source = "the built-in configuration";
    } else if (*options.ConfigurationPath == "-") {
        std::ios::sync_with_stdio(false);
        document.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        source = "standard input";
    } else {
        if (const std::string problem = ConfigurationPathProblem(*options.ConfigurationPath); !problem.empty())
            return Fail(ExitFailure, problem);
        if (!ReadWholeFile(*options.ConfigurationPath, document, error)) return Fail(ExitFailure, error);
        source = "'" + *options.ConfigurationPath + "'";
    }
    if (document.size() > 0xFFFFFFFFull) return Fail(ExitFailure, "the configuration is larger than 4 GiB");
    if (IsBlankDocument(document)) return Fail(ExitFailure, "the configuration from " + source + " is empty");
    // Outputs that cannot be written are found before the run, not after it.
    for (const auto& [output, what] : {std::pair{&options.ReportPath, "the report"}, std::pair{&options.RawPath, "the raw values"}})
        if (*output)
            if (const std::string problem = OutputProblem(**output); !problem.empty())
                return Fail(ExitUsage, std::string("cannot write ") + what + " to '" + **output + "': " + problem);

    const ScannedConfiguration scan = ScanConfiguration(DocumentAsUtf8(document));
    if (options.ListProfiles) {
        if (scan.Profiles.empty()) return Fail(ExitFailure, "no profile found in " + source);
        PrintProfileListing(std::cout, scan);
        std::cout.flush();
        return std::cout ? 0 : Fail(ExitFailure, "cannot write to standard output");
    }

    const std::string profileName =
        options.ProfileName ? *options.ProfileName : (scan.Profiles.empty() ? std::string() : scan.Profiles.front().Name);
    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    if (!Utf16IntoRecord(profileName, request.ProfileName, 64))
        return Fail(ExitUsage, "the profile name is not UTF-8 text of at most 63 characters");
    request.Flags = (options.HighestOnly ? QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY : 0u) |
                    (options.NoSamples ? QRV_REQUEST_FLAG_NO_SAMPLES : 0u);
    request.NumExcludedAdapters = static_cast<uint32_t>(options.ExcludedAdapters.size());
    for (size_t i = 0; i < options.ExcludedAdapters.size(); ++i) request.ExcludedAdapters[i] = options.ExcludedAdapters[i];
    const ScannedProfile* scanned = FindScannedProfile(scan, profileName);

    LoadedLibrary library;
    if (!library.Load(error)) return Fail(ExitFailure, error);
    const QorvaneApi& api = library.Api();

    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.Flags = options.SoftwareAdapters ? QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS : 0u;
    auto context = std::make_unique<ContextHolder>(api);
    int32_t hr = context->Create(desc);
    if (hr < 0) return Fail(ExitFailure, hr, "cannot create a profiling context");

    // A machine without a usable display adapter still runs its host groups.
    bool noAdapter = false;
    hr = ReadDocument(api, context->Get(), document);
    if (hr == QRV_DXGI_ERROR_UNSUPPORTED) noAdapter = true;
    else if (hr < 0) {
        const std::string reason = RefusalReason(hr, document);
        return Fail(ExitFailure, hr, "the library refused the configuration from " + source + (reason.empty() ? "" : ": " + reason));
    }

    // Software adapters as a fallback: a second context that accepts them replaces the first
    // when it finds an adapter (the choice is made when a context is created).
    if (noAdapter && options.SoftwareFallback && !options.SoftwareAdapters && !options.HardwareOnly) {
        ContextDesc softwareDesc = desc;
        softwareDesc.Flags |= QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
        auto software = std::make_unique<ContextHolder>(api);
        if (software->Create(softwareDesc) >= 0 &&
            ReadDocument(api, software->Get(), document) >= 0) {
            SystemInformation found{};
            found.StructureVersion = QRV_SYSTEM_INFORMATION_VERSION;
            for (AdapterInformation& adapter : found.Adapters) adapter.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
            std::string name = "a software adapter";
            if (api.GetSystemInformation(software->Get(), &found) >= 0 && found.NumAdapters > 0)
                name = "the software adapter \"" + Utf8FromRecord(found.Adapters[0].Description, 128) + "\"";
            Note("no hardware display adapter found; measuring " + name + " instead (--hardware-only refuses it)");
            context = std::move(software);
            noAdapter = false;
        }
    }

    // The storage test file goes to the library as a second, one-property document read after
    // the host's. A property keeps its first value, so a file the configuration names itself
    // always wins, and the scan below only spares creating a file that would not be used.
    // Splicing the property into the host's text instead would mean editing XML we do not
    // parse fully. Both reads come before the run: each one redoes adapter discovery, which is
    // harmless then (the processor facts are collected by the run's first "System" test).
    std::string storagePath = scan.StorageTestFile;
    if (scanned && scanned->HasTest("StorageSpeed") && !scan.NamesStorageTestFile) {
        std::string& path = storagePath;
        bool created = false;
        const uint64_t bytes = StorageTestFileBytes();
        if (!EnsureStorageTestFile(bytes, path, created, error))
            return Fail(ExitFailure, error + "; " + StorageTestFileAlternatives());
        if (created) Note("created the storage test file " + path + " (" + std::to_string(bytes >> 20) + " MiB)");
        std::string properties =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QorvaneHostProperties><PropertyGroup><StorageSpeedTestFile>";
        if (!EscapeXml(path, properties))
            return Fail(ExitFailure, "the cache path cannot be written into XML: " + path);
        properties += "</StorageSpeedTestFile></PropertyGroup></QorvaneHostProperties>\n";
        hr = ReadDocument(api, context->Get(), properties);
        if (hr == QRV_DXGI_ERROR_UNSUPPORTED) noAdapter = true;
        else if (hr < 0) return Fail(ExitFailure, hr, "the library refused the storage test file property");
    }
    if (noAdapter)
        Note(std::string("no usable display adapter found; adapter groups will report no adapter") +
             (options.SoftwareAdapters || options.HardwareOnly ? "" : " (--software-adapters accepts a software rasteriser)"));

    if (profileName.empty()) return Fail(ExitFailure, "no profile found in " + source);
    if (scanned) {
        size_t adapterGroups = 0;
        for (const ScannedGroup& group : scanned->Groups) adapterGroups += group.IsAdapterGroup ? 1 : 0;
        const size_t tests = scanned->TestCount(), groups = scanned->Groups.size();
        Note("running profile \"" + scanned->Name + "\": " + std::to_string(tests) + (tests == 1 ? " test in " : " tests in ") +
             std::to_string(groups) + (groups == 1 ? " group" : " groups") +
             (adapterGroups ? " (adapter groups run once per adapter)" : ""));
    } else {
        Note("running profile \"" + profileName + "\"");
    }

    RunProfileResult result{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    BlobHolder report, raw;
    const auto start = std::chrono::steady_clock::now();
    hr = api.RunProfile(context->Get(), &request, &result, report.Out(), options.RawPath ? raw.Out() : nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char timing[64];
    std::snprintf(timing, sizeof timing, "%.2f s", seconds);
    Note(std::string(hr >= 0 ? "profile finished in " : "profile stopped after ") + timing);

    SystemInformation system{};
    system.StructureVersion = QRV_SYSTEM_INFORMATION_VERSION;
    for (AdapterInformation& adapter : system.Adapters) adapter.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
    for (MonitorInformation& monitor : system.Monitors) monitor.StructureVersion = QRV_MONITOR_INFORMATION_VERSION;
    const bool haveSystem = api.GetSystemInformation(context->Get(), &system) >= 0;

    if (hr < 0) {
        PrintFailedRunSummary(std::cout, result);
        std::cout.flush();
        if (!scanned && result.NumGroupResults == 0 && hr == QRV_E_FAIL)
            return Fail(ExitFailure, hr, "no profile named \"" + profileName + "\" in " + source);
        return Fail(ExitFailure, hr, "the profile run failed" + FailedRunReason(result, scanned, storagePath));
    }

    // The summary is printed even when an output cannot be written after all.
    const std::string reportBytes = report.Bytes();
    std::string outputError, writeError;
    if (options.ReportPath && !WriteWholeFile(*options.ReportPath, reportBytes, writeError)) outputError = writeError;
    if (options.RawPath && !WriteWholeFile(*options.RawPath, raw.Bytes(), writeError) && outputError.empty())
        outputError = writeError;

    if (haveSystem) PrintMachine(std::cout, system);
    Report parsed;
    if (ReadReport(reportBytes, parsed)) PrintReportSummary(std::cout, parsed, result, scanned);
    else PrintRecordSummary(std::cout, result);

    if (options.IdentityFormat) {
        BlobHolder identity;
        hr = api.GetSystemIdentityString(context->Get(), *options.IdentityFormat, identity.Out());
        if (hr < 0) return Fail(ExitFailure, hr, "cannot get the system identity text");
        std::cout << "\n" << identity.Bytes();
    }
    std::cout.flush();
    if (!outputError.empty()) return Fail(ExitFailure, outputError);
    return std::cout ? 0 : Fail(ExitFailure, "cannot write to standard output");
}

}  // namespace

}  // namespace QorvaneCli

int main(int argc, char** argv) {
    try {
        return QorvaneCli::Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return QorvaneCli::Fail(1, "out of memory");
    } catch (const std::exception& e) {
        return QorvaneCli::Fail(1, e.what());
    }
}
