// What the GPU benchmarks share: a bare Direct3D 12 loop of our own (one queue, one list, a
// timestamp pair and a statistics query around the work, a fence wait after every pass), a few
// resource helpers, and the registered instrument run as a profile run calls it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <vector>

#include "base/ComPtr.h"
#include "base/D3D12Headers.h"
#include "framework/ReportTree.h"

namespace QRVNativeInternal {
class QRVContext;
}

namespace QRVBench {

using namespace QRVNativeInternal;

#define CHECK(call)                                                                        \
    do {                                                                                   \
        const HRESULT hr_ = (call);                                                        \
        if (FAILED(hr_)) {                                                                 \
            std::fprintf(stderr, "%s failed: 0x%08x\n", #call, static_cast<unsigned>(hr_)); \
            std::exit(1);                                                                  \
        }                                                                                  \
    } while (0)

double Median(std::vector<double> values);

// Four passes condensed as the instruments condense their four accepted passes.
double FourPassRate(const std::function<double()>& pass);

// The kit's creations (gpu/kit/Resources.h, PipelineBuilder.h), exiting on failure.
ComPtr<ID3D12Resource> Committed(ID3D12Device* device, D3D12_HEAP_TYPE type, const D3D12_RESOURCE_DESC& desc,
                                 D3D12_RESOURCE_STATES state);
ComPtr<ID3D12Resource> Upload(ID3D12Device* device, const void* data, size_t size);
ComPtr<ID3D12RootSignature> RootSignature(ID3D12Device* device, const D3D12_ROOT_SIGNATURE_DESC& desc);

using Recording = std::function<void(ID3D12GraphicsCommandList*)>;

class BareLoop {
public:
    explicit BareLoop(ID3D12Device* device);
    ~BareLoop();
    BareLoop(const BareLoop&) = delete;
    BareLoop& operator=(const BareLoop&) = delete;

    // GPU seconds of `timed`; `before` is recorded ahead of the first timestamp, `after` behind the
    // query resolves. `statistics` gets the pass's counters.
    double Pass(const Recording& before, const Recording& timed, const Recording& after,
                D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics);

private:
    ComPtr<ID3D12CommandQueue> Queue;
    ComPtr<ID3D12CommandAllocator> Allocator;
    ComPtr<ID3D12GraphicsCommandList> List;
    ComPtr<ID3D12Fence> Fence;
    uint64_t FenceValue = 0;
    HANDLE Event = nullptr;
    ComPtr<ID3D12QueryHeap> Timestamps, Statistics;
    ComPtr<ID3D12Resource> Readback;
    uint64_t Frequency = 1;
};

// The bare loop drawing into a 1024 × 1024 target of its own, bound (with viewport and scissor)
// ahead of the timed span.
class TargetLoop : public BareLoop {
public:
    explicit TargetLoop(ID3D12Device* device);
    double Pass(const Recording& timed, D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics);
    // The same with `before` recorded after the binding, ahead of the first timestamp (a clear).
    double Pass(const Recording& before, const Recording& timed, D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics);

    ComPtr<ID3D12Resource> Target;
    ComPtr<ID3D12DescriptorHeap> RtvHeap;
    D3D12_CPU_DESCRIPTOR_HANDLE Rtv{};
};

struct InstrumentFigures {
    double Value = 0;
    uint32_t DrawCount = 0;  // of the last pass; `drawsWithoutPasses` when it recorded none
    std::deque<Sample> Samples;
};

// The registered instrument through the first adapter's group, as a profile run calls it (a fresh
// instrument each time; the kit stays initialised).
InstrumentFigures RunInstrument(QRVContext& context, const char16_t* name, uint32_t drawsWithoutPasses = 0);

}  // namespace QRVBench
