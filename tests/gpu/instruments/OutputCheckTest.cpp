// The output checks both ways: every GPU instrument's check passes on the machine's own device,
// and fails, with the sentence and a value of 0, on a device in front of it that loses work
// without an error: one that points every descriptor table at blank descriptors (as wine's vkd3d
// does on lavapipe), and one that leaves the draws and dispatches out. The run goes on either way,
// and a failed check is no measurement: the group keeps no value, so the next run on the same
// context measures and checks again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BundleExecutingDevice.h"
#include "GpuTestDevice.h"
#include "base/Text.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "interface/QRVContext.h"
#include "support/ReportText.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

constexpr char16_t kPhrase[] = u"output does not match what they must produce";

// A kit of its own on a device that drops what `drop` says (the device goes after the kit).
struct DroppingKit {
    explicit DroppingKit(ID3D12Device* real) : Device(real) {}
    BundleExecutingDevice Device;
    D3DExecutionKit Kit;
};

std::unique_ptr<DroppingKit> MakeDroppingKit(BundleExecutingDevice::Dropping drop, std::string& why) {
    ID3D12Device* real = SharedTestDevice(why);
    if (real == nullptr) return nullptr;
    auto kit = std::make_unique<DroppingKit>(real);
    kit->Device.AddRef();
    kit->Kit.Device = ComPtr<ID3D12Device>::Attach(&kit->Device);
    kit->Kit.FeatureLevel = D3D_FEATURE_LEVEL_11_0;
    const HRESULT hr = kit->Kit.Initialise(static_cast<Platform::DisplayFactory*>(nullptr));
    if (FAILED(hr)) {
        why = "no kit on the dropping device: " + std::to_string(static_cast<uint32_t>(hr));
        return nullptr;
    }
    kit->Kit.Initialised = true;
    kit->Device.Drop = drop;  // after the kit's own set-up, which draws nothing
    return kit;
}

struct Outcome {
    HRESULT Status = E_FAIL;
    double Value = -1;
    TestRun Record;
};

Outcome RunOn(D3DExecutionKit& kit, const std::shared_ptr<Instrument>& instrument) {
    Outcome outcome;
    QRVContext context;
    context.CurrentKit = &kit;
    context.Cursor.CurrentTestRun = &outcome.Record;
    outcome.Value = 0;
    outcome.Status = instrument->Run(context, TestSpec{}, outcome.Value);
    return outcome;
}

struct Kind {
    const char* Name;
    std::shared_ptr<Instrument> (*Create)();
    const char16_t* Subject;  // how the sentence begins
    bool ReadsTables;         // whether blank tables change what it produces
};

const Kind kKinds[] = {
    {"PixelFillRate", CreatePixelFillRateInstrument, u"The draws' output", false},
    {"VertexThroughput", CreateVertexRateInstrument, u"The draws' output", false},
    {"TextureFetchRate", CreateTextureFetchRateInstrument, u"The draws' output", true},
    {"DepthStencilFillRate", CreateShadowMapInstrument, u"The draws' output", true},
    {"ComputeShaderPerformance", CreateCSPostProcessInstrument, u"The dispatches' output", true},
    {"1xAntiAliasPerformance", CreateMSAA1xInstrument, u"The draws' output", true},
    {"4xAntiAliasPerformance", CreateMSAA4xInstrument, u"The draws' output", true},
};

void ExpectPassed(const Kind& kind, const Outcome& outcome) {
    SCOPED_TRACE(kind.Name);
    EXPECT_TRUE(SUCCEEDED(outcome.Status)) << std::hex << outcome.Status;
    EXPECT_GT(outcome.Value, 0.0);
    EXPECT_EQ(ToUtf8(outcome.Record.Description), "");
}

void ExpectFailedCheck(const Kind& kind, const Outcome& outcome) {
    SCOPED_TRACE(kind.Name);
    // Not a failure of the run: the profile goes on and the report keeps the rest.
    EXPECT_TRUE(SUCCEEDED(outcome.Status)) << std::hex << outcome.Status;
    EXPECT_EQ(outcome.Value, 0.0);
    const std::u16string sentence(outcome.Record.Description);
    std::printf("%s: %s\n", kind.Name, ToUtf8(sentence).c_str());
    EXPECT_EQ(sentence.rfind(kind.Subject, 0), 0u) << ToUtf8(sentence);
    EXPECT_NE(sentence.find(kPhrase), std::u16string::npos) << ToUtf8(sentence);
    EXPECT_EQ(sentence.back(), u'.');
    EXPECT_TRUE(outcome.Record.Samples.empty()) << "no pass rate of work that did not happen";
}

TEST(OutputChecks, PassOnTheMachinesDevice) {
    QRV_REQUIRE_TEST_KIT(kit);
    for (const Kind& kind : kKinds) ExpectPassed(kind, RunOn(*kit, kind.Create()));
}

TEST(OutputChecks, FailWhereTheDriverDropsDescriptorTables) {
    std::string why;
    const std::unique_ptr<DroppingKit> dropping = MakeDroppingKit({.DescriptorTables = true}, why);
    QRV_REQUIRE(dropping != nullptr, why);
    for (const Kind& kind : kKinds) {
        const Outcome outcome = RunOn(dropping->Kit, kind.Create());
        if (kind.ReadsTables)
            ExpectFailedCheck(kind, outcome);
        else
            ExpectPassed(kind, outcome);
    }
    EXPECT_GT(dropping->Device.Lost.Tables, 0u);
}

TEST(OutputChecks, FailWhereTheDriverDropsTheWork) {
    std::string why;
    const std::unique_ptr<DroppingKit> dropping = MakeDroppingKit({.Work = true}, why);
    QRV_REQUIRE(dropping != nullptr, why);
    for (const Kind& kind : kKinds) ExpectFailedCheck(kind, RunOn(dropping->Kit, kind.Create()));
    EXPECT_GT(dropping->Device.Lost.Work, 0u);
}

TEST(OutputChecks, AFailedCheckIsNotKeptAndTheNextRunOnTheContextChecksAgain) {
    QRV_REQUIRE_TEST_KIT(shared);
    // The group goes before the device its kit holds.
    BundleExecutingDevice device(shared->Device.Get());
    {
        auto group = std::make_shared<D3DAdapterInstrumentGroup>();
        device.AddRef();
        group->Kit.Device = ComPtr<ID3D12Device>::Attach(&device);
        group->Kit.FeatureLevel = D3D_FEATURE_LEVEL_11_0;
        ASSERT_EQ(group->Kit.Initialise(static_cast<Platform::DisplayFactory*>(nullptr)), S_OK);
        group->Kit.Initialised = true;
        QRVContext context;
        ASSERT_EQ(context.BuildInstrumentTables(), S_OK);
        context.TargetFrameTime = 0;  // one draw a pass: what is kept is what counts here
        auto run = [&](const char16_t* name, TestRun& record, double& value) {
            context.Cursor.CurrentTestRun = &record;
            TestSpec test;
            test.Name = name;
            value = 0;
            const HRESULT hr = group->RunTest(context, test, value);
            context.Cursor.CurrentTestRun = nullptr;
            return hr;
        };
        for (const char16_t* name : {u"TextureFetchRate", u"ComputeShaderPerformance"}) {
            SCOPED_TRACE(ToUtf8(name));
            device.Drop = {.DescriptorTables = true};
            std::u16string firstSentence;
            for (int attempt = 0; attempt < 2; ++attempt) {
                SCOPED_TRACE(attempt == 0 ? "first run" : "second run");
                const uint64_t lostBefore = device.Lost.Tables;
                TestRun record;
                double value = -1;
                EXPECT_EQ(run(name, record, value), S_OK);
                EXPECT_EQ(value, 0.0);
                EXPECT_GT(device.Lost.Tables, lostBefore) << "measured, not answered from the group's values";
                EXPECT_NE(record.Description.find(kPhrase), std::u16string::npos) << ToUtf8(record.Description);
                const std::u16string sentence = WithoutExpectedFigures(std::u16string(record.Description));
                if (attempt == 0) firstSentence = sentence;
                EXPECT_EQ(sentence, firstSentence) << "failed the same way";
                EXPECT_EQ(group->Values.count(name), 0u);
            }
            // Once the output is right the value is measured and kept, as ever.
            device.Drop = {};
            TestRun measured, answered;
            double value = 0, kept = 0;
            EXPECT_EQ(run(name, measured, value), S_OK);
            EXPECT_GT(value, 0.0);
            EXPECT_TRUE(measured.Description.empty()) << ToUtf8(measured.Description);
            EXPECT_EQ(group->Values.count(name), 1u);
            const uint64_t drawsBefore = device.Seen.DirectDraws;
            EXPECT_EQ(run(name, answered, kept), S_OK);
            EXPECT_EQ(kept, value);
            EXPECT_EQ(device.Seen.DirectDraws, drawsBefore) << "answered from the group's values";
        }
    }
    EXPECT_EQ(device.OutsideReferences(), 0u);
}

}  // namespace
