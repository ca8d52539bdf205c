/*
 * Measures vertex throughput with a depth-only pass and proves that the pass really drew. Run
 * calls Prepare, which builds the pipeline, uploads the scene and records both draws once into a
 * bundle; the measuring code then calls back into RecordPass, which clears the depth buffer and
 * executes that bundle as often as asked. CheckOutput reads the depths back and compares them at
 * probe pixels with a CPU rasterisation of the same scene. These steps share the member resources,
 * and DepthState carries the depth buffer's state from one recording to the next.
 */
#include "gpu/instruments/ShadowMapInstrument.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gpu/instruments/GpuInstruments.h"
#include "gpu/instruments/ShadowDepthReference.h"
#include "gpu/instruments/ShadowScene.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Readback.h"
#include "gpu/kit/Resources.h"
#include "gpu/kit/TimedPasses.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

namespace {

// Slots shared by CreateScene, which writes the views, and RecordBundle, which points the root
// tables at them. A root table covers one descriptor, so the order is free as long as both sides
// use these constants.
constexpr uint32_t kCameraView = 0, kFieldView = 1, kCubeView = 2, kHeapDescriptors = 256;

// The index format has to fit the elements behind `indexBytes`: 16-bit for the cube, 32-bit for
// the height field. On failure `geometry` may keep its vertex buffer, which Release drops.
HRESULT CreateGeometry(ID3D12Device* device, const void* vertices, uint32_t vertexBytes, const void* indices,
                       uint32_t indexBytes, DXGI_FORMAT indexFormat, ShadowMapInstrument::Geometry& geometry) {
    HRESULT hr = CreateUploadBuffer(device, vertices, vertexBytes, geometry.Vertices);
    if (SUCCEEDED(hr)) hr = CreateUploadBuffer(device, indices, indexBytes, geometry.Indices);
    if (FAILED(hr)) return hr;
    geometry.VertexView = VertexBufferView(geometry.Vertices.Get(), vertexBytes, sizeof(Position3));
    geometry.IndexView = IndexBufferView(geometry.Indices.Get(), indexBytes, indexFormat);
    return S_OK;
}

}  // namespace

// The destructor runs this again after Run, so it has to work on empty members. The GPU must be
// done with the pass: D3D12 command lists hold no references to their resources.
void ShadowMapInstrument::Release() {
    Bundle.Release();
    RootSignature.Reset();
    Pipeline.Reset();
    DepthBuffer.Reset();
    DepthState = D3D12_RESOURCE_STATE_DEPTH_WRITE;
    Descriptors.Reset();
    DepthView.Reset();
    Cube = {};
    HeightField = {};
    CubeInstances.Reset();
    CubeStaging.Reset();
    FieldInstances.Reset();
    FieldStaging.Reset();
    Camera.Reset();
}

HRESULT ShadowMapInstrument::CreatePipeline(D3DExecutionKit& kit) {
    HRESULT hr = CreateDepthSceneRootSignature(kit.Device.Get(), RootSignature);
    if (FAILED(hr)) return hr;

    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
        GraphicsPipelineDescription(RootSignature.Get(), Shaders::ShadowCasterVS(), {nullptr, 0}, kShadowInputLayout);
    desc.PS = {};
    // BuildCube and BuildHeightField wind their triangles clockwise as seen from outside or above,
    // so culling back faces keeps the visible side; the CPU reference culls the same way.
    desc.RasterizerState = SolidRasterizer(D3D12_CULL_MODE_BACK);
    // Less-equal lets a repeated execution of the bundle pass at the depths it wrote before. One
    // execution or many give the same image, so CheckOutput can compare against a single
    // rasterisation.
    desc.DepthStencilState = DepthTest(D3D12_COMPARISON_FUNC_LESS_EQUAL);
    desc.NumRenderTargets = 0;
    for (DXGI_FORMAT& format : desc.RTVFormats) format = DXGI_FORMAT_UNKNOWN;
    desc.DSVFormat = DXGI_FORMAT_D32_FLOAT;
    return CreateGraphicsPipeline(kit.Device.Get(), desc, Pipeline);
}

// Fills a default-heap buffer through an upload buffer. The copy is merely recorded here, so the
// kit's list must be open and `staging` must live until the GPU has run it, hence a member. `data`
// must hold `count` matrices, and Descriptors must already exist.
HRESULT ShadowMapInstrument::CreateInstances(D3DExecutionKit& kit, const void* data, uint32_t count,
                                             uint32_t descriptor, ComPtr<ID3D12Resource>& instances,
                                             ComPtr<ID3D12Resource>& staging) {
    const uint32_t bytes = count * sizeof(GpuMatrix);
    HRESULT hr = CreateUploadBuffer(kit.Device.Get(), data, bytes, staging);
    if (SUCCEEDED(hr))
        hr = CreateCommittedResource(kit.Device.Get(), D3D12_HEAP_TYPE_DEFAULT,
                                     BufferDescription(bytes, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
                                     D3D12_RESOURCE_STATE_COPY_DEST, nullptr, instances);
    if (FAILED(hr)) return hr;
    D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
    // An unknown format together with a stride makes this a structured view: at 64 bytes an
    // element, the 10000 cubes take 640000 bytes.
    view.Format = DXGI_FORMAT_UNKNOWN;
    view.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    view.Buffer.NumElements = count;
    view.Buffer.StructureByteStride = sizeof(GpuMatrix);
    kit.Device->CreateUnorderedAccessView(instances.Get(), nullptr, &view, Descriptors.Cpu(descriptor));
    kit.List()->CopyBufferRegion(instances.Get(), 0, staging.Get(), 0, bytes);
    D3D12_RESOURCE_STATES state = D3D12_RESOURCE_STATE_COPY_DEST;
    // The shader reads the matrices through an unordered-access view, so the buffer must leave the
    // copy state before the first draw.
    TransitionResource(kit.List(), instances.Get(), state, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    return S_OK;
}

HRESULT ShadowMapInstrument::CreateScene(D3DExecutionKit& kit) {
    ID3D12Device* device = kit.Device.Get();
    const CubeMesh cube = BuildCube();
    HRESULT hr = CreateGeometry(device, cube.Vertices.data(), sizeof(cube.Vertices), cube.Indices.data(),
                                sizeof(cube.Indices), DXGI_FORMAT_R16_UINT, Cube);
    const HeightFieldMesh field = BuildHeightField();
    if (SUCCEEDED(hr))
        hr = CreateGeometry(device, field.Vertices.data(), uint32_t(field.Vertices.size() * sizeof(Position3)),
                            field.Indices.data(), uint32_t(field.Indices.size() * sizeof(uint32_t)),
                            DXGI_FORMAT_R32_UINT, HeightField);
    if (SUCCEEDED(hr)) hr = Descriptors.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kHeapDescriptors);
    if (SUCCEEDED(hr)) hr = DepthView.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1);
    if (SUCCEEDED(hr)) {
        // The same 1.0 as the clear in RecordPass: clearing to the optimised value is the fast
        // case, and 1 is also the depth CheckOutput expects where nothing was drawn.
        D3D12_CLEAR_VALUE clear{};
        clear.Format = DXGI_FORMAT_D32_FLOAT;
        clear.DepthStencil = {1.0f, 0};
        hr = CreateCommittedResource(
            device, D3D12_HEAP_TYPE_DEFAULT,
            Texture2DDescription(kShadowMapSize, kShadowMapSize, 1, DXGI_FORMAT_D32_FLOAT,
                                 D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL | D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE),
            D3D12_RESOURCE_STATE_DEPTH_WRITE, &clear, DepthBuffer);
    }
    if (FAILED(hr)) return hr;
    DepthState = D3D12_RESOURCE_STATE_DEPTH_WRITE;
    device->CreateDepthStencilView(DepthBuffer.Get(), nullptr, DepthView.Cpu(0));

    // The constants' buffer is 256 bytes: a constant-buffer view's size is a multiple of 256.
    uint8_t constants[256] = {};
    const CameraConstants camera = BuildCameraConstants();
    std::memcpy(constants, &camera, sizeof(camera));
    hr = CreateUploadBuffer(device, constants, sizeof(constants), Camera);
    if (FAILED(hr)) return hr;
    D3D12_CONSTANT_BUFFER_VIEW_DESC view{Camera->GetGPUVirtualAddress(), sizeof(constants)};
    device->CreateConstantBufferView(&view, Descriptors.Cpu(kCameraView));

    const std::vector<GpuMatrix> fields = GpuMatrices(BuildHeightFieldWorlds());
    hr = CreateInstances(kit, fields.data(), kHeightFieldCount, kFieldView, FieldInstances, FieldStaging);
    if (SUCCEEDED(hr)) {
        const std::vector<GpuMatrix> cubes = GpuMatrices(BuildCubeWorlds());
        hr = CreateInstances(kit, cubes.data(), kCubeCount, kCubeView, CubeInstances, CubeStaging);
    }
    return hr;
}

// Viewport, scissor and depth target are left to RecordPass because a bundle may not set them; the
// topology is set here because a bundle does not inherit it. One execution submits 10000 × 36 + 8
// × 8188 = 425504 indices; the invocation count can be lower, as the GPU may reuse shaded
// vertices.
void ShadowMapInstrument::RecordBundle() {
    Bundle.SetGraphicsRootSignature(RootSignature.Get());
    Bundle.SetDescriptorHeap(Descriptors.Heap.Get());
    Bundle.SetPipelineState(Pipeline.Get());
    Bundle.SetGraphicsRootDescriptorTable(0, Descriptors.Gpu(kCameraView));
    Bundle.SetGraphicsRootDescriptorTable(1, Descriptors.Gpu(kCubeView));
    Bundle.IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    Bundle.IASetVertexBuffer(0, Cube.VertexView);
    Bundle.IASetIndexBuffer(Cube.IndexView);
    Bundle.DrawIndexedInstanced(kCubeIndexCount, kCubeCount, 0, 0, 0);
    Bundle.SetGraphicsRootDescriptorTable(1, Descriptors.Gpu(kFieldView));
    Bundle.IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    Bundle.IASetVertexBuffer(0, HeightField.VertexView);
    Bundle.IASetIndexBuffer(HeightField.IndexView);
    Bundle.DrawIndexedInstanced(kHeightFieldIndexCount, kHeightFieldCount, 0, 0, 0);
}

HRESULT ShadowMapInstrument::Prepare(D3DExecutionKit& kit) {
    // The bundle first: finding out whether the device executes bundles submits a pass of its own.
    HRESULT hr = Bundle.Create(kit);
    if (SUCCEEDED(hr)) hr = RunPreparationPass(kit, [&] {
        const HRESULT created = CreatePipeline(kit);
        return SUCCEEDED(created) ? CreateScene(kit) : created;
    });
    if (FAILED(hr)) return hr;
    // Uses the pipeline, the descriptors and the buffer views, so it must follow the pass that
    // creates them.
    RecordBundle();
    return Bundle.Close();
}

void ShadowMapInstrument::RecordPass(D3DExecutionKit& kit, uint32_t drawCount) {
    kit.BeginTimedPass(nullptr, nullptr);
    ID3D12GraphicsCommandList* list = kit.List();
    const D3D12_VIEWPORT viewport{0, 0, float(kShadowMapSize), float(kShadowMapSize), 0, 1};
    const D3D12_RECT scissor{0, 0, LONG(kShadowMapSize), LONG(kShadowMapSize)};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    // After CheckOutput the buffer is in the copy-source state, in which it can be neither cleared
    // nor drawn to.
    TransitionResource(list, DepthBuffer.Get(), DepthState, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    const D3D12_CPU_DESCRIPTOR_HANDLE depth = DepthView.Cpu(0);
    list->ClearDepthStencilView(depth, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
    list->OMSetRenderTargets(0, nullptr, FALSE, &depth);
    ID3D12DescriptorHeap* heap = Descriptors.Heap.Get();
    // Direct3D 12 requires a bundle's descriptor heap to be the one set on the list that executes
    // it.
    list->SetDescriptorHeaps(1, &heap);
    for (uint32_t i = 0; i < drawCount; ++i) Bundle.ExecuteInto(list);
}

// Without a kit it stops before creating anything. Otherwise Release runs on success and failure
// alike, so a later run starts from empty members.
HRESULT ShadowMapInstrument::Run(QRVContext& context, const TestSpec&, double& value) {
    D3DExecutionKit* kit = CurrentKit(context);
    if (kit == nullptr) return E_FAIL;
    HRESULT hr = Prepare(*kit);
    if (SUCCEEDED(hr)) {
        MeasuredPasses passes([&](uint32_t drawCount) { RecordPass(*kit, drawCount); },
                              &D3D12_QUERY_DATA_PIPELINE_STATISTICS::VSInvocations);
        passes.Check = CheckStep(context, *kit, CheckedWork::Draws,
                                 [&](MismatchSlot& mismatch) { return CheckOutput(*kit, mismatch); });
        hr = RunCountedPasses(context, *kit, passes, value);
    }
    Release();
    return hr;
}

namespace {

std::string DepthText(float depth) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", double(depth));
    return text;
}

}  // namespace

// The return value reports a failed readback; a wrong image returns S_OK with `mismatch` filled
// in, at the first wrong probe.
HRESULT ShadowMapInstrument::CheckOutput(D3DExecutionKit& kit, std::optional<OutputMismatch>& mismatch) {
    kit.EnsureRecording();
    TransitionResource(kit.List(), DepthBuffer.Get(), DepthState, D3D12_RESOURCE_STATE_COPY_SOURCE);
    TextureBytes bytes;
    const HRESULT hr = ReadTexture(kit, DepthBuffer.Get(), 0, bytes);
    if (FAILED(hr)) return hr;
    if (bytes.Width != kShadowMapSize || bytes.Height != kShadowMapSize || bytes.Format != DXGI_FORMAT_D32_FLOAT) {
        mismatch = OutputMismatch{"the depth buffer", "1024 x 1024 depths", "another image", {}};
        return S_OK;
    }
    // A grid of candidate pixels, each with its four neighbours: a probe counts only where all five
    // agree (one surface, away from the triangle edges where rasterisers' tie rules differ).
    static const std::vector<PixelPosition> pixels = [] {
        // kStep is 128, so the centres lie at 64, 192 … 960 and their neighbours within 63 … 961,
        // inside the image. The offset -1 wraps as an unsigned number: 64 + (-1) gives 63. The 64
        // candidates make 320 pixels, the centre first in each five, an order the loop below
        // depends on.
        constexpr uint32_t kGrid = 8, kStep = kShadowMapSize / kGrid;
        constexpr int kAround[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        std::vector<PixelPosition> grid;
        for (uint32_t j = 0; j < kGrid; ++j)
            for (uint32_t i = 0; i < kGrid; ++i)
                for (const auto& d : kAround) grid.push_back({kStep / 2 + i * kStep + d[0], kStep / 2 + j * kStep + d[1]});
        return grid;
    }();
    // The scene never changes: its depths at the probes are worked out once a process.
    static const std::vector<float> reference = ReferenceShadowDepthAt(kShadowMapSize, pixels);
    // As in the scene proofs: what D32 holds of the same plane equation.
    constexpr double kTolerance = 2e-6;
    uint32_t covered = 0;
    for (size_t p = 0; p < pixels.size(); p += 5) {
        const float want = reference[p];
        bool smooth = true;
        // Reference depths alone decide which probes count, so a wrong GPU image cannot drop one.
        // Five depths of 1 count too: they test that nothing was drawn there.
        for (size_t k = 1; k < 5; ++k) smooth = smooth && std::fabs(double(reference[p + k]) - want) < 1e-5;
        if (!smooth) continue;
        covered += want < 1.0f;
        float got;
        std::memcpy(&got, bytes.Row(pixels[p].Y) + 4 * size_t(pixels[p].X), 4);
        // A NaN fails this comparison and so is reported as a mismatch.
        if (std::fabs(double(got) - want) <= kTolerance) continue;
        mismatch = OutputMismatch{"depth at " + PositionText(pixels[p].X, pixels[p].Y), DepthText(want),
                                  DepthText(got), {}};
        if (got == 1.0f) mismatch->Cause = "the draws wrote no depth there";
        return S_OK;
    }
    // The scene covers most of the image: a check without covered probes would prove nothing.
    if (covered == 0) mismatch = OutputMismatch{"the probe pixels", "some covered by the scene", "none", {}};
    return S_OK;
}

std::shared_ptr<Instrument> CreateShadowMapInstrument() { return std::make_shared<ShadowMapInstrument>(); }

}  // namespace QRVNativeInternal
