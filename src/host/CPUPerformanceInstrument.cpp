#include "host/CPUPerformanceInstrument.h"

#include <cstdio>
#include <new>
#include <numbers>
#include <span>

#include "host/HostInstruments.h"
#include "platform/ParallelFor.h"

namespace QRVNativeInternal {

using namespace VectorMath;

namespace {

// One 32-bit draw as a single-precision fraction of 2^32 (24 significant bits).
float UnitDraw(std::mt19937& generator) { return static_cast<float>(generator()) / 4294967296.0f; }

}  // namespace

CpuSceneMatrices BuildCpuSceneMatrices() {
    constexpr float kQuarterPi = std::numbers::pi_v<float> / 4.0f;
    CpuSceneMatrices m;
    m.RotX = RotationX(kQuarterPi);
    m.RotY = RotationY(kQuarterPi);
    m.RotZ = RotationZ(kQuarterPi);
    m.View = LookAtRH(Set(0.0f, 0.7f, 1.5f, 0.0f), Set(0.0f, -0.1f, 0.0f, 0.0f), Set(0.0f, 1.0f, 0.0f, 0.0f));
    m.Projection = PerspectiveFovRH(kQuarterPi, 1.0f, 1.0f, 1000.0f);
    return m;
}

CPUPerformanceInstrument::CPUPerformanceInstrument() {
    // A failed allocation leaves the tables empty, which Run reports. The vertex storage is made
    // (and its pages touched) here too: a profile runs the test once per context, so storage made
    // by the first run would put the allocation and its page faults into the measured time.
    try {
        ColourBuffer.resize(static_cast<size_t>(ScreenWidth) * ScreenHeight);
        Groups.resize(TaskGroups);
        for (TaskGroup& group : Groups) group.Vertices.resize(TasksPerGroup);
    } catch (const std::bad_alloc&) {
        ColourBuffer.clear();
        Groups.clear();
    }
}

void CPUPerformanceInstrument::ProcessTaskGroup(TaskGroup& group, const CpuSceneMatrices& m) const {
    const float width = static_cast<float>(ScreenWidth);
    const float height = static_cast<float>(ScreenHeight);
    const float halfWidth = width / 2.0f;
    const float halfHeight = height / 2.0f;

    group.Vertices.resize(TasksPerGroup);
    for (uint32_t i = 0; i < TasksPerGroup; ++i) {
        float u[6];
        // The order of the draws is part of the result: u[0] becomes z, u[1] y and u[2] x. A draw
        // of 0.75 gives the coordinate 2 * 0.75 - 1 = 0.5.
        for (float& draw : u) draw = UnitDraw(group.Generator);
        const Vector p = Set(2 * u[2] - 1, 2 * u[1] - 1, 2 * u[0] - 1, 1);
        const Vector d = Set(2 * u[5] - 1, 2 * u[4] - 1, 2 * u[3] - 1, 0);
        // A direction shorter than 0.01 (squared length 0.0001) is too close to zero to normalise,
        // so +z takes its place.
        const Vector n = Dot3(d, d) > 0.0001f ? Normalize3(d) : Set(0, 0, 1, 0);

        CpuVertex& vertex = group.Vertices[i];
        vertex.Position = Transform3(Transform3(Transform3(Transform3(p, m.RotX), m.RotY), m.RotZ), m.View);

        const Vector c = Transform3(vertex.Position, m.Projection);
        const Vector q = c / Splat(c[3]);
        // Maps -1..1 onto the screen: 0.25 gives 0.25 * 128 + 128 = 160. Exactly 1 gives 256, one
        // past the last column, which the test below rejects.
        const float sx = q[0] * halfWidth + halfWidth;
        const float sy = q[1] * halfHeight + halfHeight;
        // Written so that NaN (c.w = 0) fails every comparison and counts as clipped.
        if (sx >= 0.0f && sx < width && sy >= 0.0f && sy < height) {
            vertex.Clipped = false;
            vertex.X = static_cast<uint32_t>(sx);
            vertex.Y = static_cast<uint32_t>(sy);
            // Normal components move from -1..1 to 0..1 and darken as the depth q[2] nears 1. This
            // scales alpha too, hence the reset to 1 after it.
            Vector colour = (n * Splat(0.5f) + Splat(0.5f)) * Splat(1.0f - q[2]);
            colour[3] = 1.0f;
            vertex.Colour = StoreColor(colour);
        } else {
            // The next run reuses the vertices, so both branches must write the flag. X, Y and
            // Colour of a clipped vertex may be left over from an earlier run.
            vertex.Clipped = true;
        }

        // Each step moves halfway to the new position, so the last vertex weighs 1/2 and the one
        // before it 1/4: coordinates 0, 4, 8 give 0, 2, 5. The result depends on the vertex order.
        if (i == 0)
            group.AveragePosition = vertex.Position;
        else
            group.AveragePosition += (vertex.Position - group.AveragePosition) * Splat(0.5f);
    }
}

namespace {

// The test's Description when its workers could not be had; returns the status.
HRESULT Unstarted(QRVContext& context, const std::string& why, HRESULT hr) {
    DescribeTest(context, FromAscii("The parallel loop's workers could not be started: " + why + "."));
    return hr;
}

}  // namespace

HRESULT CPUPerformanceInstrument::Run(QRVContext& context, const TestSpec&, double& value) {
    if (ColourBuffer.empty() || Groups.empty()) return E_FAIL;

    // Outlives the timed span: joining the workers at its end is not part of the measurement.
    Platform::ParallelSession session;
    // The workers are started inside the session but before the clock starts: the test measures
    // the work, not how long the runtime takes to bring up its threads. One that cannot be started
    // fails the test at once, with the reason.
    std::string why;
    HRESULT hr = Platform::WakeWorkers(&why);
    if (FAILED(hr)) return Unstarted(context, why, hr);
    const int64_t start = NowNanoseconds(context);

    std::mt19937 master(5489u);
    for (TaskGroup& group : Groups) group.Generator.seed(master());

    const CpuSceneMatrices matrices = BuildCpuSceneMatrices();
    const int64_t parallelStart = NowNanoseconds(context);
    hr = Platform::ParallelForEach(std::span<TaskGroup>(Groups),
                                   [&](TaskGroup& group) { ProcessTaskGroup(group, matrices); }, &why);
    if (FAILED(hr)) return Unstarted(context, why, hr);
    ParallelNanoseconds = NowNanoseconds(context) - parallelStart;

    std::fill(ColourBuffer.begin(), ColourBuffer.end(), 0u);
    TotalVertices = 0;
    RenderedVertices = 0;
    Vector sum = Splat(0.0f);
    // Half the vertices are clipped, at random, so a branch per vertex would be mispredicted half
    // the time. Without one, a clipped vertex's colour goes to a scratch word instead (index 0 of
    // the first target: its X and Y may be stale).
    uint32_t scratch = 0;
    uint32_t* const targets[2] = {&scratch, ColourBuffer.data()};
    for (const TaskGroup& group : Groups) {
        uint64_t rendered = 0;
        for (const CpuVertex& vertex : group.Vertices) {
            const size_t shown = static_cast<size_t>(!vertex.Clipped);
            const size_t index = (static_cast<size_t>(vertex.Y) * ScreenWidth + vertex.X) & (0 - shown);
            targets[shown][index] = vertex.Colour;
            rendered += shown;
        }
        TotalVertices += group.Vertices.size();
        RenderedVertices += rendered;
        sum += group.AveragePosition;
    }
    const Vector average = sum / Splat(static_cast<float>(Groups.size()));
    for (int i = 0; i < 3; ++i) AveragePos[i] = average[i];

    const double seconds = SecondsSince(context, start);
    SerialNanoseconds = static_cast<int64_t>(seconds * 1e9) - ParallelNanoseconds;
    value = static_cast<double>(TotalVertices) / seconds;

    if (SamplesWanted(context)) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "TaskGroups: %d TasksPerGroup: %d TotalVertices: %llu RenderedVertices: %llu "
                      "AveragePos:(%f,%f,%f)",
                      static_cast<int>(TaskGroups), static_cast<int>(TasksPerGroup),
                      static_cast<unsigned long long>(TotalVertices), static_cast<unsigned long long>(RenderedVertices),
                      static_cast<double>(AveragePos[0]), static_cast<double>(AveragePos[1]),
                      static_cast<double>(AveragePos[2]));
        AddSample(context, seconds, value, FromAscii(text));
    }
    return S_OK;
}

std::shared_ptr<Instrument> CreateCPUPerformanceInstrument() { return std::make_shared<CPUPerformanceInstrument>(); }

}  // namespace QRVNativeInternal
