// The GPU instruments against a bare Direct3D 12 loop of our own on the same physical device:
// no kit, no calibration, the same pipeline, the same draws and the same counter over GPU time.
// Prints, per instrument: each round's passes, the ratio to the bare loop at the instrument's draw
// count (rounds alternate the two), and the ratio to the best rate of a bare sweep over draw counts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "BareLoop.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/AdapterDiscovery.h"
#include "gpu/instruments/FillQuad.h"
#include "gpu/instruments/SphereScene.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Resources.h"
#include "interface/QRVContext.h"
#include "platform/DisplayAdapters.h"
#include "ShaderCatalogue.h"

using namespace QRVNativeInternal;
using namespace QRVBench;

namespace {

// Seconds of `draws` repetitions of `draw` after `setup` in the bare loop.
double Pass(TargetLoop& bare, uint32_t draws, const Recording& setup, const Recording& draw,
            D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics) {
    return bare.Pass(
        [&](ID3D12GraphicsCommandList* list) {
            setup(list);
            for (uint32_t i = 0; i < draws; ++i) draw(list);
        },
        statistics);
}

// The instrument's pipeline description: the bench draws exactly what the instrument draws.
ComPtr<ID3D12PipelineState> Pipeline(ID3D12Device* device, ID3D12RootSignature* rootSignature, ShaderBytecode vs,
                                     ShaderBytecode ps, std::span<const D3D12_INPUT_ELEMENT_DESC> layout,
                                     D3D12_CULL_MODE cull) {
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = GraphicsPipelineDescription(rootSignature, vs, ps, layout);
    desc.RasterizerState = SolidRasterizer(cull);
    ComPtr<ID3D12PipelineState> pipeline;
    CHECK(CreateGraphicsPipeline(device, desc, pipeline));
    return pipeline;
}

// One bare workload: its pipeline and draw, and which counter its value divides.
struct Workload {
    Recording Setup, Draw;
    bool CountsPixels = true;
};

double Rate(const D3D12_QUERY_DATA_PIPELINE_STATISTICS& s, bool pixels, double seconds) {
    return static_cast<double>(pixels ? s.PSInvocations : s.VSInvocations) / seconds;
}

// The registered instrument, with its passes printed.
InstrumentFigures RunAndPrint(QRVContext& context, const char16_t* name, int round) {
    const InstrumentFigures figures = RunInstrument(context, name);
    std::string passes;
    for (const Sample& sample : figures.Samples) {
        char text[96];
        std::snprintf(text, sizeof(text), " %s:%.1fms:%.3g", ToUtf8(sample.Parameter).c_str() + 10, sample.Duration * 1e3,
                      sample.Value);
        passes += text;
    }
    std::printf("  %s round %d: %.4g/s; passes (draws:ms:value)%s\n", ToUtf8(name).c_str(), round, figures.Value,
                passes.c_str());
    return figures;
}

// Four bare passes at `draws`, condensed as the instrument condenses its four accepted passes.
double BareRate(TargetLoop& bare, const Workload& work, uint32_t draws) {
    return FourPassRate([&] {
        D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
        const double seconds = Pass(bare, draws, work.Setup, work.Draw, statistics);
        return Rate(statistics, work.CountsPixels, seconds);
    });
}

// Rounds alternate the instrument and the bare loop, so that both see the same machine load.
void Compare(QRVContext& context, const char16_t* name, TargetLoop& bare, const Workload& work, int rounds) {
    D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
    Pass(bare, 1, work.Setup, work.Draw, statistics);  // the bare loop's own first draw builds its pipeline
    std::vector<double> values, ratios;
    uint32_t drawCount = 0;
    for (int round = 1; round <= rounds; ++round) {
        const InstrumentFigures instrument = RunAndPrint(context, name, round);
        const double bareRate = BareRate(bare, work, instrument.DrawCount);
        values.push_back(instrument.Value);
        ratios.push_back(instrument.Value / bareRate);
        drawCount = instrument.DrawCount;
    }
    double best = 0;
    uint32_t bestCount = 0;
    for (uint32_t count : {1u, 2u, 4u, 8u}) {
        const double rate = BareRate(bare, work, count);
        if (rate > best) best = rate, bestCount = count;
    }
    const double value = Median(values);
    std::printf("%s: instrument %.4g/s (median of %d, last at %u draw(s)); best bare rate %.4g/s at %u draws\n",
                ToUtf8(name).c_str(), value, rounds, drawCount, best, bestCount);
    std::printf("  instrument / bare loop at the same draw count: %.3f (median of the rounds' ratios; goal >= 0.97)\n",
                Median(ratios));
    std::printf("  instrument / best bare rate of the sweep:      %.3f\n", value / best);
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QRVContext context;
    context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    CHECK(context.BuildInstrumentTables());
    CHECK(context.InitialiseSystem());
    std::printf("adapter: %s\n", ToUtf8(context.AdapterGroups[0]->Description).c_str());

    std::shared_ptr<Platform::DisplayFactory> factory;
    std::unique_ptr<Platform::DisplayAdapter> adapter;
    CHECK(Platform::CreateDisplayFactory(factory));
    CHECK(factory->EnumAdapters(0, adapter));
    ComPtr<ID3D12Device> device;
    CHECK(adapter->CreateDevice(D3D_FEATURE_LEVEL_11_0, device));
    TargetLoop bare(device.Get());
    ComPtr<ID3D12RootSignature> rootSignature = RootSignature(device.Get(), RootSignatureDescription());

    // Pixel fill: the full-screen quad, 256 instances a draw.
    ComPtr<ID3D12PipelineState> fill = Pipeline(device.Get(), rootSignature.Get(), Shaders::FillVS(),
                                                Shaders::FillColorPS(), kFillInputLayout, D3D12_CULL_MODE_BACK);
    ComPtr<ID3D12Resource> quadBuffer = Upload(device.Get(), kFillQuad, sizeof(kFillQuad));
    const D3D12_VERTEX_BUFFER_VIEW quadView = VertexBufferView(quadBuffer.Get(), sizeof(kFillQuad), sizeof(FillVertex));
    Workload pixels;
    pixels.Setup = [&](ID3D12GraphicsCommandList* list) {
        list->SetGraphicsRootSignature(rootSignature.Get());
        list->SetPipelineState(fill.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->IASetVertexBuffers(0, 1, &quadView);
    };
    pixels.Draw = [](ID3D12GraphicsCommandList* list) { list->DrawInstanced(6, kFillInstancesPerDraw, 0, 0); };
    Compare(context, u"PixelFillRate", bare, pixels, repeats);

    // Vertex throughput: 128 dented spheres, clipped away entirely.
    const SphereMesh sphere = BuildSphere();
    const std::vector<SphereInstance> instances = BuildSphereInstances();
    ComPtr<ID3D12Resource> vertices = Upload(device.Get(), sphere.Vertices.data(), sphere.Vertices.size() * sizeof(SphereVertex));
    ComPtr<ID3D12Resource> indices = Upload(device.Get(), sphere.Indices.data(), sphere.Indices.size() * sizeof(uint16_t));
    ComPtr<ID3D12Resource> instanceBuffer = Upload(device.Get(), instances.data(), instances.size() * sizeof(SphereInstance));
    ComPtr<ID3D12PipelineState> deform = Pipeline(device.Get(), rootSignature.Get(), Shaders::VertexDeformVS(),
                                                  Shaders::VertexColorPS(), kSphereInputLayout, D3D12_CULL_MODE_NONE);
    const uint32_t vertexBytes = uint32_t(sphere.Vertices.size() * sizeof(SphereVertex));
    const uint32_t instanceBytes = uint32_t(instances.size() * sizeof(SphereInstance));
    const D3D12_VERTEX_BUFFER_VIEW sphereViews[2] = {
        VertexBufferView(vertices.Get(), vertexBytes, sizeof(SphereVertex)),
        VertexBufferView(instanceBuffer.Get(), instanceBytes, sizeof(SphereInstance))};
    const D3D12_INDEX_BUFFER_VIEW indexView =
        IndexBufferView(indices.Get(), uint32_t(sphere.Indices.size() * sizeof(uint16_t)), DXGI_FORMAT_R16_UINT);
    Workload vertexWork;
    vertexWork.CountsPixels = false;
    vertexWork.Setup = [&](ID3D12GraphicsCommandList* list) {
        list->SetGraphicsRootSignature(rootSignature.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->SetPipelineState(deform.Get());
        list->IASetIndexBuffer(&indexView);
        list->IASetVertexBuffers(0, 2, sphereViews);
    };
    vertexWork.Draw = [](ID3D12GraphicsCommandList* list) { list->DrawIndexedInstanced(kSphereIndexCount, kSphereInstanceCount, 0, 0, 0); };
    Compare(context, u"VertexThroughput", bare, vertexWork, repeats);
    return 0;
}
