// Taking the context of a run: the portable part; the operating system's half is in linux/ or windows/.
#include "run/ContextProbe.h"

#include <ctime>
#include <thread>

#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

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
                           const std::vector<std::pair<std::string, std::string>>& labels) {
    RunContext context;
    context.HostName = HostName();
    context.Labels = labels;
    context.LibraryVersion = library.FileVersion(context.LibraryFile);
    context.OperatingSystem = OperatingSystemName();
    context.Kernel = KernelName();
    context.LogicalProcessors = std::thread::hardware_concurrency();
    context.LoadBefore = LoadAverage();
    context.StartTime = UtcNow();
    context.Repeat = repeat;
    context.Warmup = warmup;
    return context;
}

void FinishRunContext(RunContext& context, const SystemInformation* system) {
    context.LoadAfter = LoadAverage();
    AddDriverStack(context.DriverStack);
    if (!system) return;
    for (uint32_t i = 0; i < system->NumAdapters && i < QRV_MAX_ADAPTERS; ++i) {
        const AdapterInformation& adapter = system->Adapters[i];
        const std::string driver = Utf8FromRecord(adapter.DriverVersion);
        context.DriverStack.emplace_back("display driver",
                                         Utf8FromRecord(adapter.Description) + ": " + (driver.empty() ? "unknown" : driver));
    }
}

}  // namespace QorvaneCli
