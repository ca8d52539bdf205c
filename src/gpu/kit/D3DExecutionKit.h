// The Direct3D 12 machinery of one adapter, shared by every GPU instrument of its group. Discovery
// creates the device; the rest (queue, presentation buffers, command list, fence and wait event,
// timestamp and pipeline-statistics queries) is made on the group's first test by Initialise.
//
// A submission (ExecuteAndWait, Present, SubmitTimed) closes the command list; ResetCommandList
// reopens it (ExecuteAndWait and BeginTimedPass do so themselves). All work goes through one
// direct queue and every submission is followed by a blocking fence wait, so measurements never
// overlap and the allocator is never reset while the GPU still reads it. Not thread-safe.
//
// Every wait is bounded (WaitBoundMilliseconds, a minute): a driver that never finishes fails the
// wait with DXGI_ERROR_DEVICE_HUNG instead of holding the host's thread. A kit whose wait failed
// that way, or whose signal could not be queued, is lost: it submits nothing more, every later wait
// returns the same failure, and its group fails every later test with it. Any failed wait stays in
// WaitStatus until the group clears it for the next test, so no figure of a pass whose wait failed
// is kept.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "base/ComPtr.h"
#include "base/HResult.h"
#include "gpu/kit/RenderTarget.h"
#include "platform/DisplayAdapters.h"
#include "platform/Presentation.h"
#include "platform/WaitEvent.h"

namespace QRVNativeInternal {

class QRVContext;

class D3DExecutionKit {
public:
    static constexpr uint32_t kTimestampBytes = 16;
    static constexpr uint32_t kStatisticsBytes = sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS);
    static_assert(kStatisticsBytes == 88, "eleven 64-bit counters");

    D3DExecutionKit() = default;
    D3DExecutionKit(const D3DExecutionKit&) = delete;
    D3DExecutionKit& operator=(const D3DExecutionKit&) = delete;

    // Device creation: through AGS where allowed, else D3D12CreateDevice; stable power state when
    // the host asks for it.
    HRESULT CreateDevice(Platform::DisplayAdapter& adapter, const ContextDesc& desc);
    // Creates everything but the device, with the context's display factory. The first failing
    // creation is returned; a kit whose initialisation failed must not be used.
    HRESULT Initialise(QRVContext& context);
    HRESULT Initialise(Platform::DisplayFactory* factory);

    // Resets the allocator, then the current list with no pipeline state.
    void ResetCommandList();
    // ResetCommandList unless the kit's list is already recording (after a Present, for instance).
    void EnsureRecording();
    // Pipeline-statistics query 0 begins, timestamp 0 is written.
    void OpenQueries();
    // Timestamp 1 is written, the statistics query ends, both are resolved into the read-back buffers.
    void CloseQueries();
    // ResetCommandList; binds `target` (the back buffer when null) at mip 0 with transition and the
    // optional clear; OpenQueries. The target's transition and clear lie before the first
    // timestamp: they are no part of the work a pass's figure counts.
    void BeginTimedPass(RenderTarget* target, const ClearColour* clear);
    // Optionally CloseQueries; Present; SignalAndWait; reads the two timestamps and the statistics.
    // Returns the GPU seconds between the two timestamps (0 when the wait failed, the read-back
    // cannot be mapped, the queue has no timestamp frequency or the second timestamp precedes the
    // first); the wall
    // seconds from submission to the end of the wait go to LastPassWallSeconds.
    double SubmitTimed(bool closeQueries);
    // Untimed, unpresented submission for preparation work (uploads, painting, mip chains): closes
    // open queries first and reopens them after; leaves the list recording again. The wait's status.
    HRESULT ExecuteAndWait();
    // Arms the wait event for the next fence value, signals it on the queue and waits for it, at
    // most WaitBoundMilliseconds. A failed SetEventOnCompletion is returned once the fence has been
    // seen to complete (polled); a failed Signal or a wait past the bound loses the kit (above).
    HRESULT SignalAndWait();
    // Makes `list` current, saving the current one; RestoreCommandList brings back the first saved.
    void UseCommandList(ComPtr<ID3D12GraphicsCommandList> list);
    void RestoreCommandList();
    // Moves the back buffer to the present state, submits the list, presents, and rewraps the next
    // buffer in the back-buffer render target (its view rewritten in place).
    void Present();

    // The list operations record into (the kit's own unless UseCommandList replaced it).
    ID3D12GraphicsCommandList* List() const { return CommandList.Get(); }

    uint32_t Width = 1024;
    uint32_t Height = 1024;
    uint32_t BufferCount = 2;
    uint32_t VendorId = 0;
    uint32_t CurrentBuffer = 0;
    ComPtr<ID3D12Device> Device;
    ComPtr<ID3D12CommandQueue> Queue;
    // Stands where a swap chain stands on Windows; offscreen buffers on Linux.
    std::unique_ptr<Platform::Presentation> Presentation;
    ComPtr<ID3D12CommandAllocator> Allocator;
    ComPtr<ID3D12GraphicsCommandList> CommandList;
    std::deque<ComPtr<ID3D12GraphicsCommandList>> SavedCommandLists;
    D3D_FEATURE_LEVEL FeatureLevel = static_cast<D3D_FEATURE_LEVEL>(0);
    // Wraps the current presentation buffer.
    RenderTarget BackBuffer;
    ComPtr<ID3D12Fence> Fence;
    uint64_t NextFenceValue = 1;
    Platform::WaitEvent WaitEvent;
    ComPtr<ID3D12QueryHeap> TimestampQueries;
    ComPtr<ID3D12Resource> TimestampReadback;
    ComPtr<ID3D12QueryHeap> StatisticsQueries;
    ComPtr<ID3D12Resource> StatisticsReadback;
    uint64_t TimestampFrequency = 0;
    // Of the last timed pass.
    D3D12_QUERY_DATA_PIPELINE_STATISTICS PipelineStatistics{};
    uint64_t WindowHandle = 0;
    bool Initialised = false;
    bool QueriesOpen = false;
    HRESULT InitialiseResult = S_OK;
    // How long one wait for the GPU may take.
    uint32_t WaitBoundMilliseconds = 60000;
    // The first failed wait since the group last cleared it (S_OK when none).
    HRESULT WaitStatus = S_OK;
    // Why the kit is lost (a failed signal or a wait past the bound); S_OK while it is usable.
    HRESULT Lost = S_OK;
    // Whether the kit's list is open for recording.
    bool Recording = false;
    // Whether the device's bundles really execute; found out by the first CommandBundle made on it.
    enum class BundleSupport : uint8_t { Unknown, Native, Replayed } Bundles = BundleSupport::Unknown;
    // CPU clock around the last SubmitTimed: submission, presentation and the fence wait.
    double LastPassWallSeconds = 0;
    // Told of every measured pass (gpu/kit/TimedPasses.h), its GPU and its wall seconds; unset in
    // runs, set by tests that hold the timestamps to the clock.
    std::function<void(double gpuSeconds, double wallSeconds)> MeasuredPassObserver;
    // CPU clock around the last output check (gpu/kit/OutputCheck.h): its read-backs and comparison.
    double LastOutputCheckSeconds = 0;

private:
    // Closes open queries and the list, submits it and waits.
    HRESULT CloseExecuteAndWait();
    // Submits the current list, unless the kit is lost.
    void Execute();
    // After a failed preparation step, while the objects its recording names still exist: submits
    // what was recorded (so that the resource states the records noted hold on the GPU too), waits,
    // and leaves the list closed with no queries open, as a timed pass leaves it.
    void AbandonPreparation();
    friend HRESULT RunPreparationPass(D3DExecutionKit& kit, const std::function<HRESULT()>& prepare);
    // An output check's read-backs leave the list recording; the same step settles it.
    friend void SettleAfterCheck(D3DExecutionKit& kit);
};

}  // namespace QRVNativeInternal
