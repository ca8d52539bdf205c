// The "CPUPerformance" instrument: vertices per second of a small software vertex pipeline run on
// all cores. Random points go through a chain of matrices, are projected onto a 256 x 256 screen,
// shaded from a random normal and written into a colour buffer; 32 task groups of 5000 vertices
// each are spread over the workers of the parallel runtime.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "framework/Instrument.h"
#include "framework/VectorMath.h"

namespace QRVNativeInternal {

struct CpuVertex {
    VectorMath::Vector Position{};  // view space
    uint32_t Colour = 0;            // A8R8G8B8
    uint32_t X = 0;
    uint32_t Y = 0;
    bool Clipped = false;
};

// The five constant matrices of a run.
struct CpuSceneMatrices {
    VectorMath::Matrix RotX, RotY, RotZ, View, Projection;
};
CpuSceneMatrices BuildCpuSceneMatrices();

class CPUPerformanceInstrument final : public Instrument {
public:
    struct TaskGroup {
        std::mt19937 Generator;
        std::vector<CpuVertex> Vertices;
        VectorMath::Vector AveragePosition{};
    };

    CPUPerformanceInstrument();
    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override;

    // The work of one task group: TasksPerGroup vertices from the group's own generator.
    void ProcessTaskGroup(TaskGroup& group, const CpuSceneMatrices& matrices) const;

    uint32_t ScreenWidth = 256;
    uint32_t ScreenHeight = 256;
    uint32_t TaskGroups = 32;
    uint32_t TasksPerGroup = 5000;
    std::vector<uint32_t> ColourBuffer;
    std::vector<TaskGroup> Groups;

    // What the last run accumulated; the sample text reports the same.
    uint64_t TotalVertices = 0;
    uint64_t RenderedVertices = 0;
    float AveragePos[3] = {};
    // Where the last run's time went, in nanoseconds: the parallel phase and the rest of the timed
    // span (seeding, matrices, accumulation), for the benchmark's bound.
    int64_t ParallelNanoseconds = 0;
    int64_t SerialNanoseconds = 0;
};

}  // namespace QRVNativeInternal
