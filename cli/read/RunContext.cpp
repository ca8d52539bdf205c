// The run context as lines of text, and its warning about a loaded machine.
#include "read/RunContext.h"

#include <cstdio>

namespace QorvaneCli {

namespace {

// Turns a run's context into the text the outputs show and derives the load warning from its
// figures. ContextLines gathers label and value pairs in a fixed order, taking the composite
// values from StorageText and from ProcessorsText, which wraps LimitsText. LoadText rounds to two
// decimals for both the load line and the warning, so the two agree. ContextWarnings puts the
// computed load warning ahead of the stored ones; it is worked out on each call and not kept in
// the context.
std::string LoadText(double load) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", load);
    return text;
}

}  // namespace

std::string HostLine(const RunContext& context) {
    // Labels alone are enough for a line: without a host name, rack=r1 and os=debian give "unknown
    // (rack=r1, os=debian)".
    if (context.HostName.empty() && context.Labels.empty()) return {};
    std::string labels;
    for (const auto& [key, value] : context.Labels) labels += (labels.empty() ? "" : ", ") + key + "=" + value;
    return (context.HostName.empty() ? std::string("unknown") : context.HostName) + (labels.empty() ? "" : " (" + labels + ")");
}

std::vector<std::pair<std::string, std::string>> ContextLines(const RunContext& context) {
    std::vector<std::pair<std::string, std::string>> lines;
    if (!context.HostName.empty()) lines.emplace_back("host", context.HostName);
    for (const auto& [key, value] : context.Labels) lines.emplace_back("label " + key, value);
    lines.insert(lines.end(), {
        {"command", "qorvane-profile " + context.CommandVersion},
        {"library", context.LibraryVersion + (context.LibraryFile.empty() ? "" : " (" + context.LibraryFile + ")")},
        {"operating system", context.OperatingSystem},
        {"kernel", context.Kernel},
    });
    for (const auto& [component, what] : context.DriverStack) lines.emplace_back(component, what);
    lines.emplace_back("logical processors", std::to_string(context.LogicalProcessors));
    // Processors and storage get a line only when the context holds them, while the unconditional
    // entries above appear even with an empty value.
    if (context.Processors) lines.emplace_back("usable processors", ProcessorsText(*context.Processors));
    if (context.Storage) lines.emplace_back("storage test file", StorageText(*context.Storage));
    // One reading is enough for the line: 0.5 before and nothing after gives "0.50 before, unknown
    // after".
    if (context.LoadBefore || context.LoadAfter)
        lines.emplace_back("load average", (context.LoadBefore ? LoadText(*context.LoadBefore) : "unknown") + " before, " +
                                               (context.LoadAfter ? LoadText(*context.LoadAfter) : "unknown") + " after");
    lines.emplace_back("started", context.StartTime);
    lines.emplace_back("runs", std::to_string(context.Repeat) + " measured, " + std::to_string(context.Warmup) + " warm-up");
    return lines;
}

std::string LoadWarning(const RunContext& context) {
    // The comparison is strict: a load of 8 on 8 processors passes and 8.01 warns. A processor
    // count of 0 means there is nothing to compare with, so it gives no warning.
    if (!context.LoadBefore || context.LogicalProcessors == 0 || *context.LoadBefore <= context.LogicalProcessors) return {};
    return "the load average is " + LoadText(*context.LoadBefore) + " on " + std::to_string(context.LogicalProcessors) +
           " logical processors: results are unreliable while other work runs";
}

std::string StorageText(const StorageConditions& storage) {
    return storage.Path + " (" + (storage.FileSystem.empty() ? std::string("file system unknown") : storage.FileSystem) +
           (storage.MemoryBacked ? ", memory-backed)" : ")");
}

std::string LimitsText(const ProcessorConditions& processors) {
    // The buffer starts as "none" and is overwritten only when a quota exists: 1.5 becomes "1.50
    // processors".
    char quota[40] = "none";
    if (processors.CpuQuota) std::snprintf(quota, sizeof quota, "%.2f processors", *processors.CpuQuota);
    return "affinity " + std::to_string(processors.Affinity) + ", CPU quota " + quota;
}

std::string ProcessorsText(const ProcessorConditions& processors) {
    return std::to_string(processors.Usable) + " (" + LimitsText(processors) + ")";
}

std::vector<std::string> ContextWarnings(const RunContext& context) {
    std::vector<std::string> warnings;
    if (std::string load = LoadWarning(context); !load.empty()) warnings.push_back(std::move(load));
    warnings.insert(warnings.end(), context.Warnings.begin(), context.Warnings.end());
    return warnings;
}

}  // namespace QorvaneCli
