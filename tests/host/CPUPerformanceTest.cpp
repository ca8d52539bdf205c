/*
 * Checks the CPU vertex workload from the bottom up: first the matrix, sine and colour helpers
 * against numbers worked out by hand, then complete runs of the instrument. The run tests mostly
 * go through RunOnce, which sets up a context, runs the instrument and copies its public results
 * into a RunOutcome. Those copies let one instrument run twice and still be compared with itself.
 * The comparisons between runs are exact, so the results must not depend on how the work is split
 * between threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "host/CPUPerformanceInstrument.h"
#include "interface/QRVContext.h"
#include "platform/ParallelFor.h"
#include "support/PublishedRun.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::VectorMath;

namespace {

void ExpectRow(const Matrix& m, int row, float x, float y, float z, float w, const char* label) {
    const float expected[4] = {x, y, z, w};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(m.Row[row][i], expected[i], 2e-6f) << label << " row " << row << " column " << i;
}

// Holds copies, not references: another run on the same instrument may overwrite its buffer and
// counters, and the TestRun dies with RunOnce.
struct RunOutcome {
    HRESULT Status;
    uint64_t Total, Rendered;
    float Average[3];
    std::vector<uint32_t> Colours;
    std::deque<Sample> Samples;
    double Value;
};

RunOutcome RunOnce(CPUPerformanceInstrument& instrument, uint32_t flags = 0) {
    QRVContext context;
    TestRun run;
    RunProfileRequest request{};
    request.Flags = flags;
    // Named, so that it lives until RunOnce returns; an unnamed temporary would be destroyed
    // before Run is called.
    const Testing::PublishedRun published(context, request, &run);
    TestSpec test;
    test.Name = u"CPUPerformance";
    double value = 0.0;
    const HRESULT hr = instrument.Run(context, test, value);
    return {hr,
            instrument.TotalVertices,
            instrument.RenderedVertices,
            {instrument.AveragePos[0], instrument.AveragePos[1], instrument.AveragePos[2]},
            instrument.ColourBuffer,
            run.Samples,
            value};
}

}  // namespace

TEST(VectorMath, MatricesMatchHandComputedValues) {
    const CpuSceneMatrices m = BuildCpuSceneMatrices();
    // The rotations are by 45 degrees, where sine and cosine are both sqrt(0.5) = 0.7071. Vectors
    // are rows, so the positive sine stands above the diagonal in RotX and RotZ, and below it in
    // RotY.
    const float r = std::sqrt(0.5f);
    ExpectRow(m.RotX, 0, 1, 0, 0, 0, "RotX");
    ExpectRow(m.RotX, 1, 0, r, r, 0, "RotX");
    ExpectRow(m.RotX, 2, 0, -r, r, 0, "RotX");
    ExpectRow(m.RotY, 0, r, 0, -r, 0, "RotY");
    ExpectRow(m.RotY, 2, r, 0, r, 0, "RotY");
    ExpectRow(m.RotZ, 0, r, r, 0, 0, "RotZ");
    ExpectRow(m.RotZ, 1, -r, r, 0, 0, "RotZ");
    ExpectRow(m.RotZ, 3, 0, 0, 0, 1, "RotZ");

    // eye - focus = (0, 0.8, 1.5), length 1.7: z = (0, 8/17, 15/17), x = (1, 0, 0), y = (0, 15/17, -8/17).
    const float a = 8.0f / 17.0f, b = 15.0f / 17.0f;
    // The axes stand in the columns, so row 1 holds the y parts of x, y and z: 0, 15/17, 8/17. Row
    // 3 is minus the dot product of each axis with the eye (0, 0.7, 1.5): y gives -(10.5 - 12)/17
    // = 0.0882, z gives -(5.6 + 22.5)/17 = -1.6529.
    ExpectRow(m.View, 0, 1, 0, 0, 0, "View");
    ExpectRow(m.View, 1, 0, b, a, 0, "View");
    ExpectRow(m.View, 2, 0, -a, b, 0, "View");
    ExpectRow(m.View, 3, 0, -(0.7f * b - 1.5f * a), -(0.7f * a + 1.5f * b), 1, "View");

    // h is the cotangent of half a 45 degree field of view, 2.4142; it serves both x and y, so the
    // aspect is 1. f is far / (near - far) for near 1 and far 1000, about -1.001. The -1 in row 2
    // puts -z into w, so z = -1 ends at depth 0 and z = -1000 at depth 1.
    const float h = 1.0f / std::tan(std::numbers::pi_v<float> / 8.0f);
    const float f = 1000.0f / (1.0f - 1000.0f);
    ExpectRow(m.Projection, 0, h, 0, 0, 0, "Projection");
    ExpectRow(m.Projection, 1, 0, h, 0, 0, "Projection");
    ExpectRow(m.Projection, 2, 0, 0, f, -1, "Projection");
    ExpectRow(m.Projection, 3, 0, 0, f, 0, "Projection");

    // Row vector times matrix: (1, 2, 3) in view space.
    const Vector p = Transform3(Set(1, 2, 3, 1), m.View);
    EXPECT_NEAR(p[0], 1.0f, 1e-6f);
    EXPECT_NEAR(p[1], 2 * b - 3 * a - (0.7f * b - 1.5f * a), 1e-6f);
    EXPECT_NEAR(p[2], 2 * a + 3 * b - (0.7f * a + 1.5f * b), 1e-6f);
    EXPECT_NEAR(p[3], 1.0f, 0.0f);
}

TEST(VectorMath, SinCosIsAccurateInSinglePrecisionOverSeveralTurns) {
    for (float angle : {0.0f, 0.3926991f, 0.7853982f, 1.5707964f, 2.0f, 3.1415927f, 4.0f, -2.5f, 10.0f, -31.0f}) {
        float s, c;
        ScalarSinCos(s, c, angle);
        // The reference is computed in double, so nearly the whole difference belongs to
        // ScalarSinCos. The angle -31 lies almost five turns out.
        EXPECT_NEAR(s, std::sin(static_cast<double>(angle)), 2e-6) << "angle " << angle;
        EXPECT_NEAR(c, std::cos(static_cast<double>(angle)), 2e-6) << "angle " << angle;
    }
}

TEST(VectorMath, StoreColorSaturatesRoundsToEvenAndPacksArgb) {
    struct Row {
        const char* Label;
        Vector Colour;
        uint32_t Packed;
    };
    // Packed reads alpha, red, green, blue from the top byte down. In the third row alpha 0.25 *
    // 255 = 63.75 rounds to 64, hex 40. In the last, blue 0.5 is a tie as well: 127.5 goes up to
    // the even 128, hex 80.
    const Row rows[] = {
        {"white", Set(1, 1, 1, 1), 0xFFFFFFFFu},
        {"channel order", Set(1, 0, 0, 0), 0x00FF0000u},
        {"clamped, NaN to 0", Set(-1.0f, 2.0f, std::nanf(""), 0.25f), 0x4000FF00u},
        // 0x1.414142p-7 * 255 is exactly 2.5 and 0x1.020202p-1 * 255 exactly 128.5: both round down to even.
        {"ties to even", Set(0x1.414142p-7f, 0x1.020202p-1f, 0.5f, 1.0f), 0xFF028080u},
    };
    for (const Row& row : rows) EXPECT_EQ(StoreColor(row.Colour), row.Packed) << row.Label;
}

TEST(CPUPerformance, RunIsDeterministicAcrossRunsAndWorkerCounts) {
    CPUPerformanceInstrument instrument;
    const RunOutcome first = RunOnce(instrument);
    ASSERT_EQ(first.Status, S_OK);
    EXPECT_EQ(first.Total, 160000u);
    EXPECT_GT(first.Rendered, 0u);
    EXPECT_LT(first.Rendered, first.Total);
    EXPECT_GT(first.Value, 0.0);
    EXPECT_TRUE(std::isfinite(first.Value));

    const RunOutcome again = RunOnce(instrument);
    CPUPerformanceInstrument fresh;
    RunOutcome single;
    {
        // The limit is tied to this block, so single is declared outside it to outlive the limit.
        Platform::WorkerLimit oneWorker(1);
        single = RunOnce(fresh);
    }
    const RunOutcome* others[] = {&again, &single};
    for (const RunOutcome* other : others) {
        const char* label = other == &again ? "second run" : "one worker";
        EXPECT_EQ(other->Total, first.Total) << label;
        EXPECT_EQ(other->Rendered, first.Rendered) << label;
        // Compared exactly: a float sum can change with the order of addition, so an order that
        // varied with the workers could show up here in the last bits.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(other->Average[i], first.Average[i]) << label << " axis " << i;
        EXPECT_TRUE(other->Colours == first.Colours) << label;
    }

    // The colour buffer is what the vertices, taken in order, leave on the screen.
    std::vector<uint32_t> expected(first.Colours.size(), 0u);
    // Groups now holds the vertices of the second run, which stand in for the first because the
    // loop above compared the two. A later vertex overwrites an earlier one on the same pixel, so
    // the walk must keep the order to end with the same winner.
    for (const CPUPerformanceInstrument::TaskGroup& group : instrument.Groups)
        for (const CpuVertex& vertex : group.Vertices)
            if (!vertex.Clipped) expected[vertex.Y * instrument.ScreenWidth + vertex.X] = vertex.Colour;
    EXPECT_TRUE(expected == first.Colours);

    // Every rendered vertex lands on the screen with full alpha.
    size_t written = 0;
    // Zero marks a pixel no vertex reached; full alpha keeps a black vertex, 0xFF000000, apart
    // from it. Several vertices may share a pixel, so written can be below Rendered.
    for (uint32_t colour : first.Colours) {
        if (colour == 0) continue;
        ++written;
        EXPECT_EQ(colour >> 24, 0xFFu);
    }
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, first.Rendered);
}

TEST(CPUPerformance, SampleReportsTheRunUnlessSamplesAreOff) {
    CPUPerformanceInstrument instrument;
    const RunOutcome outcome = RunOnce(instrument);
    ASSERT_EQ(outcome.Samples.size(), 1u);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "TaskGroups: 32 TasksPerGroup: 5000 TotalVertices: 160000 RenderedVertices: %llu "
                  "AveragePos:(%f,%f,%f)",
                  static_cast<unsigned long long>(outcome.Rendered), static_cast<double>(outcome.Average[0]),
                  static_cast<double>(outcome.Average[1]), static_cast<double>(outcome.Average[2]));
    EXPECT_EQ(outcome.Samples[0].Parameter, FromAscii(expected));
    EXPECT_TRUE(outcome.Samples[0].Name.empty());
    EXPECT_EQ(outcome.Samples[0].Value, outcome.Value);
    // Value is vertices per second, so the duration is the vertex count over it: at 8 million per
    // second it would be 0.02 s.
    EXPECT_NEAR(outcome.Samples[0].Duration, 160000.0 / outcome.Value, 1e-12);

    const RunOutcome quiet = RunOnce(instrument, QRV_REQUEST_FLAG_NO_SAMPLES);
    EXPECT_EQ(quiet.Status, S_OK);
    EXPECT_TRUE(quiet.Samples.empty());
    EXPECT_GT(quiet.Value, 0.0);
    EXPECT_EQ(quiet.Rendered, outcome.Rendered);
}

TEST(CPUPerformance, EmptyTablesFailAndLeaveTheValue) {
    CPUPerformanceInstrument instrument;
    instrument.Groups.clear();
    QRVContext context;
    TestSpec test;
    double value = 7.0;
    EXPECT_EQ(instrument.Run(context, test, value), E_FAIL);
    EXPECT_EQ(value, 7.0);
}
