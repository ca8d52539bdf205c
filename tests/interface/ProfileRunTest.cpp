/*
 * Runs whole profiles through RunProfileCore on contexts built by hand and checks the masks,
 * scores, names, return codes and recorded passes that come out. The fixture holds one context
 * plus the request and result records; tests that need a fresh context per case make their own but
 * still use those two records. A profile is built first with its mapping bits, groups and tests,
 * then values go into the system or adapter groups, and then the run fills Result and the
 * ProfileRuns of its context. Two small instruments stand in where a measurement has to fail,
 * throw or look at the context while it runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>

#include "config/ResultMapping.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/ProfileRunner.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;

namespace {

// A configured context without a configuration document: profiles, groups and adapters are put
// in place directly, and every test is answered from a group's value table.
class ProfileRunTest : public ::testing::Test {
protected:
    // The versions are stamped once for the whole test, also for cases that pass their own
    // context, because Request and Result are shared by them. The tables are built for this
    // context only, so a local context that needs them has to call BuildInstrumentTables itself.
    ProfileRunTest() {
        Context.BuildInstrumentTables();
        Request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
        Result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    }

    ProfileSpec& AddProfile(std::u16string_view name, ResultOperation operation = ResultOperation::And) {
        ProfileSpec& profile = Context.Configuration.Profiles.emplace_back();
        profile.Name = name;
        profile.Mapping.Operation = operation;
        return profile;
    }

    static void AddBit(ProfileSpec& profile, uint32_t bit, std::u16string_view name) {
        profile.Mapping.AddBit(bit, WideText(name));
    }

    // A test whose verdict is `passed` when the value lies in [low, high).
    static TestSpec Test(std::u16string_view name, double low, double high, uint32_t passed, uint32_t failed = 0) {
        TestSpec test;
        test.Name = name;
        // The two trailing flags say whether the low and the high bound apply.
        // BestAdapterHasTheHighestTopResultUnderAnd turns the second one off to get a range
        // without an upper end.
        test.Limits = ThresholdRange{low, high, passed, failed, true, true};
        // Origin and scale map the range onto a score from 0 to 1: a value of 80 in a test from 0
        // to 100 scores (80 - 0) * 0.01 = 0.8. This needs low and high to differ, since their
        // difference is the divisor.
        test.RangeOrigin = low;
        test.RangeScale = 1.0 / (high - low);
        return test;
    }

    // Keeps SystemInformation.Adapters and AdapterGroups in step, so that one index and one LUID
    // stand for the same adapter in both. The returned reference stays valid when more adapters
    // are added, because the group itself is held by a shared_ptr and does not move with the list.
    D3DAdapterInstrumentGroup& AddAdapter(uint32_t luidLow, std::u16string_view description) {
        auto group = std::make_shared<D3DAdapterInstrumentGroup>();
        group->AdapterLuid = LUID{luidLow, 0};
        group->Description = description;
        // Both names carry the same text, so these tests do not tell which of the two a lookup
        // reads.
        group->KnownDeviceName = description;
        // These groups have no device: their kits count as ready so that only the run is tested.
        group->Kit.Initialised = true;
        const uint32_t index = Context.SystemInformation.NumAdapters++;
        CopyToFixed(Context.SystemInformation.Adapters[index].Description, description);
        Context.SystemInformation.Adapters[index].AdapterLuid = QRVLuid{luidLow, 0};
        Context.AdapterGroups.push_back(group);
        return *group;
    }

    // Changes nothing in Request but the name, so flags and excluded adapters set earlier in a
    // test still apply to this run.
    HRESULT Run(std::u16string_view profile) {
        CopyToFixed(Request.ProfileName, profile);
        return RunProfileCore(Context, Request, Result);
    }

    WideText ResultNameText() const { return FromFixed(Result.ResultName); }

    QRVContext Context;
    RunProfileRequest Request{};
    RunProfileResult Result{};
};

TEST_F(ProfileRunTest, MissingProfileFailsAndLeavesTheResultUntouched) {
    AddProfile(u"Known");
    // The marker 77 is still there afterwards only if an unknown name is turned down before the
    // count in the result record is written.
    Result.NumGroupResults = 77;
    EXPECT_EQ(Run(u"Unknown"), E_FAIL);
    EXPECT_EQ(Result.NumGroupResults, 77u);
}

TEST_F(ProfileRunTest, HostGroupFoldsVerdictsWithTheProfileOperation) {
    struct Case {
        ResultOperation Operation;
        uint32_t GroupMask;
    };
    // Both values of 5 lie in [0, 10), so A yields 0b0110 and B yields 0b0011. And keeps the one
    // shared bit, 0b0010, while Or joins them to 0b0111.
    for (const Case c : {Case{ResultOperation::And, 0b0010}, Case{ResultOperation::Or, 0b0111}}) {
        QRVContext context;
        context.BuildInstrumentTables();
        ProfileSpec& profile = context.Configuration.Profiles.emplace_back();
        profile.Name = u"P";
        profile.Mapping.Operation = c.Operation;
        GroupSpec& group = profile.Groups.emplace_back();
        group.Type = u"Host";
        group.Tests = {Test(u"A", 0, 10, 0b0110), Test(u"B", 0, 10, 0b0011)};
        context.SystemGroup.SetValue(u"A", 5);
        context.SystemGroup.SetValue(u"B", 5);
        CopyToFixed(Request.ProfileName, u"p");  // profile names ignore case
        ASSERT_EQ(RunProfileCore(context, Request, Result), S_OK);
        EXPECT_EQ(Result.GroupResults[0].ResultMask, c.GroupMask) << static_cast<int>(c.Operation);
        // With a single group there is nothing else to fold in, so the profile mask has to equal
        // the group mask.
        EXPECT_EQ(Result.ResultMask, c.GroupMask) << static_cast<int>(c.Operation);
        EXPECT_EQ(Result.NumGroupResults, 1u);
        // A host group is not a candidate for best adapter, and -1 stands for no best pass.
        EXPECT_EQ(Result.BestGroupResult, -1);
    }
}

TEST_F(ProfileRunTest, AndProfileWithoutTestsKeepsAllBits) {
    ProfileSpec& profile = AddProfile(u"P");
    profile.Groups.emplace_back().Type = u"Host";
    ASSERT_EQ(Run(u"P"), S_OK);
    // No test clears a bit, so the And fold ends where it has to start, at all ones. Starting from
    // zero would make every And result zero.
    EXPECT_EQ(Result.ResultMask, 0xFFFFFFFFu);
    EXPECT_EQ(Result.GroupResults[0].Score, 0.0);
    EXPECT_EQ(Result.GroupResults[0].TotalScore, 0.0);
}

TEST_F(ProfileRunTest, AdapterGroupWithoutAdaptersAbsorbsTheProfileMask) {
    // The host group alone would leave 0b1 under both operations. The adapter group without a pass
    // must override that, so its effect cannot be mistaken for a group that was merely skipped.
    for (const ResultOperation operation : {ResultOperation::And, ResultOperation::Or}) {
        QRVContext context;
        ProfileSpec& profile = context.Configuration.Profiles.emplace_back();
        profile.Name = u"P";
        profile.Mapping.Operation = operation;
        GroupSpec& host = profile.Groups.emplace_back();
        host.Type = u"Host";
        host.Tests = {Test(u"A", 0, 10, 0b1)};
        context.SystemGroup.SetValue(u"A", 5);
        GroupSpec& adapters = profile.Groups.emplace_back();
        adapters.Type = u"D3DAdapter";
        adapters.IsAdapterGroup = true;
        CopyToFixed(Request.ProfileName, u"P");
        ASSERT_EQ(RunProfileCore(context, Request, Result), S_OK);
        EXPECT_EQ(Result.ResultMask, AbsorbingValue(profile.Mapping));
        // The one recorded pass is the host group's; an adapter group makes one pass per adapter,
        // and here there are none.
        EXPECT_EQ(Result.NumGroupResults, 1u);
    }
}

TEST_F(ProfileRunTest, ExcludedAdapterMakesNoPassAndTheOtherIsBest) {
    ProfileSpec& profile = AddProfile(u"P");
    AddBit(profile, 0, u"Low");
    GroupSpec& group = profile.Groups.emplace_back();
    group.Type = u"D3DAdapter";
    group.IsAdapterGroup = true;
    group.Tests = {Test(u"FeatureLevel", 10, 12, 0b1)};
    // Both adapters get the same passing value, so the exclusion by LUID is the only thing that
    // can decide between them.
    AddAdapter(0x100, u"First").SetValue(u"FeatureLevel", 11);
    AddAdapter(0x200, u"Second").SetValue(u"FeatureLevel", 11);
    Request.NumExcludedAdapters = 1;
    Request.ExcludedAdapters[0] = QRVLuid{0x100, 0};

    ASSERT_EQ(Run(u"P"), S_OK);
    ASSERT_EQ(Result.NumGroupResults, 1u);
    EXPECT_EQ(Result.GroupResults[0].AdapterLuid.LowPart, 0x200u);
    // This index counts recorded passes, not adapters: the second adapter is best, yet its pass
    // sits in slot 0 because the excluded one took no slot.
    EXPECT_EQ(Result.BestGroupResult, 0);
    EXPECT_EQ(Result.ResultMask, 0b1u);
    ASSERT_EQ(Context.ProfileRuns.size(), 1u);
    const GroupRun& run = Context.ProfileRuns[0].GroupRuns.at(0);
    // Unlike the slot, the adapter id keeps the position in the adapter list, so it is 1 here.
    EXPECT_EQ(run.AdapterId, u"1");
    EXPECT_EQ(run.AdapterDescription, u"Second");
    EXPECT_EQ(FromFixed(Result.GroupResults[0].GroupType), u"D3DAdapter");
}

TEST_F(ProfileRunTest, BestAdapterHasTheHighestTopResultUnderAnd) {
    ProfileSpec& profile = AddProfile(u"P");
    AddBit(profile, 0, u"Low");
    AddBit(profile, 1, u"Mid");
    AddBit(profile, 2, u"High");
    GroupSpec& group = profile.Groups.emplace_back();
    group.Type = u"D3DAdapter";
    group.IsAdapterGroup = true;
    TestSpec test = Test(u"Speed", 0, 100, 0);
    // A speed of 20 falls into the first region and gives 0b001. A speed of 80 falls into the
    // second, which has no upper bound, so the 0 in its high field is ignored, and gives 0b100.
    test.Regions = {ThresholdRange{0, 50, 0b001, 0, true, true}, ThresholdRange{50, 0, 0b100, 0, true, false}};
    group.Tests = {test};
    AddAdapter(1, u"Slow").SetValue(u"Speed", 20);
    AddAdapter(2, u"Fast").SetValue(u"Speed", 80);

    ASSERT_EQ(Run(u"P"), S_OK);
    EXPECT_EQ(Result.NumGroupResults, 2u);
    EXPECT_EQ(Result.BestGroupResult, 1);
    // The profile takes the mask of the best adapter. Folding both passes with And would give
    // 0b001 & 0b100 = 0 and lose the result.
    EXPECT_EQ(Result.ResultMask, 0b100u);
    EXPECT_EQ(ResultNameText(), u"High");
    // Compared with a tolerance because the scale 1.0 / 100 has no exact binary form.
    EXPECT_NEAR(Result.GroupResults[1].Score, 0.8, 1e-12);
}

TEST_F(ProfileRunTest, HighestResultOnlyNamesTheTopBit) {
    for (const bool highestOnly : {false, true}) {
        QRVContext context;
        ProfileSpec& profile = context.Configuration.Profiles.emplace_back();
        profile.Name = u"P";
        profile.Mapping.Operation = ResultOperation::Or;
        AddBit(profile, 0, u"Alpha");
        AddBit(profile, 2, u"Gamma");
        GroupSpec& group = profile.Groups.emplace_back();
        group.Tests = {Test(u"A", 0, 10, 0b101)};
        // The group has no Type set, and its value is still found in the system group.
        context.SystemGroup.SetValue(u"A", 1);
        // Assigned on both rounds because Request outlives the loop and would otherwise carry the
        // flag along.
        Request.Flags = highestOnly ? QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY : 0;
        CopyToFixed(Request.ProfileName, u"P");
        ASSERT_EQ(RunProfileCore(context, Request, Result), S_OK);
        // The mask 0b101 holds bits 2 and 0, and the full name lists them from the highest bit
        // down.
        EXPECT_EQ(FromFixed(Result.ResultName), highestOnly ? u"Gamma" : u"Gamma|Alpha");
        // The group's own name is always the full one.
        EXPECT_EQ(FromFixed(Result.GroupResults[0].ResultName), u"Gamma|Alpha");
    }
}

// An instrument that fails, to see how a run ends.
class FailingInstrument final : public Instrument {
public:
    HRESULT Run(QRVContext&, const TestSpec&, double& value) override {
        ++Runs;
        // Written before the failure is returned, so the test can check that the raw value is
        // recorded even though it is not judged.
        value = 3.0;
        return E_ABORT;
    }
    // Counts starts over all adapters that share this one instance.
    int Runs = 0;
};

TEST_F(ProfileRunTest, FailingTestEndsTheRunButFinishesItsGroupPasses) {
    auto failing = std::make_shared<FailingInstrument>();
    Context.InstrumentByValueName[u"Broken"] = u"Broken";
    // The factory can stay empty because the ready-made instrument is placed into the Instruments
    // of both adapters below.
    Context.InstrumentFactories[u"Broken"] = nullptr;
    ProfileSpec& profile = AddProfile(u"P", ResultOperation::Or);
    GroupSpec& group = profile.Groups.emplace_back();
    group.Type = u"D3DAdapter";
    group.IsAdapterGroup = true;
    group.Tests = {Test(u"Broken", 0, 10, 0b1), Test(u"Next", 0, 10, 0b10)};
    AddAdapter(1, u"One").Instruments[u"Broken"] = failing;
    AddAdapter(2, u"Two").Instruments[u"Broken"] = failing;
    profile.Groups.emplace_back().Tests = {Test(u"Later", 0, 10, 0b100)};

    EXPECT_EQ(Run(u"P"), E_ABORT);
    EXPECT_EQ(failing->Runs, 1);  // not started again in the second pass
    EXPECT_EQ(Result.NumGroupResults, 2u);  // both passes recorded, the later group not run
    const GroupRun& first = Context.ProfileRuns[0].GroupRuns.at(0);
    // Only the failing test was started in the first pass; the test named Next has no record.
    ASSERT_EQ(first.TestRuns.size(), 1u);
    // The raw value 3.0 lies in [0, 10) and would earn 0b1, so a zero mask shows that the limits
    // are not applied to a failed measurement.
    EXPECT_EQ(first.TestRuns[0].ResultMask, 0u);
    EXPECT_EQ(first.TestRuns[0].RawResult, 3.0);
    EXPECT_TRUE(Context.ProfileRuns[0].GroupRuns.at(1).TestRuns.empty());
    EXPECT_EQ(Result.GroupResults[0].Score, 0.0);
    // Nothing is cached from a failed run, so it measures again next time.
    EXPECT_EQ(Context.AdapterGroups[0]->Values.count(u"Broken"), 0u);
}

// Sees what the run publishes while it measures, and then fails or throws as told.
class ProbeInstrument final : public Instrument {
public:
    enum class Ending { Value, Failure, Exception };
    explicit ProbeInstrument(Ending ending) : End(ending) {}
    HRESULT Run(QRVContext& context, const TestSpec&, double& value) override {
        SawRequest = context.CurrentRequest;
        SawKit = CurrentKit(context) != nullptr;
        // Thrown only after the observations are stored, so the exception case can check them as
        // well.
        if (End == Ending::Exception) throw std::bad_alloc();
        value = 1.0;
        return End == Ending::Failure ? E_ABORT : S_OK;
    }
    Ending End;
    const RunProfileRequest* SawRequest = nullptr;
    bool SawKit = false;
};

TEST_F(ProfileRunTest, NothingInTheContextPointsAtTheHostsRecordsAfterARun) {
    using Ending = ProbeInstrument::Ending;
    struct Case {
        const char* Label;
        Ending End;
        int HostGroups;  // more than the result record holds makes the run refuse
        HRESULT Expected;
    };
    const Case cases[] = {
        {"success", Ending::Value, 1, S_OK},
        {"failing test", Ending::Failure, 1, E_ABORT},
        {"too many group passes", Ending::Value, QRV_MAX_GROUP_RESULTS, kTooManyGroupRuns},
        {"exception", Ending::Exception, 1, S_OK},
    };
    for (const Case& c : cases) {
        QRVContext context;
        context.BuildInstrumentTables();
        context.InstrumentByValueName[u"Probe"] = u"Probe";
        ProfileSpec& profile = context.Configuration.Profiles.emplace_back();
        profile.Name = u"P";
        GroupSpec& adapters = profile.Groups.emplace_back();
        adapters.Type = u"D3DAdapter";
        adapters.IsAdapterGroup = true;
        adapters.Tests = {Test(u"Probe", 0, 10, 0b1)};
        // The adapter pass already takes one slot, so QRV_MAX_GROUP_RESULTS host groups make one
        // pass too many. The adapter group comes first, which lets the probe run before the
        // refusal.
        for (int i = 0; i < c.HostGroups; ++i) profile.Groups.emplace_back().Tests = {Test(u"A", 0, 10, 0b1)};
        auto probe = std::make_shared<ProbeInstrument>(c.End);
        auto adapter = std::make_shared<D3DAdapterInstrumentGroup>();
        adapter->Kit.Initialised = true;  // no device behind this made-up adapter
        adapter->Instruments[u"Probe"] = probe;
        context.AdapterGroups.push_back(adapter);
        // Has to match the one group pushed above. AddAdapter would not help here, as it works on
        // the fixture's own context.
        context.SystemInformation.NumAdapters = 1;

        CopyToFixed(Request.ProfileName, u"P");
        // When the call throws there is no return code, so the Expected field of that case is not
        // read.
        if (c.End == Ending::Exception) {
            EXPECT_THROW(RunProfileCore(context, Request, Result), std::bad_alloc) << c.Label;
        } else {
            EXPECT_EQ(RunProfileCore(context, Request, Result), c.Expected) << c.Label;
        }
        // Equal addresses show that the context points at the caller's own record and not at a
        // copy. That is why the pointers checked below must be null after the run, however it
        // ended: the caller may then let go of its records.
        EXPECT_EQ(probe->SawRequest, &Request) << c.Label << ": published while measuring";
        EXPECT_TRUE(probe->SawKit) << c.Label;
        EXPECT_EQ(context.CurrentRequest, nullptr) << c.Label;
        EXPECT_EQ(context.CurrentResult, nullptr) << c.Label;
        EXPECT_EQ(context.CurrentResultMapping, nullptr) << c.Label;
        EXPECT_EQ(context.CurrentGroup, nullptr) << c.Label;
        EXPECT_EQ(context.CurrentTestSpec, nullptr) << c.Label;
        EXPECT_EQ(context.CurrentKit, nullptr) << c.Label;
        EXPECT_EQ(context.Cursor.CurrentProfileRun, nullptr) << c.Label;
        EXPECT_EQ(context.Cursor.CurrentGroupRun, nullptr) << c.Label;
        EXPECT_EQ(context.Cursor.CurrentTestRun, nullptr) << c.Label;
    }
}

TEST_F(ProfileRunTest, DynamicRunsApplyTheLongestMatchingOverwrite) {
    ProfileSpec& profile = AddProfile(u"dynamic", ResultOperation::Or);
    AddBit(profile, 2, u"Top");
    GroupSpec& group = profile.Groups.emplace_back();
    group.Type = u"D3DAdapter";
    group.IsAdapterGroup = true;
    group.Tests = {Test(u"FeatureLevel", 0, 10, 0b1)};
    // The value 11 lies outside [0, 10), so the test itself gives 0 and any bit in the mask must
    // come from an overwrite.
    AddAdapter(1, u"Vendor Model X 100").SetValue(u"FeatureLevel", 11);
    // Both patterns occur in the adapter's description. The longer one, Model X, has to win
    // although it comes second in the list.
    Context.Configuration.Overwrites = {{u"D3DAdapter", u"Model", u"Nothing"}, {u"D3DAdapter", u"Model X", u"Top"}};

    ASSERT_EQ(Run(u"DYNAMIC"), S_OK);
    // The overwrite names bit 2, and the mask becomes that bit with all bits below it: 0b111.
    EXPECT_EQ(Result.GroupResults[0].ResultMask, 0b111u);

    // The same profile under another name is not dynamic.
    Context.Configuration.Profiles[0].Name = u"Plain";
    ASSERT_EQ(Run(u"Plain"), S_OK);
    EXPECT_EQ(Result.GroupResults[0].ResultMask, 0u);
}

TEST_F(ProfileRunTest, MoreGroupPassesThanTheRecordHoldsAreRefused) {
    ProfileSpec& profile = AddProfile(u"P");
    for (int i = 0; i < QRV_MAX_GROUP_RESULTS + 1; ++i) profile.Groups.emplace_back().Type = u"Host";
    EXPECT_EQ(Run(u"P"), kTooManyGroupRuns);
    // The passes that fit stay recorded, and the count stops at the capacity, so a reader can
    // still loop over it within the array.
    EXPECT_EQ(Result.NumGroupResults, static_cast<uint32_t>(QRV_MAX_GROUP_RESULTS));
}

TEST_F(ProfileRunTest, RawValuesListReportedTestsOnly) {
    ProfileSpec& profile = AddProfile(u"P");
    profile.Groups.emplace_back().Tests = {Test(u"PixelFillRate", 0, 10, 0), Test(u"Hidden", 0, 10, 0)};
    Context.SystemGroup.SetValue(u"PixelFillRate", 1.5);
    ASSERT_EQ(Run(u"P"), S_OK);
    // Cleared by hand after the run, since the text is made from the recorded runs and not from
    // the profile.
    Context.ProfileRuns[0].GroupRuns[0].TestRuns[1].Reported = false;
    EXPECT_EQ(RawValuesText(Context), u"PixelFillRate\n1.5\n");
}

TEST_F(ProfileRunTest, UnknownValueNamesAnswerZeroWithoutAnInstrument) {
    ProfileSpec& profile = AddProfile(u"P");
    // "System" is reached only through its value names; "FeatureLevel" exists only on adapters.
    profile.Groups.emplace_back().Tests = {Test(u"System", -1, 1, 0b1), Test(u"FeatureLevel", -1, 1, 0b1)};
    ASSERT_EQ(Run(u"P"), S_OK);
    // Zero lies in [-1, 1), so both tests pass only if each unknown name is answered with 0; under
    // And, one other answer outside that range would clear the bit.
    EXPECT_EQ(Result.ResultMask, 0b1u);
    EXPECT_TRUE(Context.SystemGroup.Instruments.empty());
}

}  // namespace
