/*
 * Gathers what surrounds a run and renders it as text. BeginRunContext creates the context and
 * FinishRunContext completes it, with the runs in between. ContextLines and LoadWarning only read
 * it; LoadWarning needs nothing from FinishRunContext and so works before the first run.
 */
#include "RunContext.h"

#include <cstdio>
#include <ctime>
#include <thread>

#include "TextUtil.h"

namespace QorvaneCli {

namespace {

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    // The two functions take their arguments in opposite order. Both write to the caller's struct,
    // not to the static one that std::gmtime shares.
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string LoadText(double load) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", load);
    return text;
}

}  // namespace

RunContext BeginRunContext(const LoadedLibrary& library, uint32_t repeat, uint32_t warmup) {
    RunContext context;
    // LibraryFile is empty until this call, the only place here that can fill it.
    context.LibraryVersion = library.FileVersion(context.LibraryFile);
    context.OperatingSystem = OperatingSystemName();
    context.Kernel = KernelName();
    // The standard allows 0 here when the count is unknown; LoadWarning gives no warning then.
    context.LogicalProcessors = std::thread::hardware_concurrency();
    context.LoadBefore = LoadAverage();
    context.StartTime = UtcNow();
    context.Repeat = repeat;
    context.Warmup = warmup;
    return context;
}

// Appends to DriverStack, so a second call would list the drivers twice. Without system
// information the load and the platform's own entries are still recorded.
void FinishRunContext(RunContext& context, const SystemInformation* system) {
    context.LoadAfter = LoadAverage();
    AddDriverStack(context.DriverStack);
    if (!system) return;
    // Both limits apply, so a reported count above QRV_MAX_ADAPTERS does not carry the loop
    // further.
    for (uint32_t i = 0; i < system->NumAdapters && i < QRV_MAX_ADAPTERS; ++i) {
        const AdapterInformation& adapter = system->Adapters[i];
        const std::string driver = Utf8FromRecord(adapter.DriverVersion);
        context.DriverStack.emplace_back("display driver",
                                         Utf8FromRecord(adapter.Description) + ": " + (driver.empty() ? "unknown" : driver));
    }
}

std::vector<std::pair<std::string, std::string>> ContextLines(const RunContext& context) {
    std::vector<std::pair<std::string, std::string>> lines = {
        {"command", "qorvane-profile " + context.CommandVersion},
        {"library", context.LibraryVersion + (context.LibraryFile.empty() ? "" : " (" + context.LibraryFile + ")")},
        {"operating system", context.OperatingSystem},
        {"kernel", context.Kernel},
    };
    for (const auto& [component, what] : context.DriverStack) lines.emplace_back(component, what);
    lines.emplace_back("logical processors", std::to_string(context.LogicalProcessors));
    // One known load is enough for the line, with "unknown" for the other; with neither the line
    // is left out.
    if (context.LoadBefore || context.LoadAfter)
        lines.emplace_back("load average", (context.LoadBefore ? LoadText(*context.LoadBefore) : "unknown") + " before, " +
                                               (context.LoadAfter ? LoadText(*context.LoadAfter) : "unknown") + " after");
    lines.emplace_back("started", context.StartTime);
    lines.emplace_back("runs", std::to_string(context.Repeat) + " measured, " + std::to_string(context.Warmup) + " warm-up");
    return lines;
}

std::string LoadWarning(const RunContext& context) {
    // The load must be strictly above the count: 8.00 on 8 processors gives no warning, 8.01 does.
    if (!context.LoadBefore || context.LogicalProcessors == 0 || *context.LoadBefore <= context.LogicalProcessors) return {};
    return "the load average is " + LoadText(*context.LoadBefore) + " on " + std::to_string(context.LogicalProcessors) +
           " logical processors: results are unreliable while other work runs";
}

}  // namespace QorvaneCli
