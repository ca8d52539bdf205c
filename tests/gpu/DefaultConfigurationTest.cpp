// The configuration qorvane-profile runs by default, judged on made-up machines whose every value
// sits at the floor of a known band, or just below it. The bands are written here in the units
// the values really have, so a threshold written in other units (a feature level as the
// platform's code, a rate without its suffix) fails here rather than in a user's run. The
// feature level is never made up: it is the one discovery created the device with, so a band no
// device can reach fails here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "config/ConfigurationModel.h"
#include "config/ResultMapping.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/ProfileRunner.h"
#include "FakeMachine.h"

extern const unsigned char DefaultConfigurationBytes[];
extern const std::size_t DefaultConfigurationBytesSize;

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::FakeMachine;

namespace {

constexpr double MiB = 1024.0 * 1024.0;
constexpr double GiB = 1024.0 * MiB;

// The floors of Low, Medium and High.
struct Band {
    const char16_t* Test;
    bool OnAdapter;
    double Floors[3];
};

const Band kBands[] = {
    {u"NumProcessors", false, {2, 4, 8}},
    {u"SystemMemory", false, {3.5 * GiB, 7.5 * GiB, 15 * GiB}},
    {u"CPUPerformance", false, {6e6, 18e6, 29e6}},
    {u"StorageSpeed", false, {50 * MiB, 250 * MiB, 1 * GiB}},
    // Integrated and software adapters report no memory of their own on Linux: Low takes any.
    {u"DedicatedVideoMemory", true, {0, 3.5 * GiB, 5.5 * GiB}},
    {u"PixelFillRate", true, {1.5e9, 14e9, 24e9}},
    {u"TextureFetchRate", true, {6e9, 16e9, 34e9}},
    {u"VertexThroughput", true, {250e6, 1.4e9, 1.7e9}},
    {u"DepthStencilFillRate", true, {500e6, 2.8e9, 3.4e9}},
    {u"1xAntiAliasPerformance", true, {800e6, 11e9, 20e9}},
    {u"4xAntiAliasPerformance", true, {400e6, 5.5e9, 10e9}},
    {u"ComputeShaderPerformance", true, {1.4e9, 3.7e9, 7.6e9}},
};

// Reported, never judged: every value passes every level (DriverVersion answers 1.0 for any driver;
// FeatureLevel is whatever discovery created the device with, and is not made up).
struct Reported {
    const char16_t* Test;
    double AtTheLowestFloor;
    double Above;
};
const Reported kEveryLevel[] = {{u"DrawBundlePerformance", 0.0, 1.5}, {u"DriverVersion", 1.0, 1.0}};
const char16_t* const kFromDiscovery = u"FeatureLevel";

const char16_t* const kLevelNames[] = {u"Unsupported", u"Low", u"Medium", u"High"};

class DefaultConfiguration : public MadeUpMachine {
protected:
    void SetUp() override {
        MadeUpMachine::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Context.BuildInstrumentTables();
        Factory->Adapters = {Hardware(1, u"Made-up GPU")};
        ASSERT_EQ(Context.ReadConfiguration(DefaultConfigurationBytes, static_cast<uint32_t>(DefaultConfigurationBytesSize)),
                  S_OK);
        // Discovery's own value, before any machine below replaces it: the level, not its code.
        ASSERT_EQ(Context.AdapterGroups.at(0)->Values.at(u"FeatureLevel"), 11.0);
    }

    // Rediscovers the adapter with the machine's video memory and puts every other value into the
    // groups' tables, which answer before any instrument would run: nothing is measured, so the
    // verdicts do not depend on this machine. The kit counts as initialised for the same reason.
    void StandUp(int level, bool justBelow) {
        auto value = [&](const Band& band) {
            const double floor = band.Floors[level];
            return justBelow ? std::nextafter(floor, 0.0) : floor;
        };
        for (const Band& band : kBands)
            if (std::u16string_view(band.Test) == u"DedicatedVideoMemory")
                Factory->Adapters[0].Desc.DedicatedVideoMemory = static_cast<uint64_t>(value(band));
        ASSERT_EQ(Context.InitialiseSystem(), S_OK);
        D3DAdapterInstrumentGroup& adapter = *Context.AdapterGroups.at(0);
        adapter.Kit.Initialised = true;
        for (const Band& band : kBands) {
            if (std::u16string_view(band.Test) == u"DedicatedVideoMemory") continue;
            (band.OnAdapter ? static_cast<InstrumentGroup&>(adapter) : Context.SystemGroup).SetValue(band.Test, value(band));
        }
        for (const Reported& test : kEveryLevel) adapter.SetValue(test.Test, level == 0 ? test.AtTheLowestFloor : test.Above);
        // The device-creation rule gives every device feature level 11.0; nothing here changes it.
        ASSERT_EQ(adapter.Values.at(kFromDiscovery), 11.0);
    }

    // A value below a floor of 0 does not exist: such a test keeps its level on a machine just
    // below every floor.
    static bool CannotFallBelow(const WideText& name, int level) {
        for (const Band& band : kBands)
            if (name == band.Test) return band.Floors[level] <= 0;
        return false;
    }

    // Runs the profile and checks that every test, every group and the profile come out `expected`.
    void ExpectVerdicts(std::u16string_view profileName, const char16_t* expected, const std::string& machine,
                        int belowLevel = -1) {
        SCOPED_TRACE(machine + ", profile " + ToUtf8(profileName));
        RunProfileRequest request{};
        request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
        CopyToFixed(request.ProfileName, profileName);
        RunProfileResult result{};
        ASSERT_EQ(RunProfileCore(Context, request, result), S_OK);
        const ResultMapping& mapping = FindProfile(Context.Configuration, profileName)->Mapping;

        std::set<WideText> judged;
        for (const GroupRun& group : Context.ProfileRuns.at(0).GroupRuns) {
            EXPECT_EQ(ToUtf8(ResultName(mapping, group.ResultMask)), ToUtf8(expected)) << ToUtf8(group.GroupType);
            for (const TestRun& test : group.TestRuns) {
                judged.insert(test.Name);
                if (test.Name == kFromDiscovery ||
                    std::any_of(std::begin(kEveryLevel), std::end(kEveryLevel),
                                [&](const Reported& reported) { return test.Name == reported.Test; })) {
                    EXPECT_EQ(ToUtf8(ResultName(mapping, test.ResultMask)), "High") << ToUtf8(test.Name) << " = " << test.RawResult;
                    continue;
                }
                if (belowLevel >= 0 && CannotFallBelow(test.Name, belowLevel)) {
                    EXPECT_EQ(ToUtf8(ResultName(mapping, test.ResultMask)), ToUtf8(kLevelNames[belowLevel + 1]))
                        << ToUtf8(test.Name);
                    continue;
                }
                EXPECT_EQ(ToUtf8(ResultName(mapping, test.ResultMask)), ToUtf8(expected))
                    << ToUtf8(test.Name) << " = " << test.RawResult;
            }
        }
        for (const WideText& name : judged) {
            bool known = false;
            for (const Band& band : kBands) known = known || name == band.Test;
            for (const Reported& test : kEveryLevel) known = known || name == test.Test;
            known = known || name == kFromDiscovery;
            EXPECT_TRUE(known) << "the built-in configuration runs " << ToUtf8(name) << ", which has no band here";
        }
        EXPECT_EQ(ToUtf8(FromFixed(result.ResultName)), ToUtf8(expected));
        if (profileName == u"Default") {
            EXPECT_EQ(judged.size(), std::size(kBands) + std::size(kEveryLevel) + 1);
        }
    }
};

TEST_F(DefaultConfiguration, EachTestJudgesItsValueAtAndJustBelowEachFloor) {
    for (int level = 0; level < 3; ++level) {
        for (const bool justBelow : {false, true}) {
            StandUp(level, justBelow);
            const int expected = justBelow ? level : level + 1;
            const std::string machine =
                std::string(justBelow ? "just below the floor of " : "at the floor of ") + ToUtf8(kLevelNames[level + 1]);
            ExpectVerdicts(u"Default", kLevelNames[expected], machine, justBelow ? level : -1);
            ExpectVerdicts(u"Host", kLevelNames[expected], machine, justBelow ? level : -1);
        }
    }
}

// This machine's own adapters (lavapipe, a software one, where no GPU is installed), discovered
// and created for real: the feature level passes High and the video memory at least Low, so such
// an adapter is never Unsupported for what discovery answers, nor capped by its feature level;
// what holds it lower is what it measured.
TEST(DefaultConfigurationOnThisMachine, DiscoveryAnswersCapNothingBelowTheMeasuredRates) {
    QRVContext context;
    context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    ASSERT_EQ(context.BuildInstrumentTables(), S_OK);
    const HRESULT read = context.ReadConfiguration(DefaultConfigurationBytes, static_cast<uint32_t>(DefaultConfigurationBytesSize));
    QRV_REQUIRE(read == S_OK && !context.AdapterGroups.empty(), "a Vulkan device for vkd3d (mesa-vulkan-drivers)");
    const ProfileSpec* profile = FindProfile(context.Configuration, u"Default");
    ASSERT_NE(profile, nullptr);
    const GroupSpec* adapterGroup = nullptr;
    for (const GroupSpec& group : profile->Groups) adapterGroup = group.IsAdapterGroup ? &group : adapterGroup;
    ASSERT_NE(adapterGroup, nullptr);

    for (const auto& adapter : context.AdapterGroups) {
        SCOPED_TRACE(ToUtf8(adapter->Description));
        EXPECT_EQ(adapter->Values.at(u"FeatureLevel"), 11.0) << "every device is created at 11.0";
        for (const TestSpec& test : adapterGroup->Tests) {
            const auto value = adapter->Values.find(test.Name);
            if (value == adapter->Values.end()) continue;  // measured, not answered by discovery
            const uint32_t verdict = TestVerdict(test, value->second);
            if (test.Name == u"FeatureLevel") EXPECT_EQ(ToUtf8(ResultName(profile->Mapping, verdict)), "High");
            else EXPECT_NE(verdict & 1u, 0u) << ToUtf8(test.Name) << " = " << value->second << " misses Low";
        }
    }
}

}  // namespace
