// The measured runs of one invocation as records: each run's report and the result record the
// library returned for it. A live run fills it as it goes; --from reads it back from the JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "read/ReportReader.h"

namespace QorvaneCli {

// One run's result record as the library returned it.
struct RunResult {
    uint32_t Mask = 0;
    std::string Name;
};

struct RunSeries {
    std::vector<Report> Reports;     // every measured run, in order (one for a single run)
    std::vector<RunResult> Results;  // their records; empty when unknown (a saved XML report)
};

}  // namespace QorvaneCli
