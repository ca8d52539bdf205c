/*
 * Compares the CPU cost of closing and submitting a command list that runs a bundle with that of
 * one holding the same draws directly. Run prepares the objects, lets Measure sum the timings of
 * both phases, divides the means and releases everything. The bundle is recorded once during
 * preparation, while the direct list is refilled in every iteration. Both phases share one list
 * and allocator, so the bundle phase has to come first: its opening iteration uses the list as
 * creation left it, open.
 */
#include "gpu/instruments/DrawBundleEmulationDetector.h"

#include "gpu/instruments/GpuInstruments.h"
#include "gpu/instruments/ShadowScene.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/TimedPasses.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

void DrawBundleEmulationDetector::Release() {
    Bundle.Release();
    RootSignature.Reset();
    Pipeline.Reset();
    DirectList.Reset();
    DirectAllocator.Reset();
    Target.Release();
}

// Being a template, it records the identical command sequence into a CommandBundle or a D3D12
// list, so the two phases differ only in how the draws reach the list.
template <typename Block>
void DrawBundleEmulationDetector::RecordDrawBlock(Block& list) {
    list.SetGraphicsRootSignature(RootSignature.Get());
    list.SetPipelineState(Pipeline.Get());
    list.IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    for (uint32_t i = 0; i < kBundleDraws; ++i) list.DrawInstanced(3, 1, 0, 0);
}

HRESULT DrawBundleEmulationDetector::Prepare(D3DExecutionKit& kit) {
    HRESULT hr = Bundle.Create(kit);
    if (SUCCEEDED(hr)) hr = RunPreparationPass(kit, [&] {
        HRESULT created = CreateDepthSceneRootSignature(kit.Device.Get(), RootSignature);
        if (FAILED(created)) return created;
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = GraphicsPipelineDescription(
            RootSignature.Get(), Shaders::BundleTriangleVS(), Shaders::BundleColorPS(), {});
        desc.RTVFormats[0] = kit.BackBuffer.Format;
        desc.DSVFormat = DXGI_FORMAT_D32_FLOAT;
        return CreateGraphicsPipeline(kit.Device.Get(), desc, Pipeline);
    });
    if (FAILED(hr)) return hr;
    hr = kit.Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, QRV_IID(ID3D12CommandAllocator),
                                            DirectAllocator.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr))
        hr = kit.Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, DirectAllocator.Get(), nullptr,
                                           QRV_IID(ID3D12GraphicsCommandList), DirectList.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    // Recording reads RootSignature and Pipeline, so it has to follow the preparation pass that
    // creates them.
    RecordDrawBlock(Bundle);
    hr = Bundle.Close();
    if (FAILED(hr)) return hr;
    return Target.Create(kit, 512, 512, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, false);
}

double DrawBundleEmulationDetector::Iteration(QRVContext& context, D3DExecutionKit& kit, bool first,
                                              bool throughBundle) {
    kit.BeginTimedPass(nullptr, nullptr);
    // The first bundle iteration finds the list still open from its creation.
    if (!first) {
        // D3D12 allows an allocator to be reset only once the GPU has finished with its commands;
        // the waiting submit that ends each iteration provides for that.
        DirectAllocator->Reset();
        DirectList->Reset(DirectAllocator.Get(), nullptr);
    }
    kit.UseCommandList(DirectList);
    Target.Bind(kit, nullptr, 0, true);
    if (throughBundle) {
        Bundle.ExecuteInto(DirectList.Get());
    } else {
        RecordDrawBlock(*DirectList.Get());
        ++DirectRecordings;
    }
    // The clock starts after recording, so neither ExecuteInto nor the 10000 direct draw calls
    // count towards the result.
    const int64_t start = NowNanoseconds(context);
    DirectList->Close();
    ID3D12CommandList* lists[] = {DirectList.Get()};
    kit.Queue->ExecuteCommandLists(1, lists);
    const double seconds = SecondsSince(context, start);
    kit.RestoreCommandList();
    // Also waits for the instrument's list, submitted before it on the same queue.
    kit.SubmitTimed(true);
    return seconds;
}

void DrawBundleEmulationDetector::Measure(QRVContext& context, D3DExecutionKit& kit, double& bundleSeconds,
                                          double& directSeconds) {
    bundleSeconds = 0;
    directSeconds = 0;
    for (uint32_t i = 0; i < kBundleIterations; ++i) bundleSeconds += Iteration(context, kit, i == 0, true);
    // The list was closed by the bundle phase, so even the first direct iteration must reset it.
    for (uint32_t i = 0; i < kBundleIterations; ++i) directSeconds += Iteration(context, kit, false, false);
}

HRESULT DrawBundleEmulationDetector::Run(QRVContext& context, const TestSpec&, double& value) {
    value = 0.0;
    D3DExecutionKit* kit = CurrentKit(context);
    if (kit == nullptr) return E_FAIL;
    HRESULT hr = Prepare(*kit);
    double bundleSeconds = 0, directSeconds = 0;
    if (SUCCEEDED(hr)) {
        Measure(context, *kit, bundleSeconds, directSeconds);
        hr = kit->WaitStatus;
    }
    if (SUCCEEDED(hr)) {
        const double bundleMean = bundleSeconds / kBundleIterations, directMean = directSeconds / kBundleIterations;
        // Sums of 0.008 s and 0.016 s give means of 0.0005 s and 0.001 s, hence 0.5; a direct mean
        // of zero yields 0 instead of a division by zero.
        value = directMean > 0 ? bundleMean / directMean : 0.0;
        if (!Bundle.Native()) DescribeTest(context, kBundlesEmulatedText);
    }
    Release();
    return hr;
}

std::shared_ptr<Instrument> CreateDrawBundleEmulationDetector() {
    return std::make_shared<DrawBundleEmulationDetector>();
}

}  // namespace QRVNativeInternal
