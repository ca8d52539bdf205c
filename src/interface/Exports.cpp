// The seven exported functions: argument checks in order, then the context does the work.
// Nothing thrown inside the library leaves through here. Every call on a context holds the
// context's busy flag while it works, so an overlapping call is refused rather than run.
#include <cstring>
#include <new>
#include <string>

#include "interface/ProfileRunner.h"
#include "interface/QRVContext.h"
#include "platform/Blob.h"
#include "report/IdentityText.h"
#include "report/XmlReport.h"

using namespace QRVNativeInternal;

namespace {

// Runs the body and turns exceptions into status codes, since the callers sit behind a C interface
// that cannot receive them. The bad_alloc handler must stand before the catch-all, or running out
// of memory would be reported as E_FAIL.
template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// A bare cast without a check: the handle must have passed QRVContext::IsContext first.
QRVContext& AsContext(QRVContextHandle handle) { return *static_cast<QRVContext*>(handle); }

// The context's busy flag for one call; Held is false when another call has it.
class BusyScope {
public:
    // test_and_set returns the old state, so false means the flag was free and this call now holds
    // it. Context is declared before Held and so is initialised first, which the second
    // initialiser relies on.
    explicit BusyScope(QRVContextHandle handle)
        : Context(AsContext(handle)), Held(!Context.Busy.test_and_set(std::memory_order_acquire)) {}
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    // A refused call must leave the flag alone, or it would release it under the call still
    // running. The release order pairs with the acquire above, so the next holder sees what this
    // one wrote.
    ~BusyScope() {
        if (Held) Context.Busy.clear(std::memory_order_release);
    }

    QRVContext& Context;
    const bool Held;
};

HRESULT BytesToBlob(const std::string& bytes, ID3DBlob** blob) {
    HRESULT hr = Platform::CreateBlob(bytes.size(), blob);
    // An empty string skips the copy, so the blob's pointer is not used when there is nothing to
    // write.
    if (SUCCEEDED(hr) && !bytes.empty()) std::memcpy((*blob)->GetBufferPointer(), bytes.data(), bytes.size());
    return hr;
}

}  // namespace

extern "C" {

QRV_API QRV_HRESULT CreateContext(const ContextDesc* desc, QRVContextHandle* context) {
    if (desc == nullptr || desc->StructureVersion != QRV_CONTEXT_DESC_VERSION) return E_INVALIDARG;
    if (context == nullptr) return E_INVALIDARG;
    *context = nullptr;
    return Guarded([&] {
        // nothrow covers the allocation alone. An exception from the constructor goes to Guarded,
        // and the caller's handle is then still null.
        auto* created = new (std::nothrow) QRVContext(*desc);
        if (created == nullptr) return E_OUTOFMEMORY;
        const HRESULT hr = created->BuildInstrumentTables();
        *context = created;
        return hr;
    });
}

QRV_API QRV_HRESULT CloseContext(QRVContextHandle context) {
    if (!QRVContext::IsContext(context)) return E_INVALIDARG;
    // The flag is never given back: the context goes with it.
    if (AsContext(context).Busy.test_and_set(std::memory_order_acquire)) return kBusy;
    return Guarded([&] {
        delete &AsContext(context);
        return S_OK;
    });
}

QRV_API QRV_HRESULT CreateBlob(uint32_t size, QRVBlob** blob) {
    return Guarded([&] { return Platform::CreateBlob(size, blob); });
}

QRV_API QRV_HRESULT ReadConfiguration(QRVContextHandle context, QRVBlob* document) {
    if (!QRVContext::IsContext(context) || document == nullptr) return E_INVALIDARG;
    return Guarded([&] {
        const auto* bytes = static_cast<const uint8_t*>(document->GetBufferPointer());
        const auto size = static_cast<uint32_t>(document->GetBufferSize());
        // A null buffer is accepted when the size is zero; with any other size there would be
        // nothing to read from.
        if (bytes == nullptr && size != 0) return E_INVALIDARG;
        const BusyScope busy(context);
        if (!busy.Held) return kBusy;
        return busy.Context.ReadConfiguration(bytes, size);
    });
}

QRV_API QRV_HRESULT GetSystemInformation(QRVContextHandle context, SystemInformation* information) {
    if (information == nullptr || information->StructureVersion != QRV_SYSTEM_INFORMATION_VERSION) return E_INVALIDARG;
    // The copy below overwrites the whole structure, adapters included, so each element must have
    // the expected layout version as well.
    for (const AdapterInformation& adapter : information->Adapters)
        if (adapter.StructureVersion != QRV_ADAPTER_INFORMATION_VERSION) return E_INVALIDARG;
    if (!QRVContext::IsContext(context)) return E_INVALIDARG;
    const BusyScope busy(context);
    if (!busy.Held) return kBusy;
    // Copied while the flag is held, so a profile running on another thread cannot change the
    // record halfway through.
    std::memcpy(information, &busy.Context.SystemInformation, sizeof(SystemInformation));
    return S_OK;
}

QRV_API QRV_HRESULT GetSystemIdentityString(QRVContextHandle context, uint32_t format, QRVBlob** text) {
    if (!QRVContext::IsContext(context) || text == nullptr) return E_INVALIDARG;
    // Declared outside the guarded body, so the flag stays held until Guarded has returned, even
    // after an exception. A refused call leaves the caller's text pointer as it was.
    const BusyScope busy(context);
    if (!busy.Held) return kBusy;
    return Guarded([&] {
        *text = nullptr;
        return BytesToBlob(ToUtf8(BuildIdentityText(busy.Context.SystemInformation, format)), text);
    });
}

QRV_API QRV_HRESULT RunProfile(QRVContextHandle context, const RunProfileRequest* request, RunProfileResult* result,
                               QRVBlob** report, QRVBlob** rawValues) {
    if (!QRVContext::IsContext(context)) return E_INVALIDARG;
    if (request == nullptr || request->StructureVersion != QRV_RUN_PROFILE_REQUEST_VERSION) return E_INVALIDARG;
    // Bounds the count before RunProfileCore receives the request.
    if (request->NumExcludedAdapters > QRV_MAX_EXCLUDED_ADAPTERS) return E_INVALIDARG;
    if (result == nullptr || result->StructureVersion != QRV_RUN_PROFILE_RESULT_VERSION) return E_INVALIDARG;
    const BusyScope busy(context);
    if (!busy.Held) return kBusy;
    return Guarded([&] {
        QRVContext& ctx = busy.Context;
        // Both outputs are optional and are cleared before the run, so a failed run leaves them
        // null. A call refused as busy returns earlier and does not touch them.
        if (report) *report = nullptr;
        if (rawValues) *rawValues = nullptr;
        HRESULT hr = RunProfileCore(ctx, *request, *result);
        // The report is written from what the run left in the context, so it has to follow
        // RunProfileCore and stay under the same busy flag.
        if (report && SUCCEEDED(hr)) {
            std::string bytes;
            hr = WriteReport(ctx.LastRunReport(), bytes);
            if (SUCCEEDED(hr)) hr = BytesToBlob(bytes, report);
        }
        // Depends on the report step too: if that failed, hr skips this one. If this step fails, a
        // report already made stays with the caller although the status is a failure.
        if (rawValues && SUCCEEDED(hr)) hr = BytesToBlob(ToUtf8(RawValuesText(ctx)), rawValues);
        return hr;
    });
}

}  // extern "C"
