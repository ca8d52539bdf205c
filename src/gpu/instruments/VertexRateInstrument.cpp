// "VertexThroughput": 128 dented instances of a 9802-vertex sphere, placed behind the near plane so
// that clipping discards every triangle; vertex-shader invocations per second of GPU time.
#include "gpu/instruments/DrawRate.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/instruments/SphereScene.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/OutputCheck.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Resources.h"

#include <optional>
#include <string>

namespace QRVNativeInternal {

namespace {

// The last pass's counters: every index of every instance read by the input assembler, between
// one shading per distinct vertex and one per index, and nothing rasterised (every triangle lies
// behind the near plane by design, so no texel can show the work).
void CheckVertexCounts(const D3DExecutionKit& kit, uint32_t drawCount, std::optional<OutputMismatch>& mismatch) {
    const D3D12_QUERY_DATA_PIPELINE_STATISTICS& counted = kit.PipelineStatistics;
    const uint64_t draws = drawCount;
    // One draw reads 58800 · 128 = 7,526,400 indices, so 571 draws would already overflow 32 bits;
    // the first factor is widened before multiplying.
    const uint64_t indices = uint64_t{kSphereIndexCount} * kSphereInstanceCount * draws;
    // The lower bound is 9802 · 128 = 1,254,656 shadings per draw, reached when every repeated
    // index reuses an earlier result.
    const uint64_t distinct = uint64_t{kSphereVertexCount} * kSphereInstanceCount * draws;
    const std::string dropped = "the driver dropped the draws";
    // The tests form one chain, so the first wrong counter is the one reported. The index count
    // must match exactly, because vertex reuse does not affect it.
    if (counted.IAVertices != indices) {
        // Dropped draws are named as the cause only when the counter is zero; other wrong counts
        // leave it empty.
        mismatch = OutputMismatch{"the last pass's input-assembler vertex count", std::to_string(indices),
                                  std::to_string(counted.IAVertices), counted.IAVertices == 0 ? dropped : ""};
    } else if (counted.VSInvocations < distinct || counted.VSInvocations > indices) {
        mismatch = OutputMismatch{"the last pass's vertex-shader invocation count",
                                  std::to_string(distinct) + " to " + std::to_string(indices),
                                  std::to_string(counted.VSInvocations), counted.VSInvocations == 0 ? dropped : ""};
    } else if (counted.PSInvocations != 0) {
        mismatch = OutputMismatch{"the last pass's pixel-shader invocation count", "0",
                                  std::to_string(counted.PSInvocations), "the spheres were not clipped away"};
    }
}

// Supplies the callbacks of a shared draw-rate measurement and owns the D3D12 objects they use.
// The callbacks capture this object, so it must outlive the call to MeasureDrawRate.
class VertexRateInstrument final : public Instrument {
public:
    HRESULT Run(QRVContext& context, const TestSpec&, double& value) override {
        DrawRateMeasurement measurement;
        measurement.CreateObjects = [this](D3DExecutionKit& kit) { return CreateObjects(kit); };
        // Everything a draw needs is set here, which keeps the repeated callback down to the draw
        // itself. The root signature is built without parameters, so there are no root arguments
        // to bind.
        measurement.RecordState = [this](ID3D12GraphicsCommandList* list) {
            list->SetGraphicsRootSignature(RootSignature.Get());
            list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            list->SetPipelineState(PipelineState.Get());
            list->IASetIndexBuffer(&IndexView);
            // The slot numbers follow kSphereInputLayout: vertices in 0, instances in 1. Swapping
            // them would feed the shader data with the wrong stride and step rate.
            list->IASetVertexBuffers(0, 1, &VertexView);
            list->IASetVertexBuffers(1, 1, &InstanceView);
        };
        measurement.Draw = [](ID3D12GraphicsCommandList* list) {
            list->DrawIndexedInstanced(kSphereIndexCount, kSphereInstanceCount, 0, 0, 0);
        };
        // The rate uses counted invocations, because the number shaded per instance depends on
        // vertex reuse and may lie anywhere from 9802 to 58800.
        measurement.Counter = &D3D12_QUERY_DATA_PIPELINE_STATISTICS::VSInvocations;
        // The measurement passes in the draw count of its last pass, which scales the expected
        // counters.
        measurement.Check = [&context](uint32_t lastDrawCount, double& result) {
            D3DExecutionKit& kit = *CurrentKit(context);
            return ApplyOutputCheck(context, kit, CheckedWork::Draws,
                                    [&](std::optional<OutputMismatch>& mismatch) {
                                        CheckVertexCounts(kit, lastDrawCount, mismatch);
                                        // The counters are already in the kit, so this step cannot
                                        // fail itself; a wrong count travels through mismatch.
                                        return S_OK;
                                    },
                                    result);
        };
        const HRESULT hr = MeasureDrawRate(context, measurement, value);
        // The objects live for one run.
        if (SUCCEEDED(hr)) Release();
        return hr;
    }

private:
    // Builds the scene on the CPU, then the pipeline and the three buffers, returning at the first
    // failure. Each view is filled only after its buffer exists, since it needs the buffer's
    // address.
    HRESULT CreateObjects(D3DExecutionKit& kit) {
        const SphereMesh sphere = BuildSphere();
        const std::vector<SphereInstance> instances = BuildSphereInstances();

        HRESULT hr = CreateRootSignature(kit.Device.Get(), RootSignatureDescription(), RootSignature);
        if (FAILED(hr)) return hr;
        // The common description already has no culling and no depth test.
        const D3D12_GRAPHICS_PIPELINE_STATE_DESC pipeline = GraphicsPipelineDescription(
            RootSignature.Get(), Shaders::VertexDeformVS(), Shaders::VertexColorPS(), kSphereInputLayout);
        hr = CreateGraphicsPipeline(kit.Device.Get(), pipeline, PipelineState);
        if (FAILED(hr)) return hr;

        // The sizes come from the vectors' actual lengths and are narrowed because D3D12 buffer
        // views hold 32-bit sizes. At 128 instances of 80 bytes this one is 10,240.
        const uint32_t instanceBytes = static_cast<uint32_t>(instances.size() * sizeof(SphereInstance));
        const uint32_t vertexBytes = static_cast<uint32_t>(sphere.Vertices.size() * sizeof(SphereVertex));
        const uint32_t indexBytes = static_cast<uint32_t>(sphere.Indices.size() * sizeof(uint16_t));
        hr = CreateUploadBuffer(kit.Device.Get(), instances.data(), instanceBytes, InstanceBuffer);
        if (FAILED(hr)) return hr;
        InstanceView = VertexBufferView(InstanceBuffer.Get(), instanceBytes, sizeof(SphereInstance));
        hr = CreateUploadBuffer(kit.Device.Get(), sphere.Vertices.data(), vertexBytes, VertexBuffer);
        if (FAILED(hr)) return hr;
        VertexView = VertexBufferView(VertexBuffer.Get(), vertexBytes, sizeof(SphereVertex));
        hr = CreateUploadBuffer(kit.Device.Get(), sphere.Indices.data(), indexBytes, IndexBuffer);
        if (FAILED(hr)) return hr;
        // Sixteen bits are enough to address 9802 vertices; the format must change together with
        // the element type of SphereMesh's indices.
        IndexView = IndexBufferView(IndexBuffer.Get(), indexBytes, DXGI_FORMAT_R16_UINT);
        return S_OK;
    }

    // Setting each pointer to null gives up its reference. The views keep their old values until
    // CreateObjects fills them again, which has to happen before another draw.
    void Release() {
        RootSignature = nullptr;
        PipelineState = nullptr;
        InstanceBuffer = nullptr;
        VertexBuffer = nullptr;
        IndexBuffer = nullptr;
    }

    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> PipelineState;
    ComPtr<ID3D12Resource> InstanceBuffer;
    // A view holds just an address, a size and a stride and keeps nothing alive, so each buffer is
    // held beside its view.
    D3D12_VERTEX_BUFFER_VIEW InstanceView{};
    ComPtr<ID3D12Resource> VertexBuffer;
    D3D12_VERTEX_BUFFER_VIEW VertexView{};
    ComPtr<ID3D12Resource> IndexBuffer;
    D3D12_INDEX_BUFFER_VIEW IndexView{};
};

}  // namespace

std::shared_ptr<Instrument> CreateVertexRateInstrument() { return std::make_shared<VertexRateInstrument>(); }

}  // namespace QRVNativeInternal
