// Taking the context of a run on this machine: before the first run and after the last.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qorvane/qorvane.h>

#include "read/RunContext.h"
#include "run/LibraryLoader.h"

namespace QorvaneCli {

// Taken before the first run: versions, system, processors, load, start time, who measured (this
// machine's name and the --label pairs), and the storage test file's file system when
// `storagePath` is not empty. Warns (in Warnings) of a memory-backed storage test file; the
// load's warning follows from the load (ContextWarnings).
RunContext BeginRunContext(const LoadedLibrary& library, uint32_t repeat, uint32_t warmup,
                           const std::vector<std::pair<std::string, std::string>>& labels = {},
                           const std::string& storagePath = {});

// Taken after the last run: the load then, and the driver stack the library loaded; warns when
// this process may use fewer processors than the library counted. Returns the warnings it added.
std::vector<std::string> FinishRunContext(RunContext& context, const SystemInformation* system);

// The platform half (linux/ContextProbe.cpp, windows/ContextProbe.cpp).
std::string OperatingSystemName();
std::string KernelName();
std::string HostName();  // empty when the system does not say
std::optional<double> LoadAverage();
void AddDriverStack(std::vector<std::pair<std::string, std::string>>& stack);
StorageConditions StorageConditionsOf(const std::string& path);
ProcessorConditions UsableProcessors();  // the affinity and the quota; Usable follows from them

}  // namespace QorvaneCli
