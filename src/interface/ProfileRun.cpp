/*
 * Carries a run down three levels, from profile to group pass to single test, and folds the
 * verdicts back up into one mask. RunProfileCore resets the result and publishes the request,
 * result and mapping on the context; RunGroup and RunOneTest read them from there, so they cannot
 * be called on their own. Each level also moves the cursor to the record it has just added, which
 * is how samples and descriptions from instruments reach the right test. Host passes fold straight
 * into the profile mask, while adapter passes compete and one mask per group is folded.
 */
#include "interface/ProfileRun.h"

#include <cstring>
#include <vector>

#include "config/ResultMapping.h"
#include "framework/WeightedAverage.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/QRVContext.h"
#include "report/Formatting.h"

namespace QRVNativeInternal {

namespace {

double SecondsFrom(const QRVContext& context, int64_t start) {
    if (start < 0) return 0.0;
    return static_cast<double>(context.Services.NowNanoseconds() - start) * 1e-9;
}

// Both halves of the LUID must match; with a count of zero the list is not read and nothing is
// excluded.
bool IsExcluded(const RunProfileRequest& request, const LUID& luid) {
    for (uint32_t k = 0; k < request.NumExcludedAdapters; ++k)
        if (request.ExcludedAdapters[k].LowPart == luid.LowPart && request.ExcludedAdapters[k].HighPart == luid.HighPart)
            return true;
    return false;
}

}  // namespace

// Needs the current group run, instrument group and result mapping already set on the context. The
// record is added before the test runs, so a failed test still shows up in the report tree.
HRESULT RunOneTest(const TestSpec& test, QRVContext& context, uint32_t& groupMask) {
    GroupRun& groupRun = *context.Cursor.CurrentGroupRun;
    TestRun& testRun = groupRun.TestRuns.emplace_back();
    testRun.Name = test.Name;
    // Must be set before RunTest, because AddSample, DescribeTest and SetTestReported write
    // through this pointer and do nothing while it is null.
    context.Cursor.CurrentTestRun = &testRun;

    double value = 0.0;
    const int64_t start = context.Services.NowNanoseconds();
    const HRESULT hr = context.CurrentGroup->RunTest(context, test, value);
    testRun.Duration = SecondsFrom(context, start);
    testRun.RawResult = value;
    // Maps the raw value linearly: with origin 10 and scale 0.05, a value of 30 scores (30 - 10) *
    // 0.05 = 1.0. It is stored for a failed test too, but RunGroup averages successful ones only.
    testRun.Score = (value - test.RangeOrigin) * test.RangeScale;
    // A failure returns before the fold, so groupMask keeps what the earlier tests gave it.
    if (FAILED(hr)) {
        testRun.ResultMask = 0;
        return hr;
    }
    const uint32_t verdict = TestVerdict(test, value);
    groupMask = Fold(*context.CurrentResultMapping, groupMask, verdict);
    testRun.ResultMask = verdict;
    return hr;
}

HRESULT RunGroup(const GroupSpec& group, QRVContext& context, uint32_t& profileMask) {
    const ResultMapping& mapping = *context.CurrentResultMapping;
    const RunProfileRequest& request = *context.CurrentRequest;
    RunProfileResult& result = *context.CurrentResult;
    const bool dynamic = EqualsIgnoreCase(FromFixed(request.ProfileName), u"Dynamic");

    // A host group gets exactly one pass; an adapter group gets none when no adapter was found.
    const size_t passes = group.IsAdapterGroup ? context.SystemInformation.NumAdapters : 1;
    HRESULT groupHr = S_OK;
    // Adapter passes are compared against this starting value. If no pass beats it, because all
    // are excluded for instance, it is what gets folded into the profile mask at the end.
    uint32_t bestMask = AbsorbingValue(mapping);
    double bestScore = 0.0;

    for (size_t i = 0; i < passes; ++i) {
        D3DAdapterInstrumentGroup* adapterGroup = nullptr;
        if (group.IsAdapterGroup) {
            // The adapter count and the list of adapter groups are separate, so the shorter one
            // ends the loop.
            if (i >= context.AdapterGroups.size()) break;
            adapterGroup = context.AdapterGroups[i].get();
            // Skipping here, before any record is added, leaves no trace of an excluded adapter in
            // the result or the report.
            if (IsExcluded(request, adapterGroup->AdapterLuid)) continue;
        }
        // The result record holds sixteen group passes; a run that needs more is refused
        // rather than cut short silently.
        if (result.NumGroupResults >= QRV_MAX_GROUP_RESULTS) return kTooManyGroupRuns;

        GroupRun& groupRun = context.Cursor.CurrentProfileRun->GroupRuns.emplace_back();
        groupRun.GroupType = group.Type;
        context.Cursor.CurrentGroupRun = &groupRun;
        context.Cursor.CurrentTestRun = nullptr;
        if (adapterGroup) {
            context.CurrentGroup = adapterGroup;
            groupRun.AdapterDescription = FromFixed(context.SystemInformation.Adapters[i].Description);
            // The id is the adapter's discovery index, not its position in the results: if adapter
            // 0 is excluded, the first entry of the run can carry index 1.
            groupRun.AdapterId = DecimalText(i);
        } else {
            context.CurrentGroup = &context.SystemGroup;
        }

        const int64_t start = context.Services.NowNanoseconds();
        std::vector<double> scores;
        double total = 0.0;
        uint32_t groupMask = Identity(mapping);
        for (const TestSpec& test : group.Tests) {
            context.CurrentTestSpec = &test;
            // groupHr outlives the pass, so after a failure the remaining adapters run no tests
            // but still get an entry, whose mask starts at the identity.
            if (FAILED(groupHr)) break;
            groupHr = RunOneTest(test, context, groupMask);
            if (SUCCEEDED(groupHr)) {
                scores.push_back(groupRun.TestRuns.back().Score);
                total += groupRun.TestRuns.back().Score;
            }
        }
        context.CurrentTestSpec = nullptr;

        // The override replaces the measured mask before the adapters are compared, so it affects
        // both the choice of the best one and the profile mask. The scores stay as measured.
        if (dynamic && adapterGroup) {
            const OverwriteResult overwrite = OverwriteMask(context.Configuration, group.Type, adapterGroup->KnownDeviceName);
            if (overwrite.Found) groupMask = overwrite.Mask;
        }
        groupRun.ResultMask = groupMask;
        groupRun.Duration = SecondsFrom(context, start);
        double score = 0.0;
        WeightedAverage(scores, score);

        GroupResult& entry = result.GroupResults[result.NumGroupResults];
        if (adapterGroup) {
            // bestMask and bestScore start afresh for each group, but BestGroupResult belongs to
            // the whole run, so the winner of a later adapter group replaces that of an earlier
            // one.
            if (IsBetterAdapter(mapping, groupMask, score, bestMask, bestScore)) {
                result.BestGroupResult = static_cast<int32_t>(result.NumGroupResults);
                bestMask = groupMask;
                bestScore = score;
            }
            entry.AdapterLuid = QRVLuid{adapterGroup->AdapterLuid.LowPart, adapterGroup->AdapterLuid.HighPart};
        } else {
            profileMask = Fold(mapping, profileMask, groupMask);
        }
        entry.Score = groupRun.Score = score;
        entry.TotalScore = groupRun.TotalScore = total;
        CopyToFixed(entry.GroupType, group.Type);
        entry.ResultMask = groupMask;
        CopyToFixed(entry.ResultName, ResultName(mapping, groupMask));
        // Raised only once the entry is filled, since the same count served as its index and as
        // the best-result index above.
        result.NumGroupResults += 1;
    }
    if (group.IsAdapterGroup) profileMask = Fold(mapping, profileMask, bestMask);
    return groupHr;
}

HRESULT RunProfileCore(QRVContext& context, const RunProfileRequest& request, RunProfileResult& result) {
    // An unknown profile name returns before anything is reset, so the previous run's records and
    // the caller's result stay untouched.
    const ProfileSpec* profile = FindProfile(context.Configuration, FromFixed(request.ProfileName));
    if (profile == nullptr) return E_FAIL;

    context.ProfileRuns.clear();
    context.Cursor = RunCursor{};
    context.CurrentRequest = &request;
    context.CurrentResult = &result;

    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    result.NumGroupResults = 0;
    // Stays -1 until an adapter pass wins, which tells it apart from entry 0.
    result.BestGroupResult = -1;
    std::memset(result.GroupResults, 0, sizeof(result.GroupResults));
    result.ResultMask = 0;
    std::memset(result.ResultName, 0, sizeof(result.ResultName));

    ProfileRun& run = context.ProfileRuns.emplace_back();
    run.Name = profile->Name;
    context.Cursor.CurrentProfileRun = &run;

    context.CurrentResultMapping = &profile->Mapping;
    uint32_t profileMask = Identity(profile->Mapping);
    HRESULT hr = S_OK;
    for (const GroupSpec& group : profile->Groups) {
        hr = RunGroup(group, context, profileMask);
        // A failure skips the remaining groups, yet the mask and name below are still written from
        // what was folded so far.
        if (FAILED(hr)) break;
    }
    context.CurrentGroup = nullptr;
    context.CurrentKit = nullptr;

    run.ResultMask = result.ResultMask = profileMask;
    const bool highestOnly = (request.Flags & QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY) != 0;
    CopyToFixed(result.ResultName, highestOnly ? HighestResultName(profile->Mapping, profileMask)
                                               : ResultName(profile->Mapping, profileMask));
    return hr;
}

// Walks the report tree in run order, so a test run on two adapters appears twice. The text is
// empty when nothing was reported.
WideText RawValuesText(const QRVContext& context) {
    WideText text;
    for (const ProfileRun& profileRun : context.ProfileRuns)
        for (const GroupRun& groupRun : profileRun.GroupRuns)
            for (const TestRun& testRun : groupRun.TestRuns) {
                if (!testRun.Reported) continue;
                text += testRun.Name;
                text += u'\n';
                text += FormatNumber(testRun.RawResult);
                text += u'\n';
            }
    return text;
}

}  // namespace QRVNativeInternal
