// The record of the last profile run: ProfileRun -> GroupRun -> TestRun -> Sample. The XML
// report and the raw-values text are written from it.
#pragma once

#include <cstdint>
#include <deque>

#include "base/Text.h"

namespace QRVNativeInternal {

struct Sample {
    WideText Name;
    WideText Parameter;
    double Duration = 0.0;
    double Value = 0.0;
};

struct TestRun {
    uint32_t ResultMask = 0;
    WideText Name;
    double Duration = 0.0;
    double RawResult = 0.0;
    double Score = 0.0;
    std::deque<Sample> Samples;
    WideText Description;
    bool Reported = true;
};

struct GroupRun {
    uint32_t ResultMask = 0;
    WideText GroupType;
    WideText AdapterId;
    WideText AdapterDescription;
    double Duration = 0.0;
    // A deque, so that the run cursor's pointers stay valid while entries are appended.
    std::deque<TestRun> TestRuns;
    double Score = 0.0;
    double TotalScore = 0.0;
};

struct ProfileRun {
    uint32_t ResultMask = 0;
    WideText Name;
    std::deque<GroupRun> GroupRuns;
};

struct RunCursor {
    ProfileRun* CurrentProfileRun = nullptr;
    GroupRun* CurrentGroupRun = nullptr;
    TestRun* CurrentTestRun = nullptr;
};

}  // namespace QRVNativeInternal
