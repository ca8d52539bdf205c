#include "interface/ProfileRunner.h"

#include <cstring>
#include <vector>

#include "config/ResultMapping.h"
#include "framework/WeightedAverage.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/QRVContext.h"
#include "report/Formatting.h"

namespace QRVNativeInternal {

namespace {

// The run's references on the context, which instruments read through their view, published for
// the length of one run. Every way out of the run (a failure, a refusal, an exception) clears
// them, so that nothing in the context points at the host's records or into the configuration
// once RunProfile has returned.
class PublishedRun {
public:
    PublishedRun(QRVContext& context, const RunProfileRequest& request, RunProfileResult& result,
                 const ResultMapping& mapping, ProfileRun& run)
        : Context(context) {
        Context.CurrentRequest = &request;
        Context.CurrentResult = &result;
        Context.CurrentResultMapping = &mapping;
        Context.Cursor = RunCursor{};
        Context.Cursor.CurrentProfileRun = &run;
    }
    PublishedRun(const PublishedRun&) = delete;
    PublishedRun& operator=(const PublishedRun&) = delete;
    ~PublishedRun() {
        Context.CurrentRequest = nullptr;
        Context.CurrentResult = nullptr;
        Context.CurrentResultMapping = nullptr;
        Context.CurrentGroup = nullptr;
        Context.CurrentTestSpec = nullptr;
        Context.CurrentKit = nullptr;
        Context.Cursor = RunCursor{};
    }

private:
    QRVContext& Context;
};

bool IsExcluded(const RunProfileRequest& request, const LUID& luid) {
    for (uint32_t k = 0; k < request.NumExcludedAdapters; ++k)
        if (request.ExcludedAdapters[k].LowPart == luid.LowPart &&
            request.ExcludedAdapters[k].HighPart == luid.HighPart)
            return true;
    return false;
}

// What one pass of a group's tests measured.
struct PassOutcome {
    uint32_t Mask = 0;
    std::vector<double> Scores;
    double TotalScore = 0.0;
};

// The best adapter pass of a group so far.
struct BestPass {
    uint32_t Mask = 0;
    double Score = 0.0;
};

HRESULT RunOneTest(QRVContext& context, InstrumentGroup& group, const TestSpec& test, const ResultMapping& mapping,
                   GroupRun& groupRun, uint32_t& groupMask) {
    TestRun& testRun = groupRun.TestRuns.emplace_back();
    testRun.Name = test.Name;
    context.Cursor.CurrentTestRun = &testRun;

    double value = 0.0;
    const int64_t start = NowNanoseconds(context);
    const HRESULT hr = group.RunTest(context, test, value);
    testRun.Duration = SecondsSince(context, start);
    testRun.RawResult = value;
    testRun.Score = (value - test.RangeOrigin) * test.RangeScale;
    if (FAILED(hr)) {
        testRun.ResultMask = 0;
        return hr;
    }
    const uint32_t verdict = TestVerdict(test, value);
    groupMask = Fold(mapping, groupMask, verdict);
    testRun.ResultMask = verdict;
    return hr;
}

// Runs the group's tests on one instrument group into `groupRun`, stopping at the first failure.
// `status` carries the group's failure from pass to pass: once a test has failed, later passes
// run nothing but are still recorded.
void RunGroupPass(QRVContext& context, const GroupSpec& group, InstrumentGroup& instrumentGroup,
                  const ResultMapping& mapping, GroupRun& groupRun, HRESULT& status, PassOutcome& outcome) {
    context.Cursor.CurrentGroupRun = &groupRun;
    context.Cursor.CurrentTestRun = nullptr;
    context.CurrentGroup = &instrumentGroup;

    const int64_t start = NowNanoseconds(context);
    outcome.Mask = Identity(mapping);
    for (const TestSpec& test : group.Tests) {
        context.CurrentTestSpec = &test;
        if (FAILED(status)) break;
        status = RunOneTest(context, instrumentGroup, test, mapping, groupRun, outcome.Mask);
        if (SUCCEEDED(status)) {
            outcome.Scores.push_back(groupRun.TestRuns.back().Score);
            outcome.TotalScore += groupRun.TestRuns.back().Score;
        }
    }
    context.CurrentTestSpec = nullptr;
    groupRun.Duration = SecondsSince(context, start);
}

// Fills the pass's mask and scores into the report tree and the next entry of the caller's
// result; an adapter pass competes for the best adapter, a host pass folds into the profile mask.
void RecordGroupResult(const GroupSpec& group, const ResultMapping& mapping, const PassOutcome& outcome,
                       const D3DAdapterInstrumentGroup* adapterGroup, GroupRun& groupRun, RunProfileResult& result,
                       BestPass& best, uint32_t& profileMask) {
    groupRun.ResultMask = outcome.Mask;
    double score = 0.0;
    WeightedAverage(outcome.Scores, score);

    GroupResult& entry = result.GroupResults[result.NumGroupResults];
    if (adapterGroup) {
        if (IsBetterAdapter(mapping, outcome.Mask, score, best.Mask, best.Score)) {
            result.BestGroupResult = static_cast<int32_t>(result.NumGroupResults);
            best = BestPass{outcome.Mask, score};
        }
        entry.AdapterLuid = QRVLuid{adapterGroup->AdapterLuid.LowPart, adapterGroup->AdapterLuid.HighPart};
    } else {
        profileMask = Fold(mapping, profileMask, outcome.Mask);
    }
    entry.Score = groupRun.Score = score;
    entry.TotalScore = groupRun.TotalScore = outcome.TotalScore;
    CopyToFixed(entry.GroupType, group.Type);
    entry.ResultMask = outcome.Mask;
    CopyToFixed(entry.ResultName, ResultName(mapping, outcome.Mask));
    result.NumGroupResults += 1;
}

// One pass for the host group, or one per discovered adapter that the request does not exclude.
HRESULT RunGroup(QRVContext& context, const GroupSpec& group, const RunProfileRequest& request,
                 const ResultMapping& mapping, ProfileRun& run, RunProfileResult& result, uint32_t& profileMask) {
    const bool dynamic = EqualsIgnoreCase(FromFixed(request.ProfileName), u"Dynamic");
    const size_t passes = group.IsAdapterGroup ? context.SystemInformation.NumAdapters : 1;
    HRESULT groupHr = S_OK;
    BestPass best{AbsorbingValue(mapping), 0.0};

    for (size_t i = 0; i < passes; ++i) {
        D3DAdapterInstrumentGroup* adapterGroup = nullptr;
        if (group.IsAdapterGroup) {
            if (i >= context.AdapterGroups.size()) break;
            adapterGroup = context.AdapterGroups[i].get();
            if (IsExcluded(request, adapterGroup->AdapterLuid)) continue;
        }
        // The result record holds sixteen group passes; a run that needs more is refused
        // rather than cut short silently.
        if (result.NumGroupResults >= QRV_MAX_GROUP_RESULTS) return kTooManyGroupRuns;

        GroupRun& groupRun = run.GroupRuns.emplace_back();
        groupRun.GroupType = group.Type;
        if (adapterGroup) {
            groupRun.AdapterDescription = FromFixed(context.SystemInformation.Adapters[i].Description);
            groupRun.AdapterId = DecimalText(i);
        }
        InstrumentGroup& instrumentGroup =
            adapterGroup ? static_cast<InstrumentGroup&>(*adapterGroup) : context.SystemGroup;
        PassOutcome outcome;
        RunGroupPass(context, group, instrumentGroup, mapping, groupRun, groupHr, outcome);
        if (dynamic && adapterGroup) {
            const OverwriteResult overwrite =
                OverwriteMask(context.Configuration, group.Type, adapterGroup->KnownDeviceName);
            if (overwrite.Found) outcome.Mask = overwrite.Mask;
        }
        RecordGroupResult(group, mapping, outcome, adapterGroup, groupRun, result, best, profileMask);
    }
    if (group.IsAdapterGroup) profileMask = Fold(mapping, profileMask, best.Mask);
    return groupHr;
}

}  // namespace

HRESULT RunProfileCore(QRVContext& context, const RunProfileRequest& request, RunProfileResult& result) {
    const ProfileSpec* profile = FindProfile(context.Configuration, FromFixed(request.ProfileName));
    if (profile == nullptr) return E_FAIL;

    context.ProfileRuns.clear();
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    result.NumGroupResults = 0;
    result.BestGroupResult = -1;
    std::memset(result.GroupResults, 0, sizeof(result.GroupResults));
    result.ResultMask = 0;
    std::memset(result.ResultName, 0, sizeof(result.ResultName));

    ProfileRun& run = context.ProfileRuns.emplace_back();
    run.Name = profile->Name;
    const ResultMapping& mapping = profile->Mapping;
    const PublishedRun published(context, request, result, mapping, run);

    uint32_t profileMask = Identity(mapping);
    HRESULT hr = S_OK;
    for (const GroupSpec& group : profile->Groups) {
        hr = RunGroup(context, group, request, mapping, run, result, profileMask);
        if (FAILED(hr)) break;
    }

    run.ResultMask = result.ResultMask = profileMask;
    const bool highestOnly = (request.Flags & QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY) != 0;
    CopyToFixed(result.ResultName,
                highestOnly ? HighestResultName(mapping, profileMask) : ResultName(mapping, profileMask));
    return hr;
}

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
