// A Direct3D 12 device with no driver behind it, for running the GPU code at the speed of plain
// function calls: its queue, lists, fence, queries and resources do no GPU work and answer from a
// script of bytes instead. The script decides which creation (or which Map) fails and with which
// status, what the timestamps of a pass read (zero, equal, backwards, huge, or in proportion to
// the work recorded), what the pipeline statistics count, and what read-back copies hold. Past the
// end of the script every answer is that of a plain, working device whose timings are in
// proportion to the work, so that a short script still reaches every path. Linux only (vkd3d's
// events stand for the fence's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QuietD3D12.h"
#include "base/ComPtr.h"

namespace QRVNativeInternal::Testing {

// The bytes the stand-ins answer from, read front to back; past the end every read is 0.
class ByteScript {
public:
    ByteScript() = default;
    ByteScript(const uint8_t* data, size_t size) : Data(data), Size(size) {}

    uint8_t Byte() { return Position < Size ? Data[Position++] : 0; }
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    // A text of `Byte() % (most + 1)` characters, each one byte of the script.
    std::u16string Text(size_t most);
    bool Exhausted() const { return Position >= Size; }

private:
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Position = 0;
};

inline D3D12_FEATURE_DATA_D3D12_OPTIONS HighestTiers() {
    D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
    options.TiledResourcesTier = D3D12_TILED_RESOURCES_TIER_3;
    options.ResourceBindingTier = D3D12_RESOURCE_BINDING_TIER_3;
    options.ResourceHeapTier = D3D12_RESOURCE_HEAP_TIER_2;
    return options;
}

// What the script decided when the device was made.
struct StandInPlan {
    // Creations (device objects, counted from 1) and Map calls that fail; 0 fails none.
    uint32_t FailCreationAt = 0;
    HRESULT CreationFailure = E_OUTOFMEMORY;
    uint32_t FailMapAt = 0;
    HRESULT MapFailure = E_FAIL;
    uint64_t TimestampFrequency = 1000000000;
    HRESULT FrequencyResult = S_OK;
    HRESULT OptionsResult = S_OK;
    D3D12_FEATURE_DATA_D3D12_OPTIONS Options = HighestTiers();
    // Quality levels answered for 1, 2, 4, 8 and more samples.
    uint32_t QualityLevels[5] = {1, 1, 1, 1, 0};
    HRESULT StablePowerResult = S_OK;
    // When not 0, every pass's timestamps by default lie this many ticks apart, however much it
    // draws (timestamps that stand still); else they follow the work.
    uint32_t FixedTicks = 0;
};

// Reads a plan from the script: failures, frequency, options and sample counts.
StandInPlan ReadPlan(ByteScript& script);

// Shared by a stand-in device and everything it made.
struct StandInState {
    ByteScript Script;
    StandInPlan Plan;
    uint32_t Creations = 0;
    uint32_t Maps = 0;
    // Stand-in objects alive, the device included.
    int64_t Live = 0;
    uint64_t NextAddress = 0x10000;
    uint64_t Clock = 1000000;
    struct Waiter {
        uint64_t Value;
        HANDLE Event;
    };
    std::vector<Waiter> Waiters;
    uint64_t Completed = 0;
    // The most draws and dispatches a timed span held.
    uint64_t MostWork = 0;
};

// A new stand-in device (one reference, the caller's) answering from `state`.
ComPtr<ID3D12Device> CreateStandInDevice(std::shared_ptr<StandInState> state);

}  // namespace QRVNativeInternal::Testing
