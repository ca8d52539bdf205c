// The context of a run, recorded beside its results so that a figure can be read later with
// what surrounded it: the command's and the library's versions, the operating system, the
// driver stack the library ran on, the processors and their load, when it started and how
// often it ran. The XML report is the library's and stays as it is; the command's own outputs
// (JSON, CSV, Markdown, the page) carry this, and a saved JSON report gives it back. It is
// taken on this machine by run/ContextProbe.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qorvane/qorvane.h>

namespace QorvaneCli {

// The storage test file a profile's StorageSpeed read: where, on what file system, and whether
// that keeps its data in memory (a read then measures memory, not a drive).
struct StorageConditions {
    std::string Path;
    std::string FileSystem;  // "ext4", "tmpfs", "NTFS"; empty when unknown
    bool MemoryBacked = false;
};

// The processors this process may use: an affinity mask or a CPU quota leaves CPUPerformance
// fewer than the machine has (and than NumProcessors counts).
struct ProcessorConditions {
    unsigned Usable = 0;             // the fewer of the affinity and the quota rounded up
    unsigned Affinity = 0;           // processors in the affinity mask
    std::optional<double> CpuQuota;  // processors' worth of time a cgroup or job allows; none when unlimited
};

struct RunContext {
    std::string CommandVersion = QRV_VERSION_STRING;
    std::string LibraryVersion, LibraryFile;
    std::string OperatingSystem, Kernel;
    std::vector<std::pair<std::string, std::string>> DriverStack;  // component, what it is
    unsigned LogicalProcessors = 0;
    std::optional<double> LoadBefore, LoadAfter;  // one-minute load average, where the system has one
    std::string StartTime;                        // UTC, 2020-05-05T14:03:09Z
    uint32_t Repeat = 1, Warmup = 0;
    std::optional<StorageConditions> Storage;       // when the profile measures storage
    std::optional<ProcessorConditions> Processors;  // those this process may use
    std::vector<std::string> Warnings;              // beyond the load: a sparse or memory-backed storage
                                                    // test file, fewer usable processors
    // Who measured: this machine's name and the --label KEY=VALUE pairs, in the order given.
    std::string HostName;
    std::vector<std::pair<std::string, std::string>> Labels;
};

// "name (rack=r1, os=debian)" as the text summary shows it; empty when the context knows neither.
std::string HostLine(const RunContext& context);

// "label: value" pairs in a fixed order, for the text outputs: the host and its labels first.
std::vector<std::pair<std::string, std::string>> ContextLines(const RunContext& context);

// A warning when the load before the run exceeds the processors; empty otherwise.
std::string LoadWarning(const RunContext& context);

// "/home/a/.cache/qorvane/StorageSpeedTestFile.bin (ext4)", "… (tmpfs, memory-backed)".
std::string StorageText(const StorageConditions& storage);
// "6 (affinity 6, CPU quota none)", and the part in brackets alone.
std::string ProcessorsText(const ProcessorConditions& processors);
std::string LimitsText(const ProcessorConditions& processors);

// Every warning about the run: the load's, then the others.
std::vector<std::string> ContextWarnings(const RunContext& context);

}  // namespace QorvaneCli
