// "PixelFillRate": a full-screen, untextured, unblended quad drawn 256 instances at a time into the
// 1024 × 1024 back buffer; pixel-shader invocations per second of GPU time.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "gpu/instruments/DrawRate.h"
#include "gpu/instruments/FillQuad.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/OutputCheck.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Readback.h"
#include "gpu/kit/Resources.h"

namespace QRVNativeInternal {

// The divisor 512 ties the result to a target 1024 texels wide. Since nx + ny equals (x − y) /
// 512, red is zero on the diagonal x = y and grows alike on either side of it, hence the absolute
// value; green and blue share the rest, so the three add up to 1. At (900, 600) red is 300 / 1024
// = 0.293 (75), green 0.586 (150) and blue 0.121 (31).
Rgba8 FillColourAt(uint32_t x, uint32_t y) {
    const float nx = (x + 0.5f) / 512.0f - 1.0f, ny = 1.0f - (y + 0.5f) / 512.0f;
    const float half = (nx - ny) / 2.0f;
    const float red = std::fabs(nx + ny) / 2.0f;
    const float rgb[3] = {red, (1.0f - red + half) / 2.0f, (1.0f - red - half) / 2.0f};
    Rgba8 texel;
    uint8_t* channels[3] = {&texel.R, &texel.G, &texel.B};
    for (int c = 0; c < 3; ++c) *channels[c] = uint8_t(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f));
    texel.A = 255;
    return texel;
}

namespace {

// The last pass's quad in the buffer it presented: corners, both triangles and the diagonal's
// neighbourhood.
HRESULT CheckFill(D3DExecutionKit& kit, std::optional<OutputMismatch>& mismatch) {
    TextureBytes presented;
    const HRESULT hr = ReadPresentedBuffer(kit, presented);
    if (FAILED(hr)) return hr;
    static constexpr uint32_t kPoints[][2] = {{0, 0},     {1023, 0},  {0, 1023},  {1023, 1023}, {100, 700},
                                             {700, 100}, {512, 300}, {300, 512}, {900, 600}};
    std::vector<TexelProbe> probes;
    // No blank-texture colour goes with these probes, as the quad samples no texture.
    for (const auto& p : kPoints) probes.push_back({p[0], p[1], FillColourAt(p[0], p[1]), std::nullopt, std::nullopt});
    // Interpolation and rounding differ by at most a step or two between rasterisers.
    mismatch = CompareTexels(presented, probes, 2, "texel", "");
    return S_OK;
}

class PixelFillRateInstrument final : public Instrument {
public:
    HRESULT Run(QRVContext& context, const TestSpec&, double& value) override {
        // The callbacks borrow this object and the context by pointer or reference, so they are
        // good only while Run is on the stack.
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
        // S_FALSE passes a FAILED test as success, yet a caller can still tell it from S_OK.
        measurement.Completed = S_FALSE;
        // The first argument goes unused: without blending, repeated draws leave the same colours,
        // so the expected texels do not depend on a count.
        measurement.Check = [&context](uint32_t, double& result) {
            D3DExecutionKit& kit = *CurrentKit(context);
            return ApplyOutputCheck(context, kit, CheckedWork::Draws,
                                    [&](std::optional<OutputMismatch>& mismatch) { return CheckFill(kit, mismatch); },
                                    result);
        };
        return MeasureDrawRate(context, measurement, value);
    }

private:
    HRESULT CreateObjects(D3DExecutionKit& kit) {
        HRESULT hr = CreateRootSignature(kit.Device.Get(), RootSignatureDescription(), RootSignature);
        if (FAILED(hr)) return hr;
        D3D12_GRAPHICS_PIPELINE_STATE_DESC pipeline = GraphicsPipelineDescription(
            RootSignature.Get(), Shaders::FillVS(), Shaders::FillColorPS(), kFillInputLayout);
        // With back faces culled, both triangles of the quad must wind as front faces, or their
        // half of the target stays undrawn and uncounted.
        pipeline.RasterizerState = SolidRasterizer(D3D12_CULL_MODE_BACK);
        hr = CreateGraphicsPipeline(kit.Device.Get(), pipeline, PipelineState);
        if (FAILED(hr)) return hr;
        hr = CreateUploadBuffer(kit.Device.Get(), kFillQuad, sizeof(kFillQuad), VertexBuffer);
        if (FAILED(hr)) return hr;
        // The qualified name is needed because the member VertexBufferView hides the helper
        // function of the same name inside the class.
        VertexBufferView = QRVNativeInternal::VertexBufferView(VertexBuffer.Get(), sizeof(kFillQuad), sizeof(FillVertex));
        return S_OK;
    }

    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> PipelineState;
    ComPtr<ID3D12Resource> VertexBuffer;
    // Holds only an address and sizes, not a reference, so VertexBuffer has to live as long as
    // lists that use this view.
    D3D12_VERTEX_BUFFER_VIEW VertexBufferView{};
};

}  // namespace

std::shared_ptr<Instrument> CreatePixelFillRateInstrument() { return std::make_shared<PixelFillRateInstrument>(); }

}  // namespace QRVNativeInternal
