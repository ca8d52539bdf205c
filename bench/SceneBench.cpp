// 4xAntiAliasPerformance and DepthStencilFillRate against a bare Direct3D 12 loop on the same
// device: its own queue, list, fence and queries, no kit and no calibration, recording the same
// draws (from the objects the instruments prepare) at the instrument's draw count. Rounds
// alternate the registered instrument and the bare loop, so both see the same machine load.
// Prints each round and the median ratio instrument / bare (goal >= 0.95).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BareLoop.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/instruments/MSAARateInstrument.h"
#include "gpu/instruments/MsaaScene.h"
#include "gpu/instruments/ShadowMapInstrument.h"
#include "gpu/instruments/ShadowScene.h"
#include "gpu/kit/Resources.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVBench;

namespace {

void Compare(QRVContext& context, const char16_t* name, BareLoop& bare,
             const std::function<double(BareLoop&, uint32_t)>& pass, int rounds) {
    pass(bare, 1);  // the bare loop's first pass warms the pipelines up
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
        const InstrumentFigures instrument = RunInstrument(context, name, 1);
        const double bareRate = FourPassRate([&] { return pass(bare, instrument.DrawCount); });
        ratios.push_back(instrument.Value / bareRate);
        std::printf("  %s round %d: instrument %.4g/s at %u draw(s), bare %.4g/s, ratio %.3f\n", ToUtf8(name).c_str(),
                    round, instrument.Value, instrument.DrawCount, bareRate, ratios.back());
    }
    std::printf("%s: instrument / bare loop at the same draw count: %.3f (median of %d rounds; goal >= 0.95)\n",
                ToUtf8(name).c_str(), Median(ratios), rounds);
}

void SetTarget(ID3D12GraphicsCommandList* list, uint32_t size) {
    const D3D12_VIEWPORT viewport{0, 0, float(size), float(size), 0, 1};
    const D3D12_RECT scissor{0, 0, LONG(size), LONG(size)};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QRVContext context;
    context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    CHECK(context.BuildInstrumentTables());
    CHECK(context.InitialiseSystem());
    std::printf("adapter: %s\n", ToUtf8(context.AdapterGroups[0]->Description).c_str());
    // One instrument run initialises the group's kit; the bare loop shares its device.
    RunInstrument(context, u"DepthStencilFillRate");
    D3DExecutionKit& kit = context.AdapterGroups[0]->Kit;
    BareLoop bare(kit.Device.Get());

    // The depth scene from the objects the instrument prepares, drawn directly.
    ShadowMapInstrument shadow;
    CHECK(shadow.Prepare(kit));
    const D3D12_CPU_DESCRIPTOR_HANDLE depth = shadow.DepthView.Cpu(0);
    // `restate`: every repetition sets the whole state again, as the bundle (recorded with all its
    // state) does at each execution; otherwise the state is set once.
    bool restate = false;
    auto depthPass = [&](BareLoop& loop, uint32_t draws) {
        D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
        const double seconds = loop.Pass(
            [](ID3D12GraphicsCommandList*) {},
            [&](ID3D12GraphicsCommandList* list) {
                SetTarget(list, kShadowMapSize);
                list->ClearDepthStencilView(depth, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
                list->OMSetRenderTargets(0, nullptr, FALSE, &depth);
                ID3D12DescriptorHeap* heap = shadow.Descriptors.Heap.Get();
                for (uint32_t i = 0; i < draws; ++i) {
                    if (i == 0 || restate) {
                        list->SetDescriptorHeaps(1, &heap);
                        list->SetGraphicsRootSignature(shadow.RootSignature.Get());
                        list->SetPipelineState(shadow.Pipeline.Get());
                        list->SetGraphicsRootDescriptorTable(0, shadow.Descriptors.Gpu(0));
                    }
                    list->SetGraphicsRootDescriptorTable(1, shadow.Descriptors.Gpu(2));
                    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                    list->IASetVertexBuffers(0, 1, &shadow.Cube.VertexView);
                    list->IASetIndexBuffer(&shadow.Cube.IndexView);
                    list->DrawIndexedInstanced(kCubeIndexCount, kCubeCount, 0, 0, 0);
                    list->SetGraphicsRootDescriptorTable(1, shadow.Descriptors.Gpu(1));
                    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
                    list->IASetVertexBuffers(0, 1, &shadow.HeightField.VertexView);
                    list->IASetIndexBuffer(&shadow.HeightField.IndexView);
                    list->DrawIndexedInstanced(kHeightFieldIndexCount, kHeightFieldCount, 0, 0, 0);
                }
            },
            [](ID3D12GraphicsCommandList*) {}, statistics);
        return double(statistics.VSInvocations) / seconds;
    };
    std::printf("bare loop setting the state once:\n");
    Compare(context, u"DepthStencilFillRate", bare, depthPass, rounds);
    std::printf("bare loop setting the state at every repetition, as the bundle does:\n");
    restate = true;
    Compare(context, u"DepthStencilFillRate", bare, depthPass, rounds);

    // The anti-aliasing scene at 4 samples, resolved inside the timed span into a target of ours.
    MSAARateInstrument msaa(4);
    CHECK(msaa.Prepare(kit));
    ComPtr<ID3D12Resource> resolved;
    CHECK(CreateCommittedResource(kit.Device.Get(), D3D12_HEAP_TYPE_DEFAULT,
                                  Texture2DDescription(1024, 1024, 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                                                       D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET),
                                  D3D12_RESOURCE_STATE_RESOLVE_DEST, nullptr, resolved));
    ID3D12Resource* target = msaa.Target.Resource.Get();
    D3D12_RESOURCE_STATES targetState = msaa.Target.State;
    const D3D12_CPU_DESCRIPTOR_HANDLE rtv = msaa.Target.RenderTargetViews.Cpu(0);
    auto msaaPass = [&](BareLoop& loop, uint32_t draws) {
        D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
        const double seconds = loop.Pass(
            [&](ID3D12GraphicsCommandList* list) {
                // The target's transition and clear ahead of the span, as the instrument records them.
                TransitionResource(list, target, targetState, D3D12_RESOURCE_STATE_RENDER_TARGET);
                SetTarget(list, 1024);
                const float clear[4] = {0, 0, 0, 0};
                list->ClearRenderTargetView(rtv, clear, 0, nullptr);
                list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
            },
            [&](ID3D12GraphicsCommandList* list) {
                list->SetGraphicsRootSignature(msaa.RootSignature.Get());
                ID3D12DescriptorHeap* heap = msaa.Descriptors.Heap.Get();
                list->SetDescriptorHeaps(1, &heap);
                list->SetGraphicsRootDescriptorTable(0, msaa.Descriptors.Gpu(0));
                list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                list->IASetVertexBuffers(1, 1, &msaa.RotationsView);
                list->SetPipelineState(msaa.OpaquePipeline.Get());
                list->IASetVertexBuffers(0, 1, &msaa.BackgroundView);
                list->DrawInstanced(6, 1, 0, 0);
                list->SetPipelineState(msaa.BlendedPipeline.Get());
                list->IASetVertexBuffers(0, 1, &msaa.TrianglesView);
                for (uint32_t i = 0; i < draws; ++i) list->DrawInstanced(kMsaaTriangleVertices, kMsaaRotations, 0, 0);
                TransitionResource(list, target, targetState, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
                list->ResolveSubresource(resolved.Get(), 0, target, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
            },
            [](ID3D12GraphicsCommandList*) {}, statistics);
        return double(statistics.PSInvocations) / seconds;
    };
    Compare(context, u"4xAntiAliasPerformance", bare, msaaPass, rounds);
    return 0;
}
