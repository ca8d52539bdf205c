// One profiling session: a fresh context, the configuration and properties read, the profile run.
#include "run/Session.h"

#include "text/TextUtil.h"

#include <chrono>
#include <cstring>

namespace QorvaneCli {

namespace {

// Takes one request through a context of its own: create it, read the configuration, fall back to
// a software adapter if wanted, read the properties, run the profile, then collect the system
// record, the reports and the identity text. ReadDocument serves both the configuration and the
// properties, copying the text into a blob that is released on return. The steps share one
// outcome, which a failure returns with its step and status added to what was gathered so far.
int32_t ReadDocument(const QorvaneApi& api, QRVContextHandle context, const std::string& document) {
    BlobHolder blob;
    const int32_t hr = api.CreateBlob(static_cast<uint32_t>(document.size()), blob.Out());
    if (hr < 0) return hr;
    if (!document.empty()) std::memcpy(blob.Get()->GetBufferPointer(), document.data(), document.size());
    return api.ReadConfiguration(context, blob.Get());
}

}  // namespace

SessionOutcome RunSession(const SessionRequest& request) {
    using Step = SessionOutcome::Step;
    const QorvaneApi& api = *request.Api;
    SessionOutcome outcome;
    const auto fail = [&](Step step, int32_t hr) {
        outcome.FailedAt = step;
        outcome.Status = hr;
        return outcome;
    };

    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.Flags = request.ContextFlags;
    // Held by pointer because the software fallback may replace the whole context later.
    auto context = std::make_unique<ContextHolder>(api);
    int32_t hr = context->Create(desc);
    if (hr < 0) return fail(Step::Context, hr);

    // A machine without a usable display adapter still runs its host groups.
    hr = ReadDocument(api, context->Get(), *request.Document);
    if (hr == QRV_DXGI_ERROR_UNSUPPORTED) outcome.NoAdapter = true;
    else if (hr < 0) return fail(Step::Configuration, hr);

    // Tried only when the first context did not already accept software adapters, as a second
    // attempt with the same flags would change nothing.
    if (outcome.NoAdapter && request.SoftwareFallback && !(desc.Flags & QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS)) {
        ContextDesc softwareDesc = desc;
        softwareDesc.Flags |= QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
        auto software = std::make_unique<ContextHolder>(api);
        // If either call fails, the first context stays in use and NoAdapter stays true; the
        // failed attempt is not reported as an error.
        if (software->Create(softwareDesc) >= 0 && ReadDocument(api, software->Get(), *request.Document) >= 0) {
            SystemInformation found{};
            found.StructureVersion = QRV_SYSTEM_INFORMATION_VERSION;
            // Each nested record carries a version of its own, set before the call along with the
            // outer one.
            for (AdapterInformation& adapter : found.Adapters) adapter.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
            if (api.GetSystemInformation(software->Get(), &found) >= 0 && found.NumAdapters > 0)
                outcome.FallbackAdapter = Utf8FromRecord(found.Adapters[0].Description);
            // Closes the first context, and only once the new one has read the configuration.
            context = std::move(software);
            outcome.NoAdapter = false;
            outcome.FellBack = true;
        }
    }
    if (request.Properties) {
        // Read after the fallback, so that the properties reach the context that will run.
        hr = ReadDocument(api, context->Get(), *request.Properties);
        if (hr == QRV_DXGI_ERROR_UNSUPPORTED) outcome.NoAdapter = true;
        else if (hr < 0) return fail(Step::Properties, hr);
    }
    // The identity text, when asked for, is taken last: after the run when there is one.
    const auto identityThenDone = [&]() -> SessionOutcome {
        if (request.IdentityFormat) {
            BlobHolder identity;
            hr = api.GetSystemIdentityString(context->Get(), *request.IdentityFormat, identity.Out());
            if (hr < 0) return fail(Step::Identity, hr);
            outcome.Identity = identity.Bytes();
        }
        return outcome;
    };
    if (!request.Run) return identityThenDone();

    outcome.Result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    BlobHolder report, raw;
    const auto start = std::chrono::steady_clock::now();
    // Without WantRaw no raw blob is asked for, and outcome.Raw ends up empty.
    hr = api.RunProfile(context->Get(), &request.Request, &outcome.Result, report.Out(), request.WantRaw ? raw.Out() : nullptr);
    outcome.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    SystemInformation& system = outcome.System;
    system.StructureVersion = QRV_SYSTEM_INFORMATION_VERSION;
    for (AdapterInformation& adapter : system.Adapters) adapter.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
    for (MonitorInformation& monitor : system.Monitors) monitor.StructureVersion = QRV_MONITOR_INFORMATION_VERSION;
    // Asked for before the run's status is checked, so a failed run still comes with its system
    // record. The call's own failure only clears HaveSystem and leaves hr as the run set it.
    outcome.HaveSystem = api.GetSystemInformation(context->Get(), &system) >= 0;
    if (hr < 0) return fail(Step::Run, hr);
    // Copied out because the blobs are released when this function returns.
    outcome.Report = report.Bytes();
    outcome.Raw = raw.Bytes();
    // If the identity text fails here, the outcome is marked failed at that step but still holds
    // the run's result and reports.
    return identityThenDone();
}

}  // namespace QorvaneCli
