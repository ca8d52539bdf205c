// Taking the context of a run: the portable part; the operating system's half is in linux/ or windows/.
#include "run/ContextProbe.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <thread>

#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

// Fills a RunContext in two halves around the profile runs: BeginRunContext creates it with what
// is known beforehand, and FinishRunContext completes the same object with the later load, the
// driver stack and the display drivers. The usable processor count worked out in the first half
// stays in the context, and the second half compares it with the machine's count to decide on a
// warning.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

RunContext BeginRunContext(const LoadedLibrary& library, uint32_t repeat, uint32_t warmup,
                           const std::vector<std::pair<std::string, std::string>>& labels, const std::string& storagePath) {
    RunContext context;
    context.HostName = HostName();
    context.Labels = labels;
    // FileVersion returns the version and writes the file's path into its argument, so this one
    // call fills both fields.
    context.LibraryVersion = library.FileVersion(context.LibraryFile);
    context.OperatingSystem = OperatingSystemName();
    context.Kernel = KernelName();
    context.LogicalProcessors = std::thread::hardware_concurrency();
    context.LoadBefore = LoadAverage();
    context.StartTime = UtcNow();
    context.Repeat = repeat;
    context.Warmup = warmup;
    ProcessorConditions& processors = context.Processors.emplace(UsableProcessors());
    processors.Usable = processors.Affinity;
    if (processors.CpuQuota) {
        // A fractional quota is rounded up, and to at least 1: 2.5 gives 3, 0.2 gives 1. With an
        // affinity of 8, a quota of 2.5 leaves 3 usable; an affinity of 0 sets no limit, so the
        // quota alone decides.
        const unsigned byQuota = static_cast<unsigned>(std::max(1.0, std::ceil(*processors.CpuQuota)));
        processors.Usable = processors.Usable ? std::min(processors.Usable, byQuota) : byQuota;
    }
    if (!storagePath.empty()) {
        context.Storage = StorageConditionsOf(storagePath);
        if (context.Storage->MemoryBacked)
            context.Warnings.push_back("the storage test file is on a memory-backed file system (" +
                                       (context.Storage->FileSystem.empty() ? std::string("unknown") : context.Storage->FileSystem) +
                                       "): StorageSpeed measures memory, not a drive (a StorageSpeedTestFile property or "
                                       "XDG_CACHE_HOME elsewhere avoids this)");
    }
    return context;
}

std::vector<std::string> FinishRunContext(RunContext& context, const SystemInformation* system) {
    context.LoadAfter = LoadAverage();
    AddDriverStack(context.DriverStack);
    std::vector<std::string> added;
    // The library's count is preferred; without a system record, or when its count is 0, the count
    // taken at the start is used. If that is 0 as well, the comparison below cannot hold and no
    // warning is made.
    const unsigned machine = system && system->NumProcessors ? system->NumProcessors : context.LogicalProcessors;
    if (context.Processors && context.Processors->Usable && context.Processors->Usable < machine) {
        added.push_back("this process may use " + std::to_string(context.Processors->Usable) + " of the " +
                        std::to_string(machine) + " logical processors (" + LimitsText(*context.Processors) +
                        "): CPUPerformance measures those only");
        // Kept in the context as well as returned, so the caller can tell this warning from those
        // already there.
        context.Warnings.push_back(added.back());
    }
    if (!system) return added;
    for (uint32_t i = 0; i < system->NumAdapters && i < QRV_MAX_ADAPTERS; ++i) {
        const AdapterInformation& adapter = system->Adapters[i];
        const std::string driver = Utf8FromRecord(adapter.DriverVersion);
        context.DriverStack.emplace_back("display driver",
                                         Utf8FromRecord(adapter.Description) + ": " + (driver.empty() ? "unknown" : driver));
    }
    return added;
}

}  // namespace QorvaneCli
