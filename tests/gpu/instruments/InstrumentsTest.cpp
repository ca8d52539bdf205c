// The GPU instruments on the machine's own adapter (lavapipe here): each is run once, through its
// adapter group as a profile run calls it, and what it measured is checked against the work drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FailingDevice.h"
#include "framework/WeightedAverage.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/instruments/FillQuad.h"
#include "gpu/instruments/SphereScene.h"
#include "gpu/kit/OutputCheck.h"
#include "gpu/kit/Readback.h"
#include "interface/QRVContext.h"
#include "support/Requirement.h"

using namespace QRVNativeInternal;

namespace {

struct InstrumentRun {
    HRESULT Status = E_FAIL;
    double Value = 0;
    TestRun Record;
    D3D12_QUERY_DATA_PIPELINE_STATISTICS Statistics{};  // of the last pass
    uint32_t LastDrawCount = 0;
};

uint32_t DrawCountOf(const Sample& sample) {
    const std::string parameter = ToUtf8(sample.Parameter);
    EXPECT_EQ(parameter.rfind("DrawCount=", 0), 0u) << parameter;
    return static_cast<uint32_t>(std::stoul(parameter.substr(10)));
}

// A pass is accepted when the count stays for the next pass (or it is the last): a changed count
// repeats the pass.
std::vector<double> AcceptedValues(const TestRun& record) {
    std::vector<double> accepted;
    for (size_t i = 0; i < record.Samples.size(); ++i)
        if (i + 1 == record.Samples.size() || DrawCountOf(record.Samples[i]) == DrawCountOf(record.Samples[i + 1]))
            accepted.push_back(record.Samples[i].Value);
    return accepted;
}

// One device for the suite: the first adapter, software adapters accepted.
class GpuInstruments : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Context = std::make_unique<QRVContext>();
        Context->Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
        if (FAILED(Context->BuildInstrumentTables()) || FAILED(Context->InitialiseSystem())) Context.reset();
    }
    static void TearDownTestSuite() { Context.reset(); }

    void SetUp() override { QRV_REQUIRE(Context != nullptr, "a Vulkan device for vkd3d (mesa-vulkan-drivers)"); }

    static D3DAdapterInstrumentGroup& Group() { return *Context->AdapterGroups[0]; }

    static InstrumentRun Run(const char16_t* name) {
        InstrumentRun run;
        Context->CurrentGroup = &Group();
        Context->Cursor.CurrentTestRun = &run.Record;
        TestSpec test;
        test.Name = name;
        run.Status = Group().RunTest(*Context, test, run.Value);
        Context->Cursor.CurrentTestRun = nullptr;
        Context->CurrentGroup = nullptr;
        run.Statistics = Group().Kit.PipelineStatistics;
        if (!run.Record.Samples.empty()) run.LastDrawCount = DrawCountOf(run.Record.Samples.back());
        return run;
    }

    // Every pass left a sample; the result is the weighted average of the four accepted values.
    static void ExpectCalibratedResult(const InstrumentRun& run) {
        ASSERT_TRUE(SUCCEEDED(run.Status)) << std::hex << run.Status;
        EXPECT_GT(run.Value, 0.0);
        EXPECT_EQ(ToUtf8(run.Record.Description), "") << "the output check passed";
        ASSERT_GE(run.Record.Samples.size(), 4u);
        for (const Sample& sample : run.Record.Samples) {
            EXPECT_GE(DrawCountOf(sample), 1u);
            EXPECT_GT(sample.Duration, 0.0);
            EXPECT_GT(sample.Value, 0.0);
        }
        const std::vector<double> accepted = AcceptedValues(run.Record);
        ASSERT_EQ(accepted.size(), 4u);
        double average = 0;
        ASSERT_TRUE(WeightedAverage(accepted, average));
        EXPECT_DOUBLE_EQ(run.Value, average);
    }

    static std::unique_ptr<QRVContext> Context;
};

std::unique_ptr<QRVContext> GpuInstruments::Context;

TEST_F(GpuInstruments, PixelFillShadesEveryPixelOfEveryInstanceAndLeavesTheFill) {
    const InstrumentRun run = Run(u"PixelFillRate");
    ExpectCalibratedResult(run);
    EXPECT_EQ(run.Status, S_FALSE);
    // This rasteriser also counts helper lanes, so at least every pixel of every quad.
    EXPECT_GE(run.Statistics.PSInvocations, uint64_t{256} * 1024 * 1024 * run.LastDrawCount);
    EXPECT_EQ(run.Statistics.IAVertices, uint64_t{6} * 256 * run.LastDrawCount);

    TextureBytes presented;
    ASSERT_EQ(ReadPresentedBuffer(Group().Kit, presented), S_OK);
    ASSERT_EQ(presented.Width, 1024u);
    ASSERT_EQ(presented.Height, 1024u);
    const uint32_t points[][2] = {{0, 0}, {1023, 0}, {0, 1023}, {1023, 1023}, {100, 700}, {700, 100}, {512, 300}, {300, 512}, {900, 600}};
    for (const auto& point : points) {
        const Rgba8 want = FillColourAt(point[0], point[1]), got = TexelOf(presented, point[0], point[1]);
        EXPECT_TRUE(Near(got, want, 2)) << "pixel (" << point[0] << ", " << point[1] << "): " << TexelText(got)
                                        << " against " << TexelText(want);
    }
}

TEST_F(GpuInstruments, VertexThroughputShadesTheSpheresAndDrawsNothing) {
    const InstrumentRun run = Run(u"VertexThroughput");
    ExpectCalibratedResult(run);
    EXPECT_EQ(run.Status, S_OK) << "the status of its preparation, unlike the fill rate's S_FALSE";
    const uint64_t draws = run.LastDrawCount;
    EXPECT_EQ(run.Statistics.IAVertices, uint64_t{kSphereIndexCount} * kSphereInstanceCount * draws);
    // At least every distinct vertex of every instance; at most one invocation per index.
    EXPECT_GE(run.Statistics.VSInvocations, uint64_t{kSphereVertexCount} * kSphereInstanceCount * draws);
    EXPECT_LE(run.Statistics.VSInvocations, uint64_t{kSphereIndexCount} * kSphereInstanceCount * draws);
    EXPECT_EQ(run.Statistics.CPrimitives, 0u) << "every triangle lies behind the near plane";
    EXPECT_EQ(run.Statistics.PSInvocations, 0u);
}

// Each creation of an instrument's preparation fails in turn, on a device standing in front of the
// suite's: the run returns the failure without measuring, releases what it made, and leaves the kit
// fit for the next run.
TEST_F(GpuInstruments, PreparationFailuresAreReturnedAndLeaveTheKitUsable) {
    const HRESULT injected = static_cast<HRESULT>(0x8007000E);  // E_OUTOFMEMORY
    ID3D12Device* real = Group().Kit.Device.Get();
    auto hold = [](Testing::FailingDevice& device) {
        device.AddRef();
        return ComPtr<ID3D12Device>::Attach(&device);
    };
    uint32_t kitCreations = 0;
    {
        Testing::FailingDevice counting(real, 0, S_OK);
        D3DExecutionKit kit;
        kit.Device = hold(counting);
        ASSERT_EQ(kit.Initialise(static_cast<Platform::DisplayFactory*>(nullptr)), S_OK);
        kitCreations = counting.Creations();
    }
    struct Case {
        const char16_t* Name;
        uint32_t Creations;  // root signature, pipeline state, buffers
        HRESULT Measured;    // what a measuring run answers
    };
    for (const Case c : {Case{u"PixelFillRate", 3, S_FALSE}, Case{u"VertexThroughput", 5, S_OK}}) {
        for (uint32_t failAt = 1; failAt <= c.Creations; ++failAt) {
            SCOPED_TRACE(ToUtf8(c.Name) + ", creation " + std::to_string(failAt) + " fails");
            QRVContext context;
            ASSERT_EQ(context.BuildInstrumentTables(), S_OK);
            Testing::FailingDevice device(real, kitCreations + failAt, injected);
            {
                D3DAdapterInstrumentGroup group;
                group.Kit.Device = hold(device);
                context.CurrentGroup = &group;
                TestRun record;
                context.Cursor.CurrentTestRun = &record;
                TestSpec test;
                test.Name = c.Name;
                double value = 0;
                EXPECT_EQ(group.RunTest(context, test, value), injected);
                EXPECT_EQ(value, 0.0);
                EXPECT_TRUE(record.Samples.empty());
                EXPECT_EQ(group.Values.count(c.Name), 0u);
                EXPECT_EQ(device.Creations(), kitCreations + failAt) << "nothing is created after the failure";
                if (failAt == c.Creations) {
                    // The device fails no more: a fresh instrument measures on the same kit.
                    group.Instruments.clear();
                    EXPECT_EQ(group.RunTest(context, test, value), c.Measured);
                    EXPECT_GT(value, 0.0);
                }
                context.CurrentGroup = nullptr;
                context.Cursor.CurrentTestRun = nullptr;
            }
            EXPECT_EQ(device.ObjectsStillHeld(), 0u);
            EXPECT_EQ(device.OutsideReferences(), 0u);
        }
    }
}

}  // namespace
