// A shadow-map style, depth-only pass: the cubes and height fields of the depth-only scene drawn
// with the shadow-caster shader into a 1024 × 1024 depth buffer, through a bundle executed a
// calibrated number of times per pass. A pass's value is its vertex-shader invocations over its
// GPU time. Where the device drops bundles, the bundle is replayed into the pass's list (see
// CommandBundle), so the draws happen either way.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/Instrument.h"
#include "gpu/kit/CommandBundle.h"
#include "gpu/kit/DescriptorHeapRange.h"
#include "gpu/kit/OutputCheck.h"

namespace QRVNativeInternal {

constexpr uint32_t kShadowMapSize = 1024;

class ShadowMapInstrument final : public Instrument {
public:
    ~ShadowMapInstrument() override { Release(); }
    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override;

    // Creates every object, uploads the scene and records the bundle; stops at the first failure.
    HRESULT Prepare(D3DExecutionKit& kit);
    // One timed pass with the bundle executed `drawCount` times; the caller submits.
    void RecordPass(D3DExecutionKit& kit, uint32_t drawCount);
    // After the timed passes: the depth buffer against the CPU rasterisation of the scene at probe
    // pixels, covered ones (written) and uncovered ones (still cleared).
    HRESULT CheckOutput(D3DExecutionKit& kit, std::optional<OutputMismatch>& mismatch);
    void Release();

    CommandBundle Bundle;
    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> Pipeline;
    ComPtr<ID3D12Resource> DepthBuffer;
    D3D12_RESOURCE_STATES DepthState = D3D12_RESOURCE_STATE_DEPTH_WRITE;
    // Camera constants at 0, the height-field instances' view at 1, the cubes' at 2.
    DescriptorHeapRange Descriptors;
    DescriptorHeapRange DepthView;

    struct Geometry {
        ComPtr<ID3D12Resource> Vertices, Indices;
        D3D12_VERTEX_BUFFER_VIEW VertexView{};
        D3D12_INDEX_BUFFER_VIEW IndexView{};
    };
    Geometry Cube, HeightField;
    // Default-heap instance matrices read through structured views, and their staging buffers.
    ComPtr<ID3D12Resource> CubeInstances, CubeStaging, FieldInstances, FieldStaging;
    ComPtr<ID3D12Resource> Camera;

private:
    HRESULT CreatePipeline(D3DExecutionKit& kit);
    HRESULT CreateScene(D3DExecutionKit& kit);
    HRESULT CreateInstances(D3DExecutionKit& kit, const void* data, uint32_t count, uint32_t descriptor,
                            ComPtr<ID3D12Resource>& instances, ComPtr<ID3D12Resource>& staging);
    void RecordBundle();
};

}  // namespace QRVNativeInternal
