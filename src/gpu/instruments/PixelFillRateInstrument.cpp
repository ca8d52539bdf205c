// "PixelFillRate": a full-screen, untextured, unblended quad drawn 256 instances at a time into the
// 1024 × 1024 back buffer; pixel-shader invocations per second of GPU time.
#include "gpu/instruments/DrawRate.h"
#include "gpu/instruments/FillQuad.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Resources.h"

namespace QRVNativeInternal {

namespace {

class PixelFillRateInstrument final : public Instrument {
public:
    HRESULT Run(QRVContext& context, const TestSpec&, double& value) override {
        DrawRateMeasurement measurement;
        measurement.CreateObjects = [this](D3DExecutionKit& kit) { return CreateObjects(kit); };
        measurement.RecordState = [this](ID3D12GraphicsCommandList* list) {
            list->SetGraphicsRootSignature(RootSignature.Get());
            list->SetPipelineState(PipelineState.Get());
            list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            list->IASetVertexBuffers(0, 1, &VertexBufferView);
        };
        measurement.Draw = [](ID3D12GraphicsCommandList* list) { list->DrawInstanced(6, kFillInstancesPerDraw, 0, 0); };
        measurement.Counter = &D3D12_QUERY_DATA_PIPELINE_STATISTICS::PSInvocations;
        return MeasureDrawRate(context, measurement, value);
    }

private:
    HRESULT CreateObjects(D3DExecutionKit& kit) {
        HRESULT hr = CreateRootSignature(kit.Device.Get(), RootSignatureDescription(), RootSignature);
        if (FAILED(hr)) return hr;
        D3D12_GRAPHICS_PIPELINE_STATE_DESC pipeline = GraphicsPipelineDescription(
            RootSignature.Get(), Shaders::FillVS(), Shaders::FillColorPS(), kFillInputLayout);
        pipeline.RasterizerState = SolidRasterizer(D3D12_CULL_MODE_BACK);
        hr = CreateGraphicsPipeline(kit.Device.Get(), pipeline, PipelineState);
        if (FAILED(hr)) return hr;
        hr = CreateUploadBuffer(kit.Device.Get(), kFillQuad, sizeof(kFillQuad), VertexBuffer);
        if (FAILED(hr)) return hr;
        VertexBufferView = QRVNativeInternal::VertexBufferView(VertexBuffer.Get(), sizeof(kFillQuad), sizeof(FillVertex));
        return S_OK;
    }

    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> PipelineState;
    ComPtr<ID3D12Resource> VertexBuffer;
    D3D12_VERTEX_BUFFER_VIEW VertexBufferView{};
};

}  // namespace

std::shared_ptr<Instrument> CreatePixelFillRateInstrument() { return std::make_shared<PixelFillRateInstrument>(); }

}  // namespace QRVNativeInternal
