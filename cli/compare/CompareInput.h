// One side of a comparison: the runs a report this command wrote holds, read from its JSON
// (one run, or the values of every run of --repeat) or from its XML report (one run).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace QorvaneCli {

struct SideTest {
    std::string GroupType;       // "System", "D3DAdapter", ...
    size_t GroupOccurrence = 0;  // among the passes of that type, in run order
    std::string AdapterId, AdapterDescription;  // empty for host groups
    std::string Name;
    std::string Result;       // the verdict of the last run
    std::string Description;  // of the last run
    int UnitKind = 0;         // 0: a plain number
    std::vector<double> Values;  // one per run; empty when no run gave a value
    bool OutputCheckFailed = false;
};

struct SideAdapter {
    std::string Description, DriverVersion;
};

struct Side {
    std::string Label;  // the file as the user named it
    std::string Profile, Result, Date;
    size_t Runs = 1;
    std::string Processor, Memory;  // from the identity text
    std::vector<SideAdapter> Adapters;
    std::vector<SideTest> Tests;
};

// False with a message (naming the file) when the bytes are no report of this command's.
bool ReadSide(std::string_view bytes, const std::string& label, Side& side, std::string& error);

// A failed output check shows in a test's description by this phrase.
bool IsOutputCheckFailure(std::string_view description);

}  // namespace QorvaneCli
