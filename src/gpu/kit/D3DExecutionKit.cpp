/*
 * Creates a Direct3D 12 device with its queue, presentation, command list, queries and fence, and
 * runs recorded work on them with GPU timing. CreateDevice comes first, then Initialise. A timed
 * pass is BeginTimedPass, the caller's commands, then SubmitTimed, which presents, waits and
 * converts the timestamps; untimed work is recorded after EnsureRecording and run by
 * ExecuteAndWait or CloseExecuteAndWait. Recording tells whether the list is open and QueriesOpen
 * whether a measurement is running in it. Lost is set by a failed signal or wait, and from then on
 * nothing more is submitted or presented.
 */
#include "gpu/kit/D3DExecutionKit.h"

#include <cstdio>
#include <cstring>

#include "framework/Instrument.h"
#include "framework/Timing.h"
#include "gpu/AgsGpuInfo.h"
#include "gpu/kit/Resources.h"

namespace QRVNativeInternal {

HRESULT D3DExecutionKit::CreateDevice(Platform::DisplayAdapter& adapter, const ContextDesc& desc) {
    constexpr D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_0};
    HRESULT hr = E_FAIL;
    for (D3D_FEATURE_LEVEL level : kLevels) {
        // The AGS device is taken only if the call succeeds, the status is 0 and a device came
        // back; otherwise the plain creation below is tried.
        if (AgsDevicePathAllowed(VendorId, desc)) {
            int agsStatus = -1;
            ComPtr<ID3D12Device> agsDevice;
            if (SUCCEEDED(adapter.CreateDeviceThroughAgs(desc.AgsContext, level, agsStatus, agsDevice)) &&
                agsStatus == 0 && agsDevice) {
                Device = std::move(agsDevice);
                FeatureLevel = level;
                hr = S_OK;
                break;
            }
        }
        hr = adapter.CreateDevice(level, Device);
        if (SUCCEEDED(hr)) {
            FeatureLevel = level;
            break;
        }
    }
    // Stable power state holds the GPU clocks steady for comparable timings. If it is refused the
    // whole call fails, although Device is already set.
    if (SUCCEEDED(hr) && (desc.Flags & QRV_CONTEXT_FLAG_STABLE_POWER_STATE)) hr = Device->SetStablePowerState(TRUE);
    return hr;
}

HRESULT D3DExecutionKit::Initialise(QRVContext& context) { return Initialise(DisplayFactoryOf(context)); }

HRESULT D3DExecutionKit::Initialise(Platform::DisplayFactory* factory) {
    if (!Device) return E_POINTER;
    D3D12_COMMAND_QUEUE_DESC queueDesc{};
    queueDesc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    queueDesc.Priority = D3D12_COMMAND_QUEUE_PRIORITY_HIGH;
    queueDesc.Flags = D3D12_COMMAND_QUEUE_FLAG_NONE;
    queueDesc.NodeMask = 0;
    HRESULT hr = Device->CreateCommandQueue(&queueDesc, QRV_IID(ID3D12CommandQueue), Queue.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;

    Platform::PresentationDesc presentationDesc;
    presentationDesc.Width = Width;
    presentationDesc.Height = Height;
    presentationDesc.BufferCount = BufferCount;
    presentationDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    presentationDesc.WindowHandle = WindowHandle;
    hr = Platform::CreatePresentation(factory, Device.Get(), Queue.Get(), presentationDesc, Presentation);
    if (FAILED(hr)) return hr;

    hr = Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, QRV_IID(ID3D12CommandAllocator),
                                        Allocator.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    hr = Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, Allocator.Get(), nullptr,
                                   QRV_IID(ID3D12GraphicsCommandList), CommandList.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    // Direct3D 12 creates a command list in the open state.
    Recording = true;

    ComPtr<ID3D12Resource> buffer;
    hr = Presentation->GetBuffer(0, buffer);
    if (FAILED(hr)) return hr;
    CurrentBuffer = 0;
    hr = BackBuffer.Wrap(*this, std::move(buffer), Width, Height, DXGI_FORMAT_R8G8B8A8_UNORM,
                         D3D12_RESOURCE_STATE_PRESENT);
    if (FAILED(hr)) return hr;

    D3D12_QUERY_HEAP_DESC queryDesc{D3D12_QUERY_HEAP_TYPE_TIMESTAMP, 2, 0};
    hr = Device->CreateQueryHeap(&queryDesc, QRV_IID(ID3D12QueryHeap), TimestampQueries.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    queryDesc = {D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS, 1, 0};
    hr = Device->CreateQueryHeap(&queryDesc, QRV_IID(ID3D12QueryHeap), StatisticsQueries.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    QueriesOpen = false;

    hr = CreateCommittedResource(Device.Get(), D3D12_HEAP_TYPE_READBACK, BufferDescription(kTimestampBytes),
                                 D3D12_RESOURCE_STATE_COPY_DEST, nullptr, TimestampReadback);
    if (FAILED(hr)) return hr;
    hr = CreateCommittedResource(Device.Get(), D3D12_HEAP_TYPE_READBACK, BufferDescription(kStatisticsBytes),
                                 D3D12_RESOURCE_STATE_COPY_DEST, nullptr, StatisticsReadback);
    if (FAILED(hr)) return hr;

    hr = Queue->GetTimestampFrequency(&TimestampFrequency);
    if (FAILED(hr)) return hr;

    hr = Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, QRV_IID(ID3D12Fence), Fence.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    // The fence starts at 0, so the first value that can show progress is 1.
    NextFenceValue = 1;

    // Submitting once here exercises queue, fence and event before any measurement, and leaves the
    // list closed, as ResetCommandList requires.
    CommandList->Close();
    Recording = false;
    ID3D12CommandList* lists[] = {CommandList.Get()};
    Queue->ExecuteCommandLists(1, lists);
    hr = WaitEvent.Create();
    if (FAILED(hr)) return hr;
    return SignalAndWait();
}

// The list must be closed and the GPU finished with the allocator, which the waits after each
// submission ensure. A lost kit still gets an open list, so callers can go on recording what
// Execute will drop.
void D3DExecutionKit::ResetCommandList() {
    // A lost kit's GPU may still read the allocator: it is never reset again.
    if (SUCCEEDED(Lost)) Allocator->Reset();
    CommandList->Reset(Allocator.Get(), nullptr);
    Recording = true;
}

void D3DExecutionKit::EnsureRecording() {
    if (!Recording) ResetCommandList();
}

void D3DExecutionKit::OpenQueries() {
    QueriesOpen = true;
    // Statistics open before the first timestamp and close after the second, which keeps their own
    // cost outside the timed span. A timestamp has no begin: EndQuery writes it.
    CommandList->BeginQuery(StatisticsQueries.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
    CommandList->EndQuery(TimestampQueries.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 0);
}

void D3DExecutionKit::CloseQueries() {
    QueriesOpen = false;
    CommandList->EndQuery(TimestampQueries.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 1);
    CommandList->EndQuery(StatisticsQueries.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
    CommandList->ResolveQueryData(TimestampQueries.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 0, 2, TimestampReadback.Get(), 0);
    CommandList->ResolveQueryData(StatisticsQueries.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0, 1,
                                  StatisticsReadback.Get(), 0);
}

void D3DExecutionKit::BeginTimedPass(RenderTarget* target, const ClearColour* clear) {
    ResetCommandList();
    (target != nullptr ? *target : BackBuffer).Bind(*this, clear, 0, true);
    // Opened after the bind, so that what Bind records comes before the first timestamp.
    OpenQueries();
}

// Pass false only when CloseQueries is already in the list, since the readback below relies on its
// resolves.
double D3DExecutionKit::SubmitTimed(bool closeQueries) {
    if (closeQueries) CloseQueries();
    const int64_t submitted = NowNanoseconds();
    Present();
    const HRESULT waited = SignalAndWait();
    LastPassWallSeconds = SecondsSince(submitted);
    // A pass whose wait failed has no time (the failure is in WaitStatus).
    if (FAILED(waited)) return 0;

    // Zero also stands for a pass without a reading. Ticks 1000 and 251000 at 25000000 per second
    // give 250000 / 25000000 = 0.01 s.
    double seconds = 0;
    const D3D12_RANGE timestampRange{0, kTimestampBytes};
    void* mapped = nullptr;
    if (SUCCEEDED(TimestampReadback->Map(0, &timestampRange, &mapped)) && mapped != nullptr) {
        uint64_t ticks[2];
        std::memcpy(ticks, mapped, sizeof(ticks));
        // Without a frequency, or with an end before the start, the pass has no readable time.
        if (TimestampFrequency > 0 && ticks[1] >= ticks[0])
            seconds = static_cast<double>(ticks[1] - ticks[0]) / static_cast<double>(TimestampFrequency);
    }
    const D3D12_RANGE statisticsRange{0, kStatisticsBytes};
    mapped = nullptr;
    if (SUCCEEDED(StatisticsReadback->Map(0, &statisticsRange, &mapped)) && mapped != nullptr)
        std::memcpy(&PipelineStatistics, mapped, kStatisticsBytes);
    TimestampReadback->Unmap(0, nullptr);
    StatisticsReadback->Unmap(0, nullptr);
    return seconds;
}

HRESULT D3DExecutionKit::CloseExecuteAndWait() {
    // A list cannot be closed while a statistics query is still open in it.
    if (QueriesOpen) CloseQueries();
    CommandList->Close();
    Recording = false;
    Execute();
    return SignalAndWait();
}

void D3DExecutionKit::Execute() {
    if (FAILED(Lost)) return;
    ID3D12CommandList* lists[] = {CommandList.Get()};
    Queue->ExecuteCommandLists(1, lists);
}

HRESULT D3DExecutionKit::ExecuteAndWait() {
    // Read first, because CloseExecuteAndWait clears QueriesOpen.
    const bool reopen = QueriesOpen;
    const HRESULT hr = CloseExecuteAndWait();
    ResetCommandList();
    // Reopening overwrites the first timestamp, so the final time covers only work recorded from
    // here on. The reset also dropped the list's bindings, which the caller must set again.
    if (reopen) OpenQueries();
    return hr;
}

// Runs what was recorded so far and waits, so the list is closed for the next reset. The status is
// not returned but remains in WaitStatus.
void D3DExecutionKit::AbandonPreparation() {
    if (Recording) CloseExecuteAndWait();
}

HRESULT D3DExecutionKit::SignalAndWait() {
    // Returns at once instead of waiting out the bound again for a signal that may never come.
    if (FAILED(Lost)) return WaitStatus = Lost;
    // Each wait gets a fresh, higher value, so an earlier signal cannot satisfy it.
    const uint64_t value = NextFenceValue++;
    const HRESULT armed = Fence->SetEventOnCompletion(value, WaitEvent.Handle());
    HRESULT hr = Queue->Signal(Fence.Get(), value);
    if (SUCCEEDED(hr)) hr = WaitEvent.WaitForFence(Fence.Get(), value, SUCCEEDED(armed), WaitBoundMilliseconds);
    // Without its signal, or past the bound, nobody knows when the GPU is done with the kit's objects.
    if (FAILED(hr)) Lost = hr;
    // A failed arming is reported, but the fence was reached, so the kit is not lost. WaitStatus
    // keeps the first such failure.
    if (SUCCEEDED(hr)) hr = armed;
    if (FAILED(hr) && SUCCEEDED(WaitStatus)) WaitStatus = hr;
    return hr;
}

// Recording is left as it is, so the new list must be open or closed like the one it replaces.
void D3DExecutionKit::UseCommandList(ComPtr<ID3D12GraphicsCommandList> list) {
    SavedCommandLists.push_back(std::move(CommandList));
    CommandList = std::move(list);
}

void D3DExecutionKit::RestoreCommandList() {
    if (SavedCommandLists.empty()) return;
    CommandList = std::move(SavedCommandLists.front());
    SavedCommandLists.pop_front();
}

void D3DExecutionKit::Present() {
    // The transition must be recorded before the list closes, as a buffer can only be presented in
    // this state.
    BackBuffer.TransitionTo(*this, D3D12_RESOURCE_STATE_PRESENT);
    CommandList->Close();
    Recording = false;
    Execute();
    if (SUCCEEDED(Lost)) Presentation->Present();
    // Follows the swap chain's rotation: with 2 buffers the index runs 0, 1, 0.
    CurrentBuffer = (CurrentBuffer + 1) % BufferCount;
    ComPtr<ID3D12Resource> next;
    if (SUCCEEDED(Presentation->GetBuffer(CurrentBuffer, next)))
        BackBuffer.Wrap(*this, std::move(next), Width, Height, DXGI_FORMAT_R8G8B8A8_UNORM,
                        D3D12_RESOURCE_STATE_PRESENT);
}

}  // namespace QRVNativeInternal
