// A device whose bundles execute, in front of a real one that drops them (vkd3d). A bundle list it
// makes holds no driver object: it keeps the commands the library records into bundles, and
// ExecuteBundle on a direct list it makes plays them into the real list there and then. To the
// library the device's bundles simply work: the draws run and the statistics count them.
// Anything else asked of a bundle is refused loudly (listed in Unsupported, and the bundle's
// Close fails), so that the fake never drops work silently. Direct lists and the queue forward
// every call; the queue hands the real lists to the driver.
//
// Asked to (Drop), it also stands for a driver that loses work without an error, as wine's vkd3d
// does on lavapipe: descriptor tables pointed at a heap whose descriptors were never written (the
// shaders read blank resources), or draws and dispatches left out. The output checks must see it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FailingDevice.h"
#include "base/ComPtr.h"

namespace QRVNativeInternal::Testing {

class RecordingCommandList;

class BundleExecutingDevice final : public FailingDevice {
public:
    explicit BundleExecutingDevice(ID3D12Device* real);

    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial,
                                                REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initial, D3D12_FENCE_FLAGS flags, REFIID riid, void** out) override;

    // What its fences do wrong when asked to: SetEventOnCompletion fails with EventFailure (as it
    // does when vkd3d cannot grow its list of waiters), or the fence never completes another value
    // (a hung GPU: its completed value stands still and no event is signalled).
    struct FenceFaults {
        HRESULT EventFailure = S_OK;
        bool NeverComplete = false;
    };
    FenceFaults Fences;
    uint32_t EventsRefused = 0;

    struct Counts {
        uint32_t BundleCloses = 0;      // bundles recorded
        uint32_t BundleExecutions = 0;  // ExecuteBundle calls played into a direct list
        uint64_t DirectDraws = 0;       // draws recorded straight into direct lists
        uint64_t ReplayedDraws = 0;     // draws a bundle's execution put into direct lists
    };
    Counts Seen;

    struct Dropping {
        bool DescriptorTables = false;  // every table set points at never-written descriptors
        bool Work = false;              // draws and dispatches are not recorded
    };
    Dropping Drop;
    struct Dropped {
        uint64_t Tables = 0;
        uint64_t Work = 0;
    };
    Dropped Lost;
    // The start of a shader-visible heap whose descriptors stay unwritten (made on first use).
    D3D12_GPU_DESCRIPTOR_HANDLE BlankTable();
    // What was asked that the fake does not do, one line per call.
    std::vector<std::string> Unsupported;

    // While Logging, what the direct lists record that orders a pass, in recording order: where a
    // pass begins, transitions, clears, timestamps and the work.
    struct Call {
        enum Kind { Reset, Transition, ClearTarget, ClearDepth, Timestamp, Draw, Dispatch } What;
        uint32_t Index = 0;                                        // of a timestamp
        D3D12_RESOURCE_STATES After = D3D12_RESOURCE_STATE_COMMON;  // of a transition
    };
    bool Logging = false;
    std::vector<Call> Calls;
    void Log(const Call& call) {
        if (Logging) Calls.push_back(call);
    }

    // For the lists it made: which of them `list` is (null when none), and their lifetime.
    RecordingCommandList* Find(const ID3D12CommandList* list) const;
    void Forget(RecordingCommandList* list);

private:
    std::vector<RecordingCommandList*> Lists;
    ComPtr<ID3D12DescriptorHeap> Blank;
};

}  // namespace QRVNativeInternal::Testing
